// The headless display's script language, one action per line:
//   type TEXT          types the characters of TEXT (UTF-8 in the file, code page 850 inside)
//   key NAME [COUNT]   presses a key COUNT times (1): Enter, PadEnter, Esc, Tab, Backspace, Delete,
//                      Insert, Home, End, PageUp, PageDown, Left, Right, Up, Down, Space, F1..F12,
//                      a letter, a digit or another printable character; with Alt+, Ctrl+, Shift+
//   click ID           clicks the control with window id ID in the active window
//   menu ID            chooses the menu item ID of the active frame (32772 is the system menu's Close,
//                      32769 its Move)
//   drag COL ROW COL ROW  presses button 1 over the first cell, moves to the second, releases it
//   screen             writes the screen into the transcript
//   screen png FILE    writes the screen as a PNG file (the pixel display, OS2DISPLAY=pixels)
//   # ...              a comment; blank lines are skipped
#pragma once

#include <string>

#include "os2.h"

enum class ScriptActionKind { Nothing, Type, Key, Click, Menu, Drag, Screen, ScreenPng };

struct ScriptAction {
    ScriptActionKind kind = ScriptActionKind::Nothing;
    std::string text;   // Type: code page 850; ScreenPng: the file
    USHORT flags = 0;   // Key: KC_* of WM_CHAR
    USHORT ch = 0;
    USHORT vk = 0;
    int repeat = 1;
    ULONG id = 0;       // Click, Menu
    int cells[4] = {};  // Drag: from column, row, to column, row
};

// False with a message in `error` for a line that is not an action.
bool ParseScriptLine(const std::string& line, ScriptAction& action, std::string& error);
// A key name with its modifiers ("Ctrl+Shift+I", "PadEnter") as WM_CHAR fields.
bool ParseKeyName(const std::string& name, USHORT& flags, USHORT& ch, USHORT& vk);
