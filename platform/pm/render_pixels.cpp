// Drawing the window tree on the pixel device: the desktop, each window by its class's paint
// code (in the class's own file), the open menu on top, and the wait pointer at the pointer.
#include <algorithm>

#include "platform/pm/frame.h"
#include "platform/pm/gpi.h"

namespace pm {

namespace {

constexpr LONG DESKTOP_COLOUR = CLR_DARKCYAN;

// Each window paints itself through its class, and says where its children may draw.
void PaintTree(PresentationSpace& ps, HWND hwnd, const RECTL& parentClip)
{
    Window* w = Find(hwnd);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0)
        return;
    const RECTL r = DesktopRectOf(*w);
    GpiSetClip(ps, parentClip);
    GpiIntersectClip(ps, r);
    const RECTL clip = GpiClip(ps);
    if (clip.xLeft >= clip.xRight || clip.yBottom >= clip.yTop)
        return;
    const RECTL childClip = w->control != nullptr ? w->control->paintPixels(ps, *w, r, clip) : clip;
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        PaintTree(ps, child, childClip);
}

// A dialog or message box is up to wait for the user: the program is not busy then.
bool ShowsWaitPointer()
{
    if (!IsWaitPointer(WinQueryPointer(HWND_DESKTOP)))
        return false;
    const FrameState* frame = FrameOf(Find(Pm().active));
    return frame == nullptr || !(frame->isDialog || frame->isMessageBox);
}

// The wait pointer with its hot spot at the pointer.
void PaintWaitPointer(PresentationSpace& ps)
{
    const PointerImage* picture = PointerPicture(WinQueryPointer(HWND_DESKTOP));
    if (picture == nullptr)
        return;
    LONG x = 0;
    LONG y = 0;
    PointerPlace(x, y);
    GpiResetClip(ps);
    GpiPointer(ps, *picture, x - picture->hotX, y + picture->hotY);
}

HWND DeepestAtPixel(HWND hwnd, LONG x, LONG y)
{
    Window* w = Find(hwnd);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0)
        return 0;
    if (w->kind != WindowKind::Desktop) {
        const RECTL r = DesktopRectOf(*w);
        if (x < r.xLeft || x >= r.xRight || y < r.yBottom || y >= r.yTop)
            return 0;
    }
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (HWND inner = DeepestAtPixel(*it, x, y))
            return inner;
    return hwnd;
}

}  // namespace

HWND WindowAtPixel(LONG x, LONG y) { return DeepestAtPixel(HWND_DESKTOP, x, y); }

RECTL DesktopRectOf(const Window& w)
{
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(w, x, y);
    return {x, y, x + w.cx, y + w.cy};
}

RECTL PixelsOfCells(const CellRect& cells)
{
    const LONG height = Find(HWND_DESKTOP)->cy;
    return {cells.col0 * OS2EMU_CELL_CX, height - cells.row1 * OS2EMU_CELL_CY, cells.col1 * OS2EMU_CELL_CX,
            height - cells.row0 * OS2EMU_CELL_CY};
}

GpiFont FontOf(const Window& w) { return GpiFont{w.pres.fontPoints, false}; }

void PointerPlace(LONG& x, LONG& y)
{
    const PmState& state = Pm();
    if (state.pointerMoved) {
        x = state.pointerX;
        y = state.pointerY;
        return;
    }
    UpdateDesktopSize();
    x = Find(HWND_DESKTOP)->cx / 2;
    y = Find(HWND_DESKTOP)->cy / 2;
}

void RenderPixels(PixelImage& image, bool withPointer)
{
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    ResizePixels(image, desktop.cx, desktop.cy);
    image.title.clear();
    if (HWND title = WinWindowFromID(Pm().active, FID_TITLEBAR); Find(title) != nullptr)
        image.title = Find(title)->text;
    PresentationSpace ps;
    GpiOpen(ps, image);
    const RECTL all = {0, 0, desktop.cx, desktop.cy};
    GpiFillRect(ps, all, DESKTOP_COLOUR);
    const std::vector<HWND> frames = desktop.children;
    for (HWND frame : frames)
        PaintTree(ps, frame, all);
    GpiResetClip(ps);
    PaintMenuPopup(ps);
    image.waitPointer = ShowsWaitPointer();
    if (image.waitPointer && withPointer)
        PaintWaitPointer(ps);
    GpiClose(ps);
}

}  // namespace pm
