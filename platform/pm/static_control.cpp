// Static controls: SS_TEXT with its DT_* alignment (and DT_WORDBREAK), SS_ICON showing a pointer.
#include <algorithm>
#include <cstdlib>

#include "platform/pm/static_control.h"

#include "platform/pm/gpi.h"

namespace pm {

namespace {

// Paints static controls on cells and on pixels, as text or as a pointer's picture. InitStatic
// resolves an icon's id from the window text and keeps the handle in StaticState, where both paint
// functions read it. Text is split into lines, by WrapText in cells or WrapPixels in measured
// pixels, and AlignedStart places the block. The two paint functions follow the same steps, so a
// change to one device's look usually needs its counterpart in the other.
constexpr ULONG STATIC_TYPE_MASK = 0x007F;
constexpr unsigned char RESOURCE_NUMBER_MARK = 0xFF;   // text = 0xFF, id low byte, id high byte
// Far wider than a window's text is expected to be, so WrapText given this width breaks just at
// newlines.
constexpr int NO_WRAP = 1 << 20;

// Where a block `extent` long starts in [start, end) by the style's alignment: at the start, in
// the middle (`middle` set), or at the end (`last` set); never before the start.
LONG AlignedStart(ULONG style, ULONG middle, ULONG last, LONG start, LONG end, LONG extent)
{
    // The middle bit wins when both are set, and passing 0 for a bit switches that case off. In
    // [10, 30) an extent of 6 starts at 17 in the middle or 24 at the end; an extent of 26 starts
    // at 10 either way.
    if ((style & middle) != 0)
        return start + std::max<LONG>(0, (end - start - extent) / 2);
    if ((style & last) != 0)
        return std::max(start, end - extent);
    return start;
}

// Reads an id from either text form: the bytes FF 2C 01 give 0x012C, which is 300, and so does
// "#300". A two-byte marked text gives just the low byte, and other text gives 0.
ULONG IconId(const std::string& text)
{
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == RESOURCE_NUMBER_MARK) {
        ULONG id = static_cast<unsigned char>(text[1]);
        if (text.size() >= 3)
            id |= static_cast<ULONG>(static_cast<unsigned char>(text[2])) << 8;
        return id;
    }
    if (text.size() >= 2 && text[0] == '#')
        return static_cast<ULONG>(std::strtoul(text.c_str() + 1, nullptr, 10));
    return 0;
}

}  // namespace

// StaticOf dereferences the state unchecked, so an SS_ICON window must already hold the
// StaticState that NewStatic makes.
void InitStatic(Window& w)
{
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON)
        StaticOf(w).icon = LoadPointerResource(IconId(w.text));
}

std::vector<std::string> WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    if (width <= 0)
        return lines;
    size_t start = 0;
    // The test includes the end of the text, so empty text gives one empty line and a final
    // newline adds an empty line after it.
    while (start <= text.size()) {
        const size_t newline = text.find('\n', start);
        std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        while (static_cast<int>(paragraph.size()) > width) {
            // The search may hit the space just past a full line: at width 5, "hello world" cuts
            // at 5 into "hello" and "world".
            size_t cut = paragraph.rfind(' ', static_cast<size_t>(width));
            // A word longer than the width is chopped, "abcdefgh" at 5 becoming "abcde" and "fgh".
            // A leading space is not used as a break, as it would yield an empty line.
            if (cut == std::string::npos || cut == 0)
                cut = static_cast<size_t>(width);
            lines.push_back(paragraph.substr(0, cut));
            paragraph = paragraph.substr(cut);
            if (!paragraph.empty() && paragraph[0] == ' ')
                paragraph.erase(0, 1);
        }
        lines.push_back(paragraph);
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    return lines;
}

CellRect StaticCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const int8_t bg = BackgroundOf(w, CLR_PALEGRAY);
    const int8_t fg = ForegroundOf(w, CLR_BLACK);
    FillCells(screen, clip, rect, bg);
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON) {
        if (!DrawPointer(screen, clip, StaticOf(w).icon, rect.col0, rect.row0, bg))
            DrawText(screen, clip, rect.col0, rect.row0, "[?]", fg, bg, CELL_PLAIN, false);
        return clip;
    }
    if ((w.style & STATIC_TYPE_MASK) != SS_TEXT)
        return clip;
    const int width = rect.col1 - rect.col0;
    std::vector<std::string> lines = (w.style & DT_WORDBREAK) != 0 ? WrapText(w.text, width) : WrapText(w.text, NO_WRAP);
    const int count = static_cast<int>(lines.size());
    // Centred lines stand on the row of the window's middle pixel row, as one line of its
    // neighbours does.
    int row = static_cast<int>(AlignedStart(w.style, 0, DT_BOTTOM, rect.row0, rect.row1, count));
    // Replaces the row worked out above. Three lines around centre row 5 start at row 4; a block
    // too tall starts at the top row.
    if ((w.style & DT_VCENTER) != 0)
        row = std::max(rect.row0, CentreRowOf(w, rect) - (count - 1) / 2);
    const uint8_t attribute = IsLargeFont(w) ? CELL_BOLD : CELL_PLAIN;
    for (const std::string& line : lines) {
        const int col =
            static_cast<int>(AlignedStart(w.style, DT_CENTER, DT_RIGHT, rect.col0, rect.col1, TextCells(line, false)));
        // Clipping to the window's own cells keeps surplus lines and overlong text from spilling
        // over its neighbours.
        DrawText(screen, Intersect(clip, rect), col, row++, line, fg, bg, attribute, false);
    }
    return clip;
}

namespace {

// Lines that fit `width` pixels, broken between words where it can be.
std::vector<std::string> WrapPixels(PresentationSpace& ps, const std::string& text, const GpiFont& font, LONG width)
{
    std::vector<std::string> lines;
    for (const std::string& paragraph : WrapText(text, NO_WRAP)) {
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t end = paragraph.find(' ', at);
            if (end == std::string::npos)
                end = paragraph.size();
            const std::string word = paragraph.substr(at, end - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            // The test needs a non-empty line, so a word wider than the window stays whole on a
            // line of its own instead of being chopped as in WrapText.
            if (!line.empty() && GpiTextWidth(ps, longer, font, false) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            // Steps past the space; after the last word this exceeds the size and ends the loop.
            at = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

RECTL StaticPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    const int8_t bg = BackgroundOf(w, CLR_PALEGRAY);
    const int8_t fg = ForegroundOf(w, CLR_BLACK);
    GpiFillRect(ps, r, bg);
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON) {
        if (const PointerImage* picture = PointerPicture(StaticOf(w).icon))
            GpiPointer(ps, *picture, r.xLeft, r.yTop);
        else
            GpiText(ps, r, "[?]", FontOf(w), fg, DT_LEFT | DT_TOP, false);
        return clip;
    }
    if ((w.style & STATIC_TYPE_MASK) != SS_TEXT)
        return clip;
    const GpiFont font = FontOf(w);
    const std::vector<std::string> lines =
        (w.style & DT_WORDBREAK) != 0 ? WrapPixels(ps, w.text, font, r.xRight - r.xLeft) : WrapText(w.text, NO_WRAP);
    const LONG lineCy = GpiLineHeight(ps, font);
    const LONG blockCy = lineCy * static_cast<LONG>(lines.size());
    // Measured down from the top, as the cells' rows are.
    LONG top = r.yTop - AlignedStart(w.style, DT_VCENTER, DT_BOTTOM, 0, r.yTop - r.yBottom, blockCy);
    // Just the horizontal bits go to GpiText, since `top` already holds the vertical placement. In
    // a window 40 high, a centred block of 16 begins 12 below the top edge.
    const ULONG horizontal = w.style & (DT_CENTER | DT_RIGHT);
    for (const std::string& line : lines) {
        GpiText(ps, {r.xLeft, top - lineCy, r.xRight, top}, line, font, fg, horizontal | DT_TOP, false);
        top -= lineCy;
    }
    return clip;
}

// Adds no behaviour of its own; the message box's icon class uses it too.
MRESULT EXPENTRY StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

std::unique_ptr<ControlState> NewStatic() { return std::make_unique<StaticState>(); }

}  // namespace

const ControlClass& StaticControl()
{
    static const ControlClass control = {NewStatic, StaticCells, StaticPixels};
    return control;
}

}  // namespace pm
