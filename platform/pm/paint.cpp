// Painting: WinBeginPaint, WinFillRect and WinEndPaint record what a window paints, so that the
// screen shows it; WinInvalidateRect asks for WM_PAINT again.
#include "platform/pm/window_system.h"

using namespace pm;

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL paintRect)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return 0;
    // The whole window is repainted each time.
    w->needsPaint = false;
    w->fills.clear();
    if (paintRect != nullptr)
        *paintRect = {0, 0, w->cx, w->cy};
    PmState& state = Pm();
    const HPS ps = state.nextPaintSpace++;
    state.paintSpaces[ps] = hwnd;
    return ps;
}

BOOL WinFillRect(HPS ps, PRECTL rect, LONG colour)
{
    PmState& state = Pm();
    auto it = state.paintSpaces.find(ps);
    if (it == state.paintSpaces.end() || rect == nullptr || colour < CLR_WHITE || colour > CLR_PALEGRAY)
        return FALSE;
    Window* w = Find(it->second);
    if (w == nullptr)
        return FALSE;
    w->fills.push_back({*rect, colour});
    return TRUE;
}

BOOL WinEndPaint(HPS ps) { return Pm().paintSpaces.erase(ps) != 0 ? TRUE : FALSE; }

BOOL WinInvalidateRect(HWND hwnd, PRECTL, BOOL)
{
    if (hwnd == 0)
        hwnd = HWND_DESKTOP;
    if (Find(hwnd) == nullptr)
        return FALSE;
    MarkForPaint(hwnd);
    return TRUE;
}
