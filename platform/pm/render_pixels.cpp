// Drawing the window tree on the pixel device: the desktop, frames with their dialog border and
// title bar, what user windows painted, each control by its class (its paint code lives with the
// control), the open menu on top, and the wait pointer.
#include <algorithm>

#include "platform/pm/gpi.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

constexpr LONG DESKTOP_COLOUR = CLR_DARKCYAN;
constexpr int FRAME_BEVEL = 2;
constexpr LONG FRAME_EDGE = 1 + FRAME_BEVEL;   // the outline and the raised band's edge

void PaintFrame(PresentationSpace& ps, const Window& w, const RECTL& r)
{
    GpiFillRect(ps, r, CLR_PALEGRAY);
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(w, bx, by);
    if (bx == 0)
        return;
    // PM's dialog border: a dark outline, a raised band, and a sunken edge around the inside.
    GpiBorder(ps, r, IsFrameActive(w.handle) ? CLR_BLACK : CLR_DARKGRAY, 1);
    GpiBevel(ps, {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, true, FRAME_BEVEL);
    // Around what the frame controls fill; a dialog's items stand over the band itself.
    if (w.frameFlags != 0)
        GpiBevel(ps, {r.xLeft + bx - 1, r.yBottom + by - 1, r.xRight - bx + 1, r.yTop - by + 1}, false, 1);
}

void PaintTitleBar(PresentationSpace& ps, const Window& w, const RECTL& r)
{
    const bool active = IsFrameActive(w.parent);
    GpiFillRect(ps, r, active ? CLR_DARKBLUE : CLR_DARKGRAY);
    GpiText(ps, r, w.text, GpiFont{}, active ? CLR_WHITE : CLR_PALEGRAY, DT_CENTER | DT_VCENTER, false);
}

void PaintUserWindow(PresentationSpace& ps, const Window& w, const RECTL& r)
{
    GpiFillRect(ps, r, CLR_WHITE);
    for (const PaintFill& fill : w.fills)
        GpiFillRect(ps, {r.xLeft + fill.rect.xLeft, r.yBottom + fill.rect.yBottom, r.xLeft + fill.rect.xRight,
                         r.yBottom + fill.rect.yTop},
                    fill.colour);
}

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
    RECTL childClip = clip;
    switch (w->kind) {
    case WindowKind::Frame: {
        PaintFrame(ps, *w, r);
        // The frame controls sit inside the border; a dialog's items may reach over its band up
        // to the drawn edge, as in PM.
        LONG bx = 0;
        LONG by = 0;
        FrameBorder(*w, bx, by);
        const LONG edge = bx != 0 ? FRAME_EDGE : 0;
        childClip = {std::max(clip.xLeft, r.xLeft + edge), std::max(clip.yBottom, r.yBottom + edge),
                     std::min(clip.xRight, r.xRight - edge), std::min(clip.yTop, r.yTop - edge)};
        break;
    }
    case WindowKind::TitleBar:
        PaintTitleBar(ps, *w, r);
        break;
    case WindowKind::Menu:
        PaintMenuBar(ps, *w, r);
        break;
    case WindowKind::Static:
        PaintStatic(ps, *w, r);
        break;
    case WindowKind::EntryField:
        PaintEntryField(ps, *w, r);
        break;
    case WindowKind::Button:
        PaintButton(ps, *w, r);
        break;
    case WindowKind::User:
        PaintUserWindow(ps, *w, r);
        break;
    case WindowKind::Desktop:
    case WindowKind::Object:
        break;
    }
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        PaintTree(ps, child, childClip);
}

// The pointer is drawn at the middle of the active window (of the desktop when none is). A
// dialog or message box is up to wait for the user: the program is not busy, and none is drawn.
void PaintWaitPointer(PresentationSpace& ps)
{
    if (!IsWaitPointer(WinQueryPointer(HWND_DESKTOP)))
        return;
    if (const Window* frame = Find(Pm().active); frame != nullptr && (frame->isDialog || frame->isMessageBox))
        return;
    const PointerImage* picture = PointerPicture(WinQueryPointer(HWND_DESKTOP));
    if (picture == nullptr)
        return;
    const Window* active = Find(Pm().active);
    const RECTL r = DesktopRectOf(active != nullptr ? *active : *Find(HWND_DESKTOP));
    GpiResetClip(ps);
    GpiPointer(ps, *picture, (r.xLeft + r.xRight) / 2 - picture->hotX, (r.yBottom + r.yTop) / 2 + picture->hotY);
}

}  // namespace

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

void RenderPixels(PixelImage& image)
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
    PaintWaitPointer(ps);
    GpiClose(ps);
}

}  // namespace pm
