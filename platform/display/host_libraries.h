// The display libraries (ncurses, cairo with fontconfig, Xlib) are loaded when a display or the
// pixel device first needs them, not when a program starts: a tool or a headless run maps none of
// them. libos2 holds hidden definitions of exactly the calls it makes (display/*_calls.cpp), each
// resolving the library's own on its first call and going through that pointer after.
#pragma once

#include <string>

struct HostLibrary {
    const char* soname;   // loaded by this name alone, as the dynamic linker finds it
    const char* user;     // what needs it, for the line that says it is missing
    void* handle = nullptr;
};

HostLibrary& CursesLibrary();
HostLibrary& CairoLibrary();
HostLibrary& FontconfigLibrary();
HostLibrary& X11Library();

// Loads the library unless it is loaded; false with the reason (what needs it, the dynamic
// linker's words) when it cannot be.
bool LoadHostLibrary(HostLibrary& library, std::string& reason);
bool HostLibraryLoaded(const HostLibrary& library);

// The library's own definition of NAME, loading the library first. A display that cannot have
// its library cannot show anything: the program ends with the reason and OS2EMU_EXIT_NO_DISPLAY.
void* HostSymbol(HostLibrary& library, const char* name);

// Defines the call NAME PARAMS, declared by the library's header, as a call through the library's
// definition; the header's declaration makes the compiler check the two agree.
#define HOST_CALL(library, result, name, params, args)                                           \
    extern "C" __attribute__((visibility("hidden"))) result name params                         \
    {                                                                                            \
        static const auto real = reinterpret_cast<decltype(&name)>(HostSymbol(library, #name)); \
        return real args;                                                                        \
    }
