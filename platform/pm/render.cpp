// Drawing the window tree on the character-cell device: pixels to cells (8 x 16 pixels a cell,
// row 0 at the top), each window by its class's paint code (in the class's own file), text and
// boxes for them, the open menu on top, and the wait pointer as a busy mark.
#include <algorithm>

#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Division that rounds down for negative values too, where C++ rounds toward zero. Windows can lie
// partly off the desktop: -1 / 8 must be cell -1, not cell 0.
LONG FloorDiv(LONG a, LONG d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

// Each window paints itself through its class, and says where its children may draw.
void DrawTree(CellBuffer& screen, HWND hwnd, const CellRect& parentClip)
{
    Window* w = Find(hwnd);
    // A hidden window hides its whole subtree.
    if (w == nullptr || (w->style & WS_VISIBLE) == 0)
        return;
    const CellRect rect = CellsOfWindow(*w);
    const CellRect clip = Intersect(parentClip, rect);
    if (IsEmpty(clip))
        return;
    const CellRect childClip = w->control != nullptr ? w->control->paintCells(screen, *w, rect, clip) : clip;
    // A copy, so the loop stays valid if the list changes while the children paint. Later children
    // draw over earlier ones.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        DrawTree(screen, child, childClip);
}

// Finds the innermost visible window at a cell. The desktop is not tested against the position, so
// it is the answer wherever no child matches.
HWND DeepestAt(HWND hwnd, int col, int row)
{
    Window* w = Find(hwnd);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0)
        return 0;
    if (w->kind != WindowKind::Desktop) {
        const CellRect r = CellsOfWindow(*w);
        if (col < r.col0 || col >= r.col1 || row < r.row0 || row >= r.row1)
            return 0;
    }
    // Backwards, against the drawing order, so that the window drawn on top is found first.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (HWND inner = DeepestAt(*it, col, row))
            return inner;
    return hwnd;
}

}  // namespace

// PM's y counts up from the bottom and rows count down from the top, so y1 gives the first row.
// Each edge is rounded to the nearest cell boundary on its own, which lets windows sharing an edge
// meet without a gap. On a desktop 400 high, y from 0 to 16 becomes row 24, with row1 = 25.
CellRect CellsOfDesktopRect(LONG x0, LONG y0, LONG x1, LONG y1)
{
    const LONG height = Find(HWND_DESKTOP)->cy;
    CellRect r;
    r.col0 = FloorDiv(x0 + OS2EMU_CELL_CX / 2, OS2EMU_CELL_CX);
    r.col1 = FloorDiv(x1 + OS2EMU_CELL_CX / 2, OS2EMU_CELL_CX);
    r.row0 = FloorDiv(height - y1 + OS2EMU_CELL_CY / 2, OS2EMU_CELL_CY);
    r.row1 = FloorDiv(height - y0 + OS2EMU_CELL_CY / 2, OS2EMU_CELL_CY);
    // Whatever has a size keeps at least one cell.
    if (x1 > x0 && r.col1 <= r.col0)
        r.col1 = r.col0 + 1;
    if (y1 > y0 && r.row1 <= r.row0)
        r.row1 = r.row0 + 1;
    return r;
}

CellRect CellsOfWindow(const Window& w)
{
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(w, x, y);
    return CellsOfDesktopRect(x, y, x + w.cx, y + w.cy);
}

// The row holding the window's middle pixel, kept inside rect. The inner max gives clamp a valid
// range even when rect is empty; the result is then row0.
int CentreRowOf(const Window& w, const CellRect& rect)
{
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(w, x, y);
    const LONG middle = y + w.cy / 2;
    const int row = FloorDiv(Find(HWND_DESKTOP)->cy - middle, OS2EMU_CELL_CY);
    return std::clamp(row, rect.row0, std::max(rect.row0, rect.row1 - 1));
}

// Gives the middle of the cell: column 2 is x = 20, and row 0 on a desktop 400 high is y = 392.
void PixelOfCell(int col, int row, LONG& x, LONG& y)
{
    x = col * OS2EMU_CELL_CX + OS2EMU_CELL_CX / 2;
    y = Find(HWND_DESKTOP)->cy - (row * OS2EMU_CELL_CY + OS2EMU_CELL_CY / 2);
}

HWND WindowAtCell(int col, int row) { return DeepestAt(HWND_DESKTOP, col, row); }

// Must follow the same tilde rules as DrawText, or measured and drawn widths differ. With
// mnemonics "~File" takes 4 cells and "a~~b" 3; a tilde at the very end counts as a character.
int TextCells(const std::string& cp850, bool mnemonics)
{
    int n = 0;
    for (size_t i = 0; i < cp850.size(); i++) {
        if (mnemonics && cp850[i] == '~' && i + 1 < cp850.size() && cp850[i + 1] != '~')
            continue;
        if (mnemonics && cp850[i] == '~' && i + 1 < cp850.size())
            i++;
        n++;
    }
    return n;
}

int DrawText(CellBuffer& screen, const CellRect& clip, int col, int row, const std::string& cp850, int8_t fg,
             int8_t bg, uint8_t attribute, bool mnemonics)
{
    const int start = col;
    bool underline = false;
    for (size_t i = 0; i < cp850.size(); i++) {
        unsigned char c = static_cast<unsigned char>(cp850[i]);
        if (mnemonics && c == '~' && i + 1 < cp850.size()) {
            if (cp850[i + 1] != '~') {
                // The mark takes no cell; it underlines just the next character drawn.
                underline = true;
                continue;
            }
            i++;   // "~~" is a tilde
        }
        const uint8_t attr = static_cast<uint8_t>(attribute | (underline ? CELL_UNDERLINE : CELL_PLAIN));
        PutCell(screen, clip, col++, row, CellCharFromCp850(c), fg, bg, attr);
        underline = false;
    }
    // The width advanced, including characters that fell outside the clip.
    return col - start;
}

void DrawBox(CellBuffer& screen, const CellRect& clip, const CellRect& box, int8_t fg, int8_t bg)
{
    const int right = box.col1 - 1;
    const int bottom = box.row1 - 1;
    // A box less than two cells wide or high has no separate corners, so nothing is drawn.
    if (right <= box.col0 || bottom <= box.row0)
        return;
    for (int col = box.col0 + 1; col < right; col++) {
        PutCell(screen, clip, col, box.row0, U'─', fg, bg);
        PutCell(screen, clip, col, bottom, U'─', fg, bg);
    }
    for (int row = box.row0 + 1; row < bottom; row++) {
        PutCell(screen, clip, box.col0, row, U'│', fg, bg);
        PutCell(screen, clip, right, row, U'│', fg, bg);
    }
    PutCell(screen, clip, box.col0, box.row0, U'┌', fg, bg);
    PutCell(screen, clip, right, box.row0, U'┐', fg, bg);
    PutCell(screen, clip, box.col0, bottom, U'└', fg, bg);
    PutCell(screen, clip, right, bottom, U'┘', fg, bg);
}

void RenderScreen(CellBuffer& screen)
{
    // Must come first: the cell buffer and the clip below take their size from the desktop window.
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    ResizeCells(screen, desktop.cx / OS2EMU_CELL_CX, desktop.cy / OS2EMU_CELL_CY);
    const CellRect all = {0, 0, screen.cols, screen.rows};
    const std::vector<HWND> frames = desktop.children;
    for (HWND frame : frames)
        DrawTree(screen, frame, all);
    DrawMenuPopup(screen);
    // The busy mark is drawn only while no window is active.
    if (Pm().active == 0 && IsWaitPointer(WinQueryPointer(HWND_DESKTOP))) {
        // sizeof counts the terminating zero, so one is taken off to end the text exactly at the
        // right edge.
        const int mark = static_cast<int>(sizeof BUSY_MARK) - 1;
        DrawText(screen, all, screen.cols - mark, 0, BUSY_MARK, CLR_YELLOW, CLR_BLACK, CELL_PLAIN, false);
    }
}

}  // namespace pm
