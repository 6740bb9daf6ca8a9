// System values, the alarm and WinUpper.
#include "platform/codepage/cp850.h"
#include "platform/display/display.h"
#include "platform/display/transcript.h"
#include "platform/pm/window_system.h"

using namespace pm;

// Answers queries for screen and frame metrics, sounds the alarm and upper-cases text in place.
// Screen sizes are read from the desktop's record, which is brought up to date from the display
// just before.
LONG WinQuerySysValue(HWND, LONG index)
{
    switch (index) {
    case SV_CXSCREEN:
        UpdateDesktopSize();
        return Find(HWND_DESKTOP)->cx;
    case SV_CYSCREEN:
        UpdateDesktopSize();
        return Find(HWND_DESKTOP)->cy;
    case SV_CYTITLEBAR:
        return TITLEBAR_CY;
    case SV_CYMENU:
        return MENU_CY;
    case SV_CXDLGFRAME:
        return BORDER_CX;
    case SV_CYDLGFRAME:
        return BORDER_CY;
    default:
        return 0;
    }
}

BOOL WinAlarm(HWND, ULONG type)
{
    static const char* const names[] = {"WA_WARNING", "WA_NOTE", "WA_ERROR"};
    // The type is unsigned, so this one test keeps the index inside the table of names.
    if (type > WA_ERROR)
        return FALSE;
    TranscriptLine(std::string("alarm: ") + names[type]);
    // The transcript gets its line even when no display is open to ring.
    if (DisplayIsOpen())
        CurrentDisplay().bell();
    return TRUE;
}

// Code page 0 (the process's) and every other code page are taken as 850, the only one here.
ULONG WinUpper(HAB, ULONG, ULONG, PSZ text)
{
    if (text == nullptr)
        return 0;
    ULONG length = 0;
    // Each byte is replaced by exactly one byte, so the length never changes.
    for (; text[length] != '\0'; length++)
        text[length] = static_cast<char>(Cp850Upper(static_cast<unsigned char>(text[length])));
    return length;
}
