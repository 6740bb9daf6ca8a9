// What the extraction driver uses of the window it runs under: the error message box and the
// target entry field, in which it shows the name of each entry. The installer's front end
// supplies both; so does any other program that runs the driver.
#pragma once

#include "os2.h"

// Shows string `stringId` of the string table in a message box with an empty caption, owned by
// the desktop; returns the id of the button pressed.
ULONG ShowMessage(ULONG stringId, ULONG style);
// The target entry field (hwndTargetEntry).
HWND TargetEntryWindow();
