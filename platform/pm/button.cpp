// Push buttons: a click of the mouse or Space posts WM_COMMAND with CMDSRC_PUSHBUTTON to the owner.
#include <algorithm>

#include "platform/pm/button.h"

#include "platform/pm/gpi.h"

namespace pm {

namespace {

// Pixels the focus mark reaches past the text on the left and right; above and below it reaches
// one.
constexpr LONG FOCUS_INSET = 5;
// Below PM's height a button keeps room for its text with a thinner bevel.
constexpr LONG TALL_BUTTON_CY = PUSHBUTTON_CY - 2;

// The command is posted, not sent, so the owner handles it from its queue after the button's
// procedure has returned.
void Click(const Window& w, bool byMouse)
{
    WinPostMsg(w.owner, WM_COMMAND, MPFROMSHORT(w.id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byMouse ? TRUE : FALSE));
}

// Space counts as a virtual key or as a character. Key releases and Ctrl or Alt combinations do
// not count, so one keystroke does not click again on its way up.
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
        // Moving the focus can run other windows' code, so the pointer from before the call is not
        // used again without a new look-up.
        if ((w = Find(hwnd)) == nullptr)
            return nullptr;
        ButtonOf(*w).pressed = true;
        // The capture lets the release arrive here even when the pointer has left the button; the
        // WM_BUTTON1UP case relies on that to end the press.
        Pm().capture = hwnd;
        return MRFROMSHORT(TRUE);
    case WM_BUTTON1UP: {
        if (!ButtonOf(*w).pressed)
            return MRFROMSHORT(FALSE);
        // The press ends wherever the release falls, but only a release inside the button clicks,
        // so dragging off it cancels.
        ButtonOf(*w).pressed = false;
        Pm().capture = 0;
        // The cast restores the sign: a release one pixel left of the button arrives as 65535 and
        // becomes -1, which the range test rejects.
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

CellRect ButtonCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const bool focused = Pm().focus == w.handle;
    const bool enabled = !LooksDisabled(w);
    int8_t bg = BackgroundOf(w, focused ? CLR_DARKBLUE : CLR_PALEGRAY);
    int8_t fg = ForegroundOf(w, focused ? CLR_WHITE : CLR_BLACK);
    if (!enabled)
        fg = CLR_DARKGRAY;
    // Swapping comes after the disabled colour is chosen, so a pressed button shows whatever pair
    // applies inverted: black on pale gray becomes pale gray on black.
    if (ButtonOf(w).pressed)
        std::swap(fg, bg);
    FillCells(screen, clip, rect, bg);
    const int row = CentreRowOf(w, rect);
    const bool isDefault = (w.style & BS_DEFAULT) != 0;
    PutCell(screen, clip, rect.col0, row, isDefault ? U'<' : U'[', fg, bg);
    PutCell(screen, clip, rect.col1 - 1, row, isDefault ? U'>' : U']', fg, bg);
    const int cells = TextCells(w.text, true);
    // For columns 10 to 22 and 6 cells of text the offset is (12 - 6) / 2 = 3, so the text starts
    // at 13. Text of 14 cells would give -1; the minimum of 1 keeps its start behind the left
    // bracket, and the inner clip cuts its end before the right one.
    const int col = rect.col0 + std::max(1, (rect.col1 - rect.col0 - cells) / 2);
    CellRect inner = rect;
    inner.col0++;
    inner.col1--;
    DrawText(screen, Intersect(clip, inner), col, row, w.text, fg, bg, CELL_PLAIN, true);
    return clip;
}

RECTL ButtonPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    const bool focused = Pm().focus == w.handle;
    const bool enabled = !LooksDisabled(w);
    const bool isDefault = (w.style & BS_DEFAULT) != 0;
    GpiFillRect(ps, r, BackgroundOf(w, CLR_PALEGRAY));
    // The default button has a second, heavier outline.
    const int outline = isDefault ? 2 : 1;
    GpiBorder(ps, r, CLR_BLACK, outline);
    const RECTL face = {r.xLeft + outline, r.yBottom + outline, r.xRight - outline, r.yTop - outline};
    // PUSHBUTTON_CY is 15 + 2 * (2 + 2 + 2) = 27, so the limit is 25: a button 24 pixels high gets
    // a bevel of 1, one of 25 gets 2.
    const int bevel = r.yTop - r.yBottom < TALL_BUTTON_CY ? 1 : BUTTON_BEVEL;
    GpiBevel(ps, face, !ButtonOf(w).pressed, bevel);
    RECTL text = face;
    if (ButtonOf(w).pressed) {   // the face moves down and to the right as it goes in
        text.xLeft++;
        text.xRight++;
        // The y axis points up, so lowering both edges moves the text down.
        text.yBottom--;
        text.yTop--;
    }
    const LONG fg = enabled ? ForegroundOf(w, CLR_BLACK) : static_cast<LONG>(CLR_DARKGRAY);
    GpiText(ps, text, w.text, FontOf(w), fg, DT_CENTER | DT_VCENTER, true);
    if (focused) {
        const LONG width = GpiTextWidth(ps, w.text, FontOf(w), true);
        const LONG height = GpiLineHeight(ps, FontOf(w));
        const LONG midX = (text.xLeft + text.xRight) / 2;
        const LONG midY = (text.yBottom + text.yTop) / 2;
        RECTL mark = {midX - width / 2 - FOCUS_INSET, midY - height / 2 - 1, midX + width / 2 + FOCUS_INSET,
                      midY + height / 2 + 1};
        // Long text must not push the mark over the bevel. With a face from 1 to 79, a bevel of 2
        // and text 90 wide centred on 40, the mark would span -10 to 90 and is cut to 3 to 77.
        mark.xLeft = std::max(mark.xLeft, face.xLeft + bevel);
        mark.xRight = std::min(mark.xRight, face.xRight - bevel);
        mark.yBottom = std::max(mark.yBottom, face.yBottom + bevel);
        mark.yTop = std::min(mark.yTop, face.yTop - bevel);
        GpiDottedBorder(ps, mark, CLR_BLACK);
    }
    return clip;
}

namespace {

// ButtonOf dereferences the state without a check, so a button window has to carry the object made
// here.
std::unique_ptr<ControlState> NewButton() { return std::make_unique<ButtonState>(); }

}  // namespace

const ControlClass& ButtonControl()
{
    static const ControlClass control = {NewButton, ButtonCells, ButtonPixels};
    return control;
}

}  // namespace pm
