// Push buttons: a click of the mouse or Space posts WM_COMMAND with CMDSRC_PUSHBUTTON to the owner.
#include <algorithm>

#include "platform/pm/window_system.h"

namespace pm {

namespace {

void Click(const Window& w, bool byMouse)
{
    WinPostMsg(w.owner, WM_COMMAND, MPFROMSHORT(w.id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byMouse ? TRUE : FALSE));
}

bool IsSpace(USHORT flags, USHORT ch, USHORT vk)
{
    if ((flags & (KC_KEYUP | KC_CTRL | KC_ALT)) != 0)
        return false;
    return ((flags & KC_VIRTUALKEY) != 0 && vk == VK_SPACE) || ((flags & KC_CHAR) != 0 && ch == ' ');
}

}  // namespace

MRESULT EXPENTRY ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return nullptr;
    switch (msg) {
    case WM_BUTTON1DOWN:
        if (!IsEnabledForInput(hwnd))
            return MRFROMSHORT(FALSE);
        WinSetFocus(HWND_DESKTOP, hwnd);
        if ((w = Find(hwnd)) == nullptr)
            return nullptr;
        w->pressed = true;
        Pm().capture = hwnd;
        return MRFROMSHORT(TRUE);
    case WM_BUTTON1UP: {
        if (!w->pressed)
            return MRFROMSHORT(FALSE);
        w->pressed = false;
        Pm().capture = 0;
        const SHORT x = static_cast<SHORT>(SHORT1FROMMP(mp1));
        const SHORT y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        if (x >= 0 && y >= 0 && x < w->cx && y < w->cy)
            Click(*w, true);
        return MRFROMSHORT(TRUE);
    }
    case WM_CHAR:
        if (IsSpace(SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) {
            Click(*w, false);
            return MRFROMSHORT(TRUE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void DrawButton(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const bool focused = Pm().focus == w.handle;
    const bool enabled = IsEnabledForInput(w.handle);
    int8_t bg = BackgroundOf(w, focused ? CLR_DARKBLUE : CLR_PALEGRAY);
    int8_t fg = ForegroundOf(w, focused ? CLR_WHITE : CLR_BLACK);
    if (!enabled)
        fg = CLR_DARKGRAY;
    if (w.pressed)
        std::swap(fg, bg);
    FillCells(screen, clip, rect, bg);
    const int row = CentreRowOf(w, rect);
    const bool isDefault = (w.style & BS_DEFAULT) != 0;
    PutCell(screen, clip, rect.col0, row, isDefault ? U'<' : U'[', fg, bg);
    PutCell(screen, clip, rect.col1 - 1, row, isDefault ? U'>' : U']', fg, bg);
    const int cells = TextCells(w.text, true);
    const int col = rect.col0 + std::max(1, (rect.col1 - rect.col0 - cells) / 2);
    CellRect inner = rect;
    inner.col0++;
    inner.col1--;
    DrawText(screen, Intersect(clip, inner), col, row, w.text, fg, bg, CELL_PLAIN, true);
}

}  // namespace pm
