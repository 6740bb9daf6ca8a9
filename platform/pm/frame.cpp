// Frame windows: WinCreateStdWindow, the frame controls built from the frame-creation flags
// (system menu, title bar, action bar, accelerator table, border), their layout, the
// position the shell chooses and keeps, the task list, and the frame's handling of Close and Tab.
#include <algorithm>

#include "platform/pm/frame.h"

#include "platform/faults/faults.h"
#include "platform/pm/gpi.h"
#include "platform/pm/menu.h"

namespace pm {

namespace {

// The shell puts a new frame in the middle of the desktop, each one a cell further right and
// down than the one before, and keeps it there when the program sizes it without moving it (or
// the desktop changes its size). A frame taller than the desktop keeps its top row at the top,
// where its title bar and menu are, and loses its bottom; a wider one loses its right side.
constexpr int SHELL_CASCADE_STEPS = 4;

ULONG FlagsOf(const Window& w)
{
    const FrameState* f = FrameOf(&w);
    return f != nullptr ? f->frameFlags : 0;
}

LONG SnapToCell(LONG value, LONG cell) { return value / cell * cell; }

void ShellSize(LONG& cx, LONG& cy)
{
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    cx = SnapToCell(desktop.cx / 2, OS2EMU_CELL_CX);
    cy = SnapToCell(desktop.cy / 2, OS2EMU_CELL_CY);
}

// The client area of the frame in frame coordinates.
RECTL ClientRect(const Window& frame)
{
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(frame, bx, by);
    RECTL r = {bx, by, frame.cx - bx, frame.cy - by};
    if ((FlagsOf(frame) & (FCF_TITLEBAR | FCF_SYSMENU)) != 0)
        r.yTop -= TITLEBAR_CY;
    if ((FlagsOf(frame) & FCF_MENU) != 0)
        r.yTop -= MENU_CY;
    r.xRight = std::max(r.xRight, r.xLeft);
    r.yTop = std::max(r.yTop, r.yBottom);
    return r;
}

void Place(HWND frame, ULONG id, LONG x, LONG y, LONG cx, LONG cy)
{
    if (HWND child = WinWindowFromID(frame, id))
        WinSetWindowPos(child, 0, x, y, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0), SWP_MOVE | SWP_SIZE);
}

}  // namespace

void FrameBorder(const Window& frame, LONG& cx, LONG& cy)
{
    const bool border = (FlagsOf(frame) & FCF_DLGBORDER) != 0 || (frame.style & (FS_DLGBORDER | FS_BORDER)) != 0;
    cx = border ? BORDER_CX : 0;
    cy = border ? BORDER_CY : 0;
}

void PlaceByShell(Window& frame)
{
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    // The room left beside and above the frame; none when the frame is larger.
    const LONG freeX = std::max<LONG>(0, desktop.cx - frame.cx);
    const LONG freeY = std::max<LONG>(0, desktop.cy - frame.cy);
    const LONG step = FrameOf(&frame) != nullptr ? FrameOf(&frame)->shellStep : 0;
    frame.x = std::min(SnapToCell(freeX / 2, OS2EMU_CELL_CX) + step * OS2EMU_CELL_CX, freeX);
    const LONG top = std::min(SnapToCell(freeY / 2, OS2EMU_CELL_CY) + step * OS2EMU_CELL_CY, freeY);
    frame.y = desktop.cy - top - frame.cy;
}

bool IsFrameActive(HWND frame) { return frame != 0 && Pm().active == frame; }

void LayoutFrame(HWND hwnd)
{
    Window* frame = Find(hwnd);
    if (frame == nullptr)
        return;
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(*frame, bx, by);
    const LONG left = bx;
    const LONG width = frame->cx - 2 * bx;
    LONG top = frame->cy - by;
    const ULONG flags = FlagsOf(*frame);
    if ((flags & (FCF_TITLEBAR | FCF_SYSMENU)) != 0) {
        top -= TITLEBAR_CY;
        const LONG sysmenu = (flags & FCF_SYSMENU) != 0 ? SYSMENU_CX : 0;
        Place(hwnd, FID_SYSMENU, left, top, sysmenu, TITLEBAR_CY);
        Place(hwnd, FID_TITLEBAR, left + sysmenu, top, width - sysmenu, TITLEBAR_CY);
    }
    if ((flags & FCF_MENU) != 0) {
        top -= MENU_CY;
        Place(hwnd, FID_MENU, left, top, width, MENU_CY);
    }
    if ((frame = Find(hwnd)) == nullptr)
        return;
    const RECTL client = ClientRect(*frame);
    Place(hwnd, FID_CLIENT, client.xLeft, client.yBottom, client.xRight - client.xLeft, client.yTop - client.yBottom);
}

HWND CreateFrame(HWND parent, ULONG style, ULONG frameFlags, const char* title, HMODULE module, ULONG resourceId,
                 LONG x, LONG y, LONG cx, LONG cy, HWND owner, ULONG id)
{
    // The resources come first, so that a missing one fails before any window exists.
    std::vector<MenuItem> menu;
    std::vector<ACCEL> accelerators;
    if ((frameFlags & FCF_MENU) != 0) {
        const RESOURCEDEF* res = FindResource(module, RT_MENU, resourceId);
        if (res == nullptr)
            return 0;
        menu = MenuFromTemplate(static_cast<const MENUITEMDEF*>(res->data), res->count);
    }
    if ((frameFlags & FCF_ACCELTABLE) != 0) {
        const RESOURCEDEF* res = FindResource(module, RT_ACCELTABLE, resourceId);
        if (res == nullptr)
            return 0;
        accelerators = AcceleratorsFromTemplate(static_cast<const ACCEL*>(res->data), res->count);
    }
    const HWND frame =
        CreateWindowRecord(parent, WC_FRAME, title, style & ~WS_VISIBLE, x, y, cx, cy, owner, HWND_TOP, id, nullptr);
    Window* w = Find(frame);
    if (w == nullptr)
        return 0;
    FrameOf(w)->frameFlags = frameFlags;
    FrameOf(w)->accelerators = std::move(accelerators);
    if ((frameFlags & FCF_SYSMENU) != 0)
        if (Window* m = Find(CreateWindowRecord(frame, WC_MENU, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                                                FID_SYSMENU, nullptr)))
            *MenuItemsOf(m) = SystemMenuItems();
    if ((frameFlags & FCF_TITLEBAR) != 0)
        CreateWindowRecord(frame, WC_TITLEBAR, title, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR, nullptr);
    if ((frameFlags & FCF_MENU) != 0)
        if (Window* m =
                Find(CreateWindowRecord(frame, WC_MENU, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_MENU, nullptr)))
            *MenuItemsOf(m) = std::move(menu);
    LayoutFrame(frame);
    return Find(frame) != nullptr ? frame : 0;
}

MRESULT EXPENTRY FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    switch (msg) {
    case WM_SIZE:
        LayoutFrame(hwnd);
        return nullptr;
    case WM_COMMAND:
        return client != 0 ? WinSendMsg(client, WM_COMMAND, mp1, mp2) : nullptr;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
            WinPostMsg(client != 0 ? client : hwnd, WM_CLOSE, MPVOID, MPVOID);
        else if (SHORT1FROMMP(mp1) == SC_MOVE)
            StartKeyboardMove(hwnd);
        return nullptr;
    case WM_CLOSE:
        if (client != 0)
            return WinSendMsg(client, WM_CLOSE, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_CHAR: {
        const USHORT flags = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((flags & KC_KEYUP) == 0 && (flags & KC_VIRTUALKEY) != 0 && (vk == VK_TAB || vk == VK_BACKTAB))
            return MRFROMSHORT(MoveFocusToTabStop(hwnd, vk == VK_TAB) ? TRUE : FALSE);
        return MRFROMSHORT(FALSE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Button 1 on the title bar drags the frame.
MRESULT EXPENTRY TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const Window* w = Find(hwnd);
    if (msg == WM_BUTTON1DOWN && w != nullptr && IsMoveable(w->parent)) {
        LONG x = 0;
        LONG y = 0;
        DesktopOrigin(*w, x, y);
        StartDragMove(w->parent, x + static_cast<SHORT>(SHORT1FROMMP(mp1)), y + static_cast<SHORT>(SHORT2FROMMP(mp1)));
        return MRFROMSHORT(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

constexpr int FRAME_BEVEL = 2;
constexpr LONG FRAME_EDGE = 1 + FRAME_BEVEL;   // the outline and the raised band's edge

std::unique_ptr<ControlState> NewFrame() { return std::make_unique<FrameState>(); }

// The frame controls sit inside the border.
CellRect FrameCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    FillCells(screen, clip, rect, CLR_PALEGRAY);
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(w, bx, by);
    if (bx != 0)
        DrawBox(screen, clip, rect, IsFrameActive(w.handle) ? CLR_DARKBLUE : CLR_DARKGRAY, CLR_PALEGRAY);
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(w, x, y);
    return Intersect(clip, CellsOfDesktopRect(x + bx, y + by, x + w.cx - bx, y + w.cy - by));
}

// PM's dialog border: a dark outline, a raised band, and a sunken edge around what the frame
// controls (or a dialog's items) fill; a dialog without frame controls has the same band.
RECTL FramePixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    GpiFillRect(ps, r, CLR_PALEGRAY);
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(w, bx, by);
    if (bx == 0)
        return clip;
    GpiBorder(ps, r, IsFrameActive(w.handle) ? CLR_BLACK : CLR_DARKGRAY, 1);
    GpiBevel(ps, {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, true, FRAME_BEVEL);
    GpiBevel(ps, {r.xLeft + bx - 1, r.yBottom + by - 1, r.xRight - bx + 1, r.yTop - by + 1}, false, 1);
    return {std::max(clip.xLeft, r.xLeft + FRAME_EDGE), std::max(clip.yBottom, r.yBottom + FRAME_EDGE),
            std::min(clip.xRight, r.xRight - FRAME_EDGE), std::min(clip.yTop, r.yTop - FRAME_EDGE)};
}

// The busy mark is the program's, busy between inputs; a dialog or message box is up to wait
// for the user, and shows none.
CellRect TitleBarCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const bool active = IsFrameActive(w.parent);
    const int8_t bg = active ? CLR_DARKBLUE : CLR_DARKGRAY;
    const int8_t fg = active ? CLR_WHITE : CLR_PALEGRAY;
    FillCells(screen, clip, rect, bg);
    const int cells = TextCells(w.text, false);
    const int col = rect.col0 + std::max(0, (rect.col1 - rect.col0 - cells) / 2);
    DrawText(screen, Intersect(clip, rect), col, rect.row0, w.text, fg, bg, CELL_PLAIN, false);
    const FrameState* frame = FrameOf(Find(w.parent));
    const bool waitsForUser = frame != nullptr && frame->isDialog;
    if (active && !waitsForUser && IsWaitPointer(WinQueryPointer(HWND_DESKTOP))) {
        const int mark = static_cast<int>(sizeof BUSY_MARK) - 1;
        DrawText(screen, clip, rect.col1 - mark - 1, rect.row0, BUSY_MARK, CLR_YELLOW, bg, CELL_PLAIN, false);
    }
    return clip;
}

RECTL TitleBarPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    const bool active = IsFrameActive(w.parent);
    GpiFillRect(ps, r, active ? CLR_DARKBLUE : CLR_DARKGRAY);
    GpiText(ps, r, w.text, GpiFont{}, active ? CLR_WHITE : CLR_PALEGRAY, DT_CENTER | DT_VCENTER, false);
    return clip;
}

}  // namespace

const ControlClass& FrameControl()
{
    static const ControlClass control = {NewFrame, FrameCells, FramePixels};
    return control;
}

const ControlClass& TitleBarControl()
{
    static const ControlClass control = {nullptr, TitleBarCells, TitleBarPixels};
    return control;
}

}  // namespace pm

using namespace pm;

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG frameCreateFlags, PCSZ clientClass, PCSZ title,
                        ULONG clientStyle, HMODULE module, ULONG resourceId, PHWND client)
{
    if (client != nullptr)
        *client = 0;
    if (Os2FaultActive("WinCreateStdWindow"))
        return 0;
    const ULONG flags = frameCreateFlags != nullptr ? *frameCreateFlags : 0;
    const bool byShell = (flags & FCF_SHELLPOSITION) != 0;
    LONG cx = 0;
    LONG cy = 0;
    if (byShell)
        ShellSize(cx, cy);
    const HWND frame = CreateFrame(parent, frameStyle, flags, title, module, resourceId, 0, 0, cx, cy, 0, 0);
    if (frame == 0)
        return 0;
    if (byShell) {
        Window* w = Find(frame);
        FrameOf(w)->shellPlaced = true;
        FrameOf(w)->shellStep = Pm().shellPlacements++ % SHELL_CASCADE_STEPS;
        PlaceByShell(*w);
    }
    if (clientClass != nullptr && clientClass[0] != '\0') {
        const RECTL r = ClientRect(*Find(frame));
        // The client is shown with its frame, whatever its own style says.
        const HWND hwndClient = CreateWindowRecord(frame, clientClass, nullptr, clientStyle | WS_VISIBLE, r.xLeft, r.yBottom,
                                                   r.xRight - r.xLeft, r.yTop - r.yBottom, frame, HWND_BOTTOM,
                                                   FID_CLIENT, nullptr);
        if (hwndClient == 0) {
            WinDestroyWindow(frame);
            return 0;
        }
        if (client != nullptr)
            *client = hwndClient;
    }
    Window* w = Find(frame);
    if (w == nullptr)
        return 0;
    if ((flags & FCF_TASKLIST) != 0)
        Pm().taskList.push_back(frame);
    if ((frameStyle & WS_VISIBLE) != 0) {
        w->style |= WS_VISIBLE;
        MarkForPaint(frame);
    }
    return frame;
}
