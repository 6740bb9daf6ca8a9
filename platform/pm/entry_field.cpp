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
constexpr LONG MARGIN_PIXELS = 4;     // ES_MARGIN's room between the edge and the text

// The message is sent, so the owner's code runs before this returns and may change the field or
// destroy it. Callers finish their own updates first and do not touch the window afterwards.
void Notify(const Window& w, USHORT code)
{
    if (w.owner != 0)
        WinSendMsg(w.owner, WM_CONTROL, MPFROM2SHORT(w.id, code), MPFROMHWND(w.handle));
}

void Changed(HWND hwnd)
{
    if (Window* w = Find(hwnd)) {
        // Set before the owner is told, so that EM_QUERYCHANGED asked from within EN_CHANGE
        // already answers TRUE.
        EntryOf(*w).changed = true;
        Notify(*w, EN_CHANGE);
    }
}

// The text's first cell: one in from the left when ES_MARGIN draws brackets.
int TextCol0(const Window& w, const CellRect& rect)
{
    // A field covering columns 10 to 12 has its text at 11, between the brackets. One only two
    // cells wide gets no brackets and starts at its own first column; DrawEntryField recognises
    // that case by comparing the two columns.
    return (w.style & ES_MARGIN) != 0 && rect.col1 - rect.col0 >= MARGIN_MIN_CELLS ? rect.col0 + 1 : rect.col0;
}

// The cells that show the text.
CellRect TextCellsOf(const Window& w)
{
    CellRect text = CellsOfWindow(w);
    if (TextCol0(w, text) != text.col0) {
        text.col0++;
        text.col1--;
    }
    return text;
}

// The first character shown in `cells` columns: the stored one, moved just far enough to show
// the cursor, with room for it behind the last character.
size_t FirstInView(size_t first, size_t cursor, int cells)
{
    const size_t width = static_cast<size_t>(std::max(cells, 1));
    if (cursor < first)
        return cursor;
    if (cursor >= first + width)
        return cursor - width + 1;
    return first;
}

// The pixel rectangle of the text inside the field, in window coordinates.
RECTL TextPixels(const Window& w)
{
    const LONG margin = (w.style & ES_MARGIN) != 0 ? MARGIN_PIXELS : 0;
    return {margin, 0, std::max(margin, w.cx - margin), w.cy};
}

bool ShowsPixels() { return DisplayIsOpen() && CurrentDisplay().presentPixels != nullptr; }

// Pixel widths of the text's leading characters on a scratch space: the pixel device's font.
struct TextMeasure {
    PixelImage scratch;
    PresentationSpace ps;
    TextMeasure()
    {
        ResizePixels(scratch, 1, 1);
        GpiOpen(ps, scratch);
    }
    ~TextMeasure() { GpiClose(ps); }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    LONG Width(const Window& w, size_t count)
    {
        return GpiTextWidth(ps, w.text.substr(0, std::min(count, w.text.size())), FontOf(w), false);
    }
};

constexpr LONG CURSOR_CX = 1;
constexpr LONG END_BLOCK_CX = 6;   // the overwrite block behind the last character

// The cursor's pixel span from the text's start: a bar before its character, or in overwrite
// mode a block over it.
void CursorSpan(TextMeasure& m, const Window& w, LONG& x0, LONG& x1)
{
    const EntryFieldState& e = EntryOf(w);
    const size_t cursor = std::min(e.cursor, w.text.size());
    x0 = m.Width(w, cursor);
    if (!e.overwrite)
        x1 = x0 + CURSOR_CX;
    else if (cursor < w.text.size())
        x1 = m.Width(w, cursor + 1);
    else
        x1 = x0 + END_BLOCK_CX;
}

// Scrolls each device's view just far enough to show the cursor: after input, cursor moves and
// new texts, never while painting. The pixel view is kept only where pixels are shown.
void KeepCursorInView(Window& w)
{
    EntryFieldState& e = EntryOf(w);
    e.cursor = std::min(e.cursor, w.text.size());
    const CellRect cells = TextCellsOf(w);
    e.firstVisible = FirstInView(std::min(e.firstVisible, w.text.size()), e.cursor, cells.col1 - cells.col0);
    if (!ShowsPixels())
        return;
    TextMeasure m;
    LONG x0 = 0;
    LONG x1 = 0;
    CursorSpan(m, w, x0, x1);
    const RECTL text = TextPixels(w);
    const LONG width = text.xRight - text.xLeft;
    // Text scrolled out beyond what the whole text needs comes back.
    e.scrollX = std::min(e.scrollX, std::max<LONG>(0, m.Width(w, w.text.size()) + CURSOR_CX - width));
    if (x0 < e.scrollX)
        e.scrollX = x0;
    if (x1 > e.scrollX + width)
        e.scrollX = x1 - width;
    e.scrollX = std::max<LONG>(e.scrollX, 0);
}

// True when the key was the field's own.
bool EditKey(Window& w, USHORT flags, USHORT ch, USHORT vk)
{
    EntryFieldState& e = EntryOf(w);
    const HWND hwnd = w.handle;
    // With Ctrl or Alt held, these keys are not the field's and go on to its owner.
    if ((flags & KC_VIRTUALKEY) != 0 && (flags & (KC_CTRL | KC_ALT)) == 0) {
        switch (vk) {
        case VK_LEFT:
            // The cursor is unsigned, so stepping left from 0 would wrap to a huge index.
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
                // With "abc" and the cursor at 3, index 2 is erased and the cursor becomes 2. It
                // moves before Changed, since the owner may set a new text in reply.
                e.cursor--;
                Changed(hwnd);
            }
            // At the start of the text the key is still used up, but nothing changed and no
            // EN_CHANGE is sent.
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
    // The upper bound keeps the character within one byte, so the later cast to char loses
    // nothing.
    const bool printable = ch >= FIRST_PRINTABLE && ch <= LAST_CHARACTER && ch != DELETE_CHARACTER;
    if ((flags & KC_CHAR) != 0 && (flags & (KC_CTRL | KC_ALT)) == 0 && printable) {
        // Overwriting leaves the length as it is, so the text limit is not consulted. At the end
        // of the text there is nothing to replace, and the character is inserted under the limit
        // like any other.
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

// On a display that shows pixels: the cursor goes to the gap between characters, as drawn
// there, nearest to the click.
size_t PixelCursorAt(const Window& w, LONG x)
{
    TextMeasure m;
    const LONG at = x - TextPixels(w).xLeft + EntryOf(w).scrollX;
    LONG before = 0;
    for (size_t i = 0; i < w.text.size(); i++) {
        const LONG after = m.Width(w, i + 1);
        if (at < (before + after) / 2)
            return i;
        before = after;
    }
    return w.text.size();
}

// A click puts the cursor before the character in the clicked cell, or behind the last one.
void CursorToClick(Window& w, LONG x)
{
    EntryFieldState& e = EntryOf(w);
    if (ShowsPixels()) {
        e.cursor = PixelCursorAt(w, x);
    } else {
        LONG originX = 0;
        LONG originY = 0;
        DesktopOrigin(w, originX, originY);
        const LONG desktopX = originX + x;
        const int col = static_cast<int>(desktopX >= 0 ? desktopX / OS2EMU_CELL_CX : -1);
        const int offset = std::max(0, col - TextCellsOf(w).col0);
        e.cursor = std::min(e.firstVisible + static_cast<size_t>(offset), w.text.size());
    }
    KeepCursorInView(w);
}

}  // namespace

void EntryFieldTextSet(Window& w, bool notify)
{
    EntryFieldState& e = EntryOf(w);
    if (w.text.size() > e.textLimit)
        w.text.resize(e.textLimit);
    e.cursor = w.text.size();
    e.firstVisible = 0;
    e.scrollX = 0;
    KeepCursorInView(w);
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
            if ((w = Find(hwnd)) != nullptr)
                KeepCursorInView(*w);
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
    case WM_SIZE:
        KeepCursorInView(*w);
        return nullptr;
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

CellRect EntryFieldCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const EntryFieldState& e = EntryOf(w);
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
    // The view as input left it; a window moved since may have a cell less, and still shows the
    // cursor.
    const int width = std::max(text.col1 - text.col0, 1);
    const size_t cursor = std::min(e.cursor, w.text.size());
    const size_t first = FirstInView(std::min(e.firstVisible, w.text.size()), cursor, width);
    const std::string shown = w.text.substr(first, static_cast<size_t>(width));
    DrawText(screen, Intersect(clip, text), text.col0, row, shown, fg, bg, CELL_PLAIN, false);
    if (Pm().focus == w.handle) {
        const int col = text.col0 + static_cast<int>(cursor - first);
        const CellRect visible = Intersect(clip, text);
        if (col >= visible.col0 && col < visible.col1 && row >= visible.row0 && row < visible.row1) {
            screen.cursorVisible = true;
            screen.cursorBlock = e.overwrite;
            screen.cursorCol = col;
            screen.cursorRow = row;
        }
    }
    return clip;
}

// The text scrolled as input left it, and the cursor: a bar between two characters, or in
// overwrite mode a block over the character it replaces.
RECTL EntryFieldPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    const EntryFieldState& e = EntryOf(w);
    const bool enabled = !LooksDisabled(w);
    const LONG bg = BackgroundOf(w, CLR_WHITE);
    const LONG fg = enabled ? ForegroundOf(w, CLR_BLACK) : static_cast<LONG>(CLR_DARKGRAY);
    GpiFillRect(ps, r, bg);
    if ((w.style & ES_MARGIN) != 0)
        GpiBevel(ps, r, false, 1);
    const RECTL inField = TextPixels(w);
    const RECTL text = {r.xLeft + inField.xLeft, r.yBottom, r.xLeft + inField.xRight, r.yTop};
    const RECTL outer = GpiClip(ps);
    GpiIntersectClip(ps, text);
    const GpiFont font = FontOf(w);
    const LONG start = text.xLeft - e.scrollX;
    GpiText(ps, {start, text.yBottom, std::max(text.xRight, start + 1), text.yTop}, w.text, font, fg,
            DT_LEFT | DT_VCENTER, false);
    if (Pm().focus == w.handle) {
        TextMeasure m;
        LONG x0 = 0;
        LONG x1 = 0;
        CursorSpan(m, w, x0, x1);
        const LONG height = GpiLineHeight(ps, font);
        const LONG mid = (r.yBottom + r.yTop) / 2;
        const RECTL cursor = {start + x0, mid - height / 2, start + x1, mid + height / 2};
        GpiFillRect(ps, cursor, fg);
        const size_t at = std::min(e.cursor, w.text.size());
        if (e.overwrite && at < w.text.size()) {
            // The replaced character stays readable inside the block.
            GpiIntersectClip(ps, cursor);
            GpiText(ps, {start, text.yBottom, std::max(text.xRight, start + 1), text.yTop}, w.text, font, bg,
                    DT_LEFT | DT_VCENTER, false);
        }
    }
    GpiSetClip(ps, outer);
    return clip;
}

namespace {

std::unique_ptr<ControlState> NewEntryField() { return std::make_unique<EntryFieldState>(); }

}  // namespace

const ControlClass& EntryFieldControl()
{
    // One table shared by all entry fields, built on the first call: how to create the state, draw
    // in cells and draw in pixels.
    static const ControlClass control = {NewEntryField, EntryFieldCells, EntryFieldPixels};
    return control;
}

}  // namespace pm
