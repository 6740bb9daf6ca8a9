// Chooses and opens the display: the terminal when stdin and stdout are one, otherwise the
// headless display; OS2DISPLAY or a test may choose it, or the headless pixel display, or a
// window on X11. A display that cannot serve the program (a terminal without cursor addressing,
// a script that cannot be read, a library it draws with that cannot be loaded) ends it with
// OS2EMU_EXIT_NO_DISPLAY and one line that says why.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/host_libraries.h"

namespace {

struct DisplayState {
    Os2EmuDisplayKind chosen = OS2EMU_DISPLAY_DEFAULT;
    const DisplayBackend* open = nullptr;
    int cols = 0;
    int rows = 0;
};

DisplayState& State()
{
    static DisplayState state;
    return state;
}

const DisplayBackend& Choose(Os2EmuDisplayKind kind)
{
    if (kind == OS2EMU_DISPLAY_TERMINAL)
        return TerminalBackend();
    if (kind == OS2EMU_DISPLAY_HEADLESS)
        return HeadlessBackend();
    if (kind == OS2EMU_DISPLAY_PIXELS)
        return HeadlessPixelBackend();
    if (kind == OS2EMU_DISPLAY_X11)
        return X11Backend();
    if (const char* name = std::getenv("OS2DISPLAY"); name != nullptr && name[0] != '\0') {
        if (std::strcmp(name, "headless") == 0)
            return HeadlessBackend();
        if (std::strcmp(name, "terminal") == 0)
            return TerminalBackend();
        if (std::strcmp(name, "pixels") == 0)
            return HeadlessPixelBackend();
        if (std::strcmp(name, "x11") == 0)
            return X11Backend();
        std::fprintf(stderr,
                     "os2: OS2DISPLAY=%s is not \"terminal\", \"headless\", \"pixels\" or \"x11\"; using headless\n",
                     name);
        return HeadlessBackend();
    }
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? TerminalBackend() : HeadlessBackend();
}

// Loads the libraries the display draws with, so that one that is missing is said before the
// display opens rather than in its first paint.
bool LoadLibrariesOf(const DisplayBackend& backend, std::string& reason)
{
    if (&backend == &TerminalBackend())
        return LoadHostLibrary(CursesLibrary(), reason);
    const bool pixels = &backend == &HeadlessPixelBackend() || &backend == &X11Backend();
    if (pixels && !LoadHostLibrary(CairoLibrary(), reason))
        return false;
    return &backend != &X11Backend() || LoadHostLibrary(X11Library(), reason);
}

}  // namespace

const DisplayBackend& CurrentDisplay()
{
    DisplayState& state = State();
    if (state.open == nullptr) {
        const DisplayBackend* backend = &Choose(state.chosen);
        std::string reason;
        DisplayOpened opened =
            LoadLibrariesOf(*backend, reason) ? backend->open(state.cols, state.rows, reason) : DisplayOpened::CannotShow;
        if (opened == DisplayOpened::NotHere) {
            std::fprintf(stderr, "os2: the %s display cannot be opened; using headless\n", backend->name);
            backend = &HeadlessBackend();
            opened = backend->open(state.cols, state.rows, reason);
        }
        if (opened != DisplayOpened::Yes) {
            // A window nobody can see or drive would only wait: the program ends before it starts.
            std::fprintf(stderr, "os2: %s\n", reason.c_str());
            std::exit(OS2EMU_EXIT_NO_DISPLAY);
        }
        state.open = backend;
    }
    return *state.open;
}

void DisplaySize(int& cols, int& rows)
{
    CurrentDisplay();
    cols = State().cols;
    rows = State().rows;
}

void SetDisplaySize(int cols, int rows)
{
    State().cols = cols;
    State().rows = rows;
}

void CloseDisplay()
{
    DisplayState& state = State();
    if (state.open != nullptr)
        state.open->close();
    state.open = nullptr;
}

bool DisplayIsOpen() { return State().open != nullptr; }

void Os2EmuSelectDisplay(Os2EmuDisplayKind kind)
{
    CloseDisplay();
    State().chosen = kind;
}
