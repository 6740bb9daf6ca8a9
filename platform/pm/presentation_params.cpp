// Presentation parameters: colour indexes for foreground and background, and the font as
// "points.name". A terminal has one font size; large fonts are drawn bold.
#include <cstdlib>
#include <cstring>

#include "platform/pm/window_system.h"

namespace pm {

namespace {

constexpr int LARGE_FONT_POINTS = 14;

bool ValidColour(LONG colour) { return colour >= CLR_WHITE && colour <= CLR_PALEGRAY; }

}  // namespace

// The caller passes its own standard colour, which holds until the parameter has been set.
int8_t ForegroundOf(const Window& w, LONG standard)
{
    return static_cast<int8_t>(w.pres.hasForeground ? w.pres.foreground : standard);
}

int8_t BackgroundOf(const Window& w, LONG standard)
{
    return static_cast<int8_t>(w.pres.hasBackground ? w.pres.background : standard);
}

bool IsLargeFont(const Window& w) { return w.pres.fontPoints >= LARGE_FONT_POINTS; }

}  // namespace pm

using namespace pm;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value)
{
    Window* w = Find(hwnd);
    if (w == nullptr || value == nullptr || size == 0)
        return FALSE;
    switch (id) {
    case PP_FOREGROUNDCOLORINDEX:
    case PP_BACKGROUNDCOLORINDEX: {
        LONG colour = 0;
        if (size < sizeof colour)
            return FALSE;
        // Copied bytewise because value is untyped and need not be aligned for a LONG.
        std::memcpy(&colour, value, sizeof colour);
        if (!ValidColour(colour))
            return FALSE;
        // A separate flag records that a colour was set, since 0 and negative numbers are valid
        // colours and cannot mean "unset".
        if (id == PP_FOREGROUNDCOLORINDEX) {
            w->pres.hasForeground = true;
            w->pres.foreground = colour;
        } else {
            w->pres.hasBackground = true;
            w->pres.background = colour;
        }
        break;
    }
    case PP_FONTNAMESIZE: {
        const char* text = static_cast<const char*>(value);
        // The text may lack a terminating zero, so size limits the search.
        const std::string font(text, strnlen(text, size));
        const size_t dot = font.find('.');
        // Both parts are required: "8.Helv" gives 8 points and "Helv", while ".Helv" and "8." are
        // refused and leave the old font.
        if (dot == std::string::npos || dot == 0 || dot + 1 >= font.size())
            return FALSE;
        w->pres.fontPoints = std::atoi(font.substr(0, dot).c_str());
        w->pres.fontName = font.substr(dot + 1);
        break;
    }
    default:
        return FALSE;
    }
    // Sent after the value is stored, so the window's handler already sees the new one, and before
    // the repaint is requested.
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
    MarkForPaint(hwnd);
    RefreshIfLive();
    return TRUE;
}
