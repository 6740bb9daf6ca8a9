// The display interface between the window system and a backend. The window system draws the
// screen into a cell buffer and takes input events; it never knows which backend is there.
#pragma once

#include <cstdint>
#include <string>

#include "os2.h"
#include "os2emu_display.h"
#include "platform/display/cell_buffer.h"
#include "platform/display/pixel_image.h"

enum class InputKind {
    Key,      // a key press: WM_CHAR flags, character and virtual key
    Click,    // click the control with this id in the active window (scripted)
    Menu,     // choose the menu item with this id in the active frame (scripted)
    Mouse,    // button 1 pressed or released over a cell, or moved while held
    Resize,   // the display changed its size
};

struct InputEvent {
    InputKind kind = InputKind::Key;
    USHORT flags = 0;   // KC_*
    USHORT ch = 0;
    USHORT vk = 0;
    ULONG id = 0;
    int col = 0;
    int row = 0;
    bool buttonDown = false;
    bool motion = false;   // the pointer moved with button 1 held (buttonDown stays true)
    // A mouse event from a display that shows pixels: the point in desktop pixels (origin at the
    // lower left), which the window system takes instead of the cell.
    bool inPixels = false;
    int x = 0;
    int y = 0;
};

enum class DisplayOpened {
    Yes,
    NotHere,     // not this display's place (no terminal on stdin and stdout): another may open
    CannotShow,  // the display cannot serve the program; the reason says why and what to do
};

struct DisplayBackend {
    const char* name;
    bool liveUpdates;   // shows changes while the program is busy between inputs
    DisplayOpened (*open)(int& cols, int& rows, std::string& reason);
    // What ran out when nextInput gave up, as the line that ends the program says it:
    // "script used up while waiting for input", ...
    std::string (*inputEnded)();
    void (*close)();
    void (*present)(const CellBuffer& screen);
    // Waits for the next event. False when no more input will come (the script is used up).
    bool (*nextInput)(InputEvent& event);
    void (*bell)();
    // A display that shows pixels gets them too, drawn from the same window tree; null for one
    // that shows cells only.
    void (*presentPixels)(const PixelImage& screen);
    // Shows the pointer itself (X11: its window's cursor), so the pixels leave it out.
    bool ownPointer;
};

// How to give the headless display its input, for the lines that tell a user.
inline constexpr char SCRIPT_HINT[] = "OS2INPUT=SCRIPT (a file with one action a line, such as \"key Enter\")";

const DisplayBackend& HeadlessBackend();
const DisplayBackend& TerminalBackend();
const DisplayBackend& HeadlessPixelBackend();   // the headless display on the pixel device
const DisplayBackend& X11Backend();

// The open display, opened on first use as chosen (Os2EmuSelectDisplay, OS2DISPLAY, a terminal
// on stdin and stdout).
const DisplayBackend& CurrentDisplay();
void DisplaySize(int& cols, int& rows);
void SetDisplaySize(int cols, int rows);
void CloseDisplay();
bool DisplayIsOpen();

// The headless display's script (display/headless.cpp).
void ResetHeadlessScript();
// The size of a pixel display's desktop in cells, from OS2SCREEN in pixels (display/headless.cpp).
void PixelScreenSize(int& cols, int& rows);
