// Painting: WinBeginPaint, WinFillRect and WinEndPaint record what a window paints, so that the
// screen shows it; WinInvalidateRect asks for WM_PAINT again. A user class's window paints on
// each device what its WM_PAINT filled.
#include "platform/pm/gpi.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// A user window is white where its WM_PAINT filled nothing.
CellRect UserWindowCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    FillCells(screen, clip, rect, CLR_WHITE);
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(w, x, y);
    for (const PaintFill& fill : w.fills) {
        const CellRect area = CellsOfDesktopRect(x + fill.rect.xLeft, y + fill.rect.yBottom, x + fill.rect.xRight,
                                                 y + fill.rect.yTop);
        FillCells(screen, Intersect(clip, rect), area, static_cast<int8_t>(fill.colour));
    }
    return clip;
}

RECTL UserWindowPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    GpiFillRect(ps, r, CLR_WHITE);
    for (const PaintFill& fill : w.fills)
        GpiFillRect(ps, {r.xLeft + fill.rect.xLeft, r.yBottom + fill.rect.yBottom, r.xLeft + fill.rect.xRight,
                         r.yBottom + fill.rect.yTop},
                    fill.colour);
    return clip;
}

}  // namespace

const ControlClass& UserWindowControl()
{
    static const ControlClass control = {nullptr, UserWindowCells, UserWindowPixels};
    return control;
}

}  // namespace pm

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
