// The About dialog's procedure, and the placement of one window relative to another.
#pragma once

#include "os2.h"

// Placement modes of PlaceWindow, per axis. Any value not listed for an axis centres.
constexpr SHORT PLACE_RIGHT = 1;         // horizontal: right edges flush
constexpr SHORT PLACE_LEFT = 2;          // horizontal: left edges flush
constexpr SHORT PLACE_NEAR_RIGHT = 3;    // horizontal: a sixth of the free width in from the right
constexpr SHORT PLACE_NEAR_LEFT = 4;     // horizontal: a sixth of the free width in from the left
constexpr SHORT PLACE_CENTRE = 5;        // either axis: centred
constexpr SHORT PLACE_TOP = 6;           // vertical: top edges flush
constexpr SHORT PLACE_BOTTOM = 7;        // vertical: bottom edges flush
constexpr SHORT PLACE_NEAR_TOP = 8;      // vertical: a sixth of the free height down from the top
constexpr SHORT PLACE_NEAR_BOTTOM = 9;   // vertical: a sixth of the free height up from the bottom

MRESULT AboutDialogProc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2);
// Moves `window` relative to `reference` (both children of the desktop), kept on the screen.
// Returns the result of WinSetWindowPos.
BOOL PlaceWindow(HWND reference, HWND window, SHORT horizontal, SHORT vertical);
