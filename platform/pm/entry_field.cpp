// The entry field: typing at the cursor (inserting, or overwriting after Insert), the cursor keys,
// Home and End, Backspace and Delete, a click that puts the cursor at the clicked character, the
// text limit of EM_SETTEXTLIMIT, ES_MARGIN, and EN_* notifications to the owner.
#include <algorithm>

#include "platform/pm/entry_field.h"

#include "platform/display/display.h"
#include "platform/pm/gpi.h"

namespace pm {

namespace {

constexpr USHORT FIRST_PRINTABLE = 0x20;
constexpr USHORT DELETE_CHARACTER = 0x7F;
constexpr USHORT LAST_CHARACTER = 0xFF;
constexpr int MARGIN_MIN_CELLS = 3;   // ES_MARGIN's brackets need room for one character between

void Notify(const Window& w, USHORT code)
{
    if (w.owner != 0)
        WinSendMsg(w.owner, WM_CONTROL, MPFROM2SHORT(w.id, code), MPFROMHWND(w.handle));
}

void Changed(HWND hwnd)
{
    if (Window* w = Find(hwnd)) {
        EntryOf(*w).changed = true;
        Notify(*w, EN_CHANGE);
    }
}

// True when the key was the field's own.
bool EditKey(Window& w, USHORT flags, USHORT ch, USHORT vk)
{
    EntryFieldState& e = EntryOf(w);
    const HWND hwnd = w.handle;
    if ((flags & KC_VIRTUALKEY) != 0 && (flags & (KC_CTRL | KC_ALT)) == 0) {
        switch (vk) {
        case VK_LEFT:
            e.cursor = e.cursor > 0 ? e.cursor - 1 : 0;
            return true;
        case VK_RIGHT:
            e.cursor = std::min(e.cursor + 1, w.text.size());
            return true;
        case VK_HOME:
            e.cursor = 0;
            return true;
        case VK_END:
            e.cursor = w.text.size();
            return true;
        case VK_BACKSPACE:
            if (e.cursor > 0) {
                w.text.erase(e.cursor - 1, 1);
                e.cursor--;
                Changed(hwnd);
            }
            return true;
        case VK_INSERT:
            e.overwrite = !e.overwrite;
            return true;
        case VK_DELETE:
            if (e.cursor < w.text.size()) {
                w.text.erase(e.cursor, 1);
                Changed(hwnd);
            }
            return true;
        default:
            break;
        }
    }
    const bool printable = ch >= FIRST_PRINTABLE && ch <= LAST_CHARACTER && ch != DELETE_CHARACTER;
    if ((flags & KC_CHAR) != 0 && (flags & (KC_CTRL | KC_ALT)) == 0 && printable) {
        if (e.overwrite && e.cursor < w.text.size()) {
            w.text[e.cursor++] = static_cast<char>(ch);
            Changed(hwnd);
            return true;
        }
        // A character beyond the limit is refused; the field keeps the key.
        if (w.text.size() >= e.textLimit)
            return true;
        w.text.insert(e.cursor, 1, static_cast<char>(ch));
        e.cursor++;
        Changed(hwnd);
        return true;
    }
    return false;
}

// The text's first cell: one in from the left when ES_MARGIN draws brackets.
int TextCol0(const Window& w, const CellRect& rect)
{
    return (w.style & ES_MARGIN) != 0 && rect.col1 - rect.col0 >= MARGIN_MIN_CELLS ? rect.col0 + 1 : rect.col0;
}

constexpr LONG MARGIN_PIXELS = 4;   // ES_MARGIN's room between the edge and the text

// On a display that shows pixels: the cursor goes to the gap between characters, as drawn
// there, nearest to the click.
size_t PixelCursorAt(const Window& w, LONG x)
{
    const EntryFieldState& e = EntryOf(w);
    PixelImage scratch;
    ResizePixels(scratch, 1, 1);
    PresentationSpace ps;
    GpiOpen(ps, scratch);
    const size_t first = std::min(e.firstVisible, w.text.size());
    const LONG left = (w.style & ES_MARGIN) != 0 ? MARGIN_PIXELS : 0;
    size_t at = w.text.size();
    LONG before = 0;
    for (size_t i = first; i < w.text.size(); i++) {
        const LONG after = GpiTextWidth(ps, w.text.substr(first, i + 1 - first), FontOf(w), false);
        if (x < left + (before + after) / 2) {
            at = i;
            break;
        }
        before = after;
    }
    GpiClose(ps);
    return at;
}

// A click puts the cursor before the character in the clicked cell, or behind the last one.
void CursorToClick(Window& w, LONG x)
{
    EntryFieldState& e = EntryOf(w);
    if (DisplayIsOpen() && CurrentDisplay().presentPixels != nullptr) {
        e.cursor = PixelCursorAt(w, x);
        return;
    }
    LONG originX = 0;
    LONG originY = 0;
    DesktopOrigin(w, originX, originY);
    const LONG desktopX = originX + x;
    const int col = static_cast<int>(desktopX >= 0 ? desktopX / OS2EMU_CELL_CX : -1);
    const int offset = std::max(0, col - TextCol0(w, CellsOfWindow(w)));
    e.cursor = std::min(e.firstVisible + static_cast<size_t>(offset), w.text.size());
}

}  // namespace

void EntryFieldTextSet(Window& w, bool notify)
{
    EntryFieldState& e = EntryOf(w);
    if (w.text.size() > e.textLimit)
        w.text.resize(e.textLimit);
    e.cursor = w.text.size();
    e.firstVisible = 0;
    if (notify)
        Changed(w.handle);
}

MRESULT EXPENTRY EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return nullptr;
    switch (msg) {
    case WM_CHAR: {
        const USHORT flags = SHORT1FROMMP(mp1);
        if ((flags & KC_KEYUP) == 0 && EditKey(*w, flags, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) {
            RefreshIfLive();
            return MRFROMSHORT(TRUE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN:
        if (IsEnabledForInput(hwnd)) {
            CursorToClick(*w, static_cast<SHORT>(SHORT1FROMMP(mp1)));
            WinSetFocus(HWND_DESKTOP, hwnd);
        }
        return MRFROMSHORT(TRUE);
    case WM_SETFOCUS:
        Notify(*w, SHORT1FROMMP(mp2) ? EN_SETFOCUS : EN_KILLFOCUS);
        return nullptr;
    case EM_SETTEXTLIMIT:
        EntryOf(*w).textLimit = SHORT1FROMMP(mp1);
        return MRFROMSHORT(TRUE);
    case EM_QUERYTEXTLIMIT:
        return MRFROMSHORT(EntryOf(*w).textLimit);
    case EM_QUERYCHANGED: {
        const bool changed = EntryOf(*w).changed;
        EntryOf(*w).changed = false;
        return MRFROMSHORT(changed ? TRUE : FALSE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void DrawEntryField(CellBuffer& screen, Window& w, const CellRect& rect, const CellRect& clip)
{
    EntryFieldState& e = EntryOf(w);
    const bool enabled = !LooksDisabled(w);
    const int8_t bg = BackgroundOf(w, CLR_WHITE);
    const int8_t fg = enabled ? ForegroundOf(w, CLR_BLACK) : static_cast<int8_t>(CLR_DARKGRAY);
    FillCells(screen, clip, rect, bg);
    CellRect text = rect;
    const int row = CentreRowOf(w, rect);
    if (TextCol0(w, rect) != rect.col0) {
        PutCell(screen, clip, rect.col0, row, U'[', fg, bg);
        PutCell(screen, clip, rect.col1 - 1, row, U']', fg, bg);
        text.col0++;
        text.col1--;
    }
    // Keep the cursor in view, with room for it behind the last character.
    const size_t width = static_cast<size_t>(std::max(text.col1 - text.col0, 1));
    e.cursor = std::min(e.cursor, w.text.size());
    if (e.cursor < e.firstVisible)
        e.firstVisible = e.cursor;
    if (e.cursor >= e.firstVisible + width)
        e.firstVisible = e.cursor - width + 1;
    const std::string shown = w.text.substr(std::min(e.firstVisible, w.text.size()), width);
    DrawText(screen, Intersect(clip, text), text.col0, row, shown, fg, bg, CELL_PLAIN, false);
    if (Pm().focus == w.handle) {
        const int col = text.col0 + static_cast<int>(e.cursor - e.firstVisible);
        const CellRect visible = Intersect(clip, text);
        if (col >= visible.col0 && col < visible.col1 && row >= visible.row0 && row < visible.row1) {
            screen.cursorVisible = true;
            screen.cursorCol = col;
            screen.cursorRow = row;
        }
    }
}

namespace {

constexpr LONG CURSOR_CX = 1;
constexpr LONG OVERWRITE_CURSOR_CX = 2;

}  // namespace

// The text from the first shown character, as the cell drawing scrolled it, and the cursor as a
// bar between two characters.
void PaintEntryField(PresentationSpace& ps, const Window& w, const RECTL& r)
{
    const EntryFieldState& e = EntryOf(w);
    const bool enabled = !LooksDisabled(w);
    const LONG bg = BackgroundOf(w, CLR_WHITE);
    const LONG fg = enabled ? ForegroundOf(w, CLR_BLACK) : static_cast<LONG>(CLR_DARKGRAY);
    GpiFillRect(ps, r, bg);
    RECTL text = r;
    if ((w.style & ES_MARGIN) != 0) {
        GpiBevel(ps, r, false, 1);
        text.xLeft += MARGIN_PIXELS;
        text.xRight -= MARGIN_PIXELS;
    }
    const size_t first = std::min(e.firstVisible, w.text.size());
    const std::string shown = w.text.substr(first);
    const GpiFont font = FontOf(w);
    GpiText(ps, text, shown, font, fg, DT_LEFT | DT_VCENTER, false);
    if (Pm().focus != w.handle)
        return;
    const size_t cursor = std::min(e.cursor, w.text.size());
    const LONG x = text.xLeft + GpiTextWidth(ps, w.text.substr(first, cursor > first ? cursor - first : 0), font, false);
    const LONG height = GpiLineHeight(ps, font);
    const LONG mid = (r.yBottom + r.yTop) / 2;
    const LONG cx = e.overwrite ? OVERWRITE_CURSOR_CX : CURSOR_CX;
    if (x + cx <= text.xRight)
        GpiFillRect(ps, {x, mid - height / 2, x + cx, mid + height / 2}, fg);
}

namespace {

std::unique_ptr<ControlState> NewEntryField() { return std::make_unique<EntryFieldState>(); }

CellRect EntryFieldCells(CellBuffer& screen, Window& w, const CellRect& rect, const CellRect& clip)
{
    DrawEntryField(screen, w, rect, clip);
    return clip;
}

RECTL EntryFieldPixels(PresentationSpace& ps, const Window& w, const RECTL& rect, const RECTL& clip)
{
    PaintEntryField(ps, w, rect);
    return clip;
}

}  // namespace

const ControlClass& EntryFieldControl()
{
    static const ControlClass control = {NewEntryField, EntryFieldCells, EntryFieldPixels};
    return control;
}

}  // namespace pm
