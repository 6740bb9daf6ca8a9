// The emulated Presentation Manager's displays and its hooks for tests and tools: choosing the
// terminal or the headless display, giving the headless display its script, reading the
// transcript and the screen, and putting the window system back to its first state.
//
// Programs include os2.h only; this header is for the layer's tests and tools.
#pragma once

#include <string>
#include <vector>

#include "os2.h"

// Exit code of a headless run whose script is used up while the program waits for input.
#define OS2EMU_EXIT_SCRIPT_USED_UP 86
// Exit code when the display cannot be opened: a terminal that cannot show the window, or a
// script (OS2INPUT) that cannot be read.
#define OS2EMU_EXIT_NO_DISPLAY 87

// One terminal cell stands for this many pixels; a dialog unit is this many pixels.
#define OS2EMU_CELL_CX 8
#define OS2EMU_CELL_CY 16
#define OS2EMU_DIALOG_UNIT_PIXELS 2

// The headless desktop in cells, unless OS2SCREEN ("COLSxROWS") says otherwise.
#define OS2EMU_HEADLESS_COLS 100
#define OS2EMU_HEADLESS_ROWS 30
// The pixel displays' desktop in pixels, unless OS2SCREEN ("WIDTHxHEIGHT") says otherwise.
#define OS2EMU_PIXEL_CX (OS2EMU_HEADLESS_COLS * OS2EMU_CELL_CX)
#define OS2EMU_PIXEL_CY (OS2EMU_HEADLESS_ROWS * OS2EMU_CELL_CY)

enum Os2EmuDisplayKind {
    OS2EMU_DISPLAY_DEFAULT,    // OS2DISPLAY, else the terminal when stdin and stdout are one
    OS2EMU_DISPLAY_TERMINAL,
    OS2EMU_DISPLAY_HEADLESS,
    OS2EMU_DISPLAY_PIXELS,     // headless on the pixel device: `screen png FILE` writes PNGs
    OS2EMU_DISPLAY_X11,        // a window on the X server that DISPLAY names
};

// Chooses the display for the next time one is opened (closing any open display first).
OS2EMU_API void Os2EmuSelectDisplay(Os2EmuDisplayKind kind);

// The headless display's script: replaces the script (and whatever OS2INPUT named) with these
// lines; appending adds lines after what is left. Lines as in an OS2INPUT file.
OS2EMU_API void Os2EmuSetScript(const std::string& script);
OS2EMU_API void Os2EmuAppendScript(const std::string& lines);

// Every transcript line written since the last reset, without the line ends. The lines also go
// to the file named by OS2TRANSCRIPT.
OS2EMU_API std::vector<std::string> Os2EmuTranscript();

// The screen as the headless `screen` action dumps it: one UTF-8 line per row, trailing blanks
// trimmed, drawn from the current window tree.
OS2EMU_API std::vector<std::string> Os2EmuScreen();

// The titles of the task list.
OS2EMU_API std::vector<std::string> Os2EmuTaskList();

// Forgets every window (no WM_DESTROY is sent), the queue, the classes and the anchor block, the
// transcript and the script, and closes the display: the state of a fresh process, apart from
// the registered resources and the chosen display.
OS2EMU_API void Os2EmuReset();
