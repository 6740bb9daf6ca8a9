#include "platform/display/host_libraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "os2emu_display.h"

namespace {

// Held while a library is loaded or looked at: a paint on one thread, a PNG written on another.
std::mutex& Loading()
{
    static std::mutex loading;
    return loading;
}

}  // namespace

HostLibrary& CursesLibrary()
{
    static HostLibrary library{"libncursesw.so.6", "the terminal display"};
    return library;
}

HostLibrary& CairoLibrary()
{
    static HostLibrary library{"libcairo.so.2", "the pixel device"};
    return library;
}

HostLibrary& FontconfigLibrary()
{
    static HostLibrary library{"libfontconfig.so.1", "the pixel device"};
    return library;
}

HostLibrary& X11Library()
{
    static HostLibrary library{"libX11.so.6", "the X11 display"};
    return library;
}

bool LoadHostLibrary(HostLibrary& library, std::string& reason)
{
    std::lock_guard<std::mutex> guard(Loading());
    if (library.handle != nullptr)
        return true;
    // Bound now, so that a library that lacks a call fails here and not in the middle of a paint.
    library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (library.handle != nullptr)
        return true;
    const char* why = dlerror();
    reason = std::string(library.user) + " cannot show the window: " + library.soname + " cannot be loaded (" +
             (why != nullptr ? why : "no reason given") + "); run it headless: OS2DISPLAY=headless";
    return false;
}

bool HostLibraryLoaded(const HostLibrary& library)
{
    std::lock_guard<std::mutex> guard(Loading());
    return library.handle != nullptr;
}

void* HostSymbol(HostLibrary& library, const char* name)
{
    std::string reason;
    if (!LoadHostLibrary(library, reason)) {
        std::fprintf(stderr, "os2: %s\n", reason.c_str());
        std::exit(OS2EMU_EXIT_NO_DISPLAY);
    }
    void* symbol = dlsym(library.handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "os2: %s cannot show the window: %s has no %s\n", library.user, library.soname, name);
        std::exit(OS2EMU_EXIT_NO_DISPLAY);
    }
    return symbol;
}
