// The window procedure of the main window's client: its controls, painting, closing and the
// three commands Exit, Install and About.
#pragma once

#include "os2.h"

constexpr LONG TARGET_TEXT_LIMIT = 244;   // characters the target entry field takes

MRESULT MainWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
