// Static controls: SS_TEXT with its DT_* alignment (and DT_WORDBREAK), SS_ICON showing a pointer.
#include <algorithm>
#include <cstdlib>

#include "platform/pm/static_control.h"

#include "platform/pm/gpi.h"

namespace pm {

namespace {

// Draws static text and icons twice over, on a grid of character cells and on a pixel presentation
// space. Window creation makes the control's state and then calls InitStatic, which turns the text
// into an icon handle that later paints read. Both paint routines fill the background, finish
// early for an icon, and otherwise split the text into lines and place the block by its DT_ flags.
// The table returned by StaticControl is how the window system reaches them.
constexpr ULONG STATIC_TYPE_MASK = 0x007F;
constexpr unsigned char RESOURCE_NUMBER_MARK = 0xFF;   // text = 0xFF, id low byte, id high byte
// As a width for WrapText this is 1048576 characters, so in practice only newlines split the text.
constexpr int NO_WRAP = 1 << 20;

// Reads a resource number from either form of text: the bytes FF 2C 01 give 0x012C = 300, and
// "#300" gives 300 too. Any other text gives 0.
ULONG IconId(const std::string& text)
{
    // The cast matters where char is signed: there the byte 0xFF would compare as -1 and not
    // match.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == RESOURCE_NUMBER_MARK) {
        ULONG id = static_cast<unsigned char>(text[1]);
        // The text comes from a C string, so a zero high byte ends it: id 5 arrives as two
        // characters, without the third.
        if (text.size() >= 3)
            id |= static_cast<ULONG>(static_cast<unsigned char>(text[2])) << 8;
        return id;
    }
    if (text.size() >= 2 && text[0] == '#')
        return static_cast<ULONG>(std::strtoul(text.c_str() + 1, nullptr, 10));
    return 0;
}

}  // namespace

// The state must exist already, because StaticOf dereferences it unchecked. The icon is taken from
// the text as it is at this moment.
void InitStatic(Window& w)
{
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON)
        StaticOf(w).icon = LoadPointerResource(IconId(w.text));
}

std::vector<std::string> WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    // With a width of zero the loop below would cut nothing off and never end.
    if (width <= 0)
        return lines;
    size_t start = 0;
    // The test includes the end of the text, so an empty text gives one empty line and "a\n" gives
    // "a" and an empty line.
    while (start <= text.size()) {
        const size_t newline = text.find('\n', start);
        std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        while (static_cast<int>(paragraph.size()) > width) {
            // The search starts at index `width` itself, so a word that exactly fills the line
            // stays on it: "hello world" at width 5 is cut at 5 into "hello" and "world".
            size_t cut = paragraph.rfind(' ', static_cast<size_t>(width));
            // Without a usable space the word is cut hard at the width, which also guarantees
            // progress.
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

void DrawStatic(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const int8_t bg = BackgroundOf(w, CLR_PALEGRAY);
    const int8_t fg = ForegroundOf(w, CLR_BLACK);
    FillCells(screen, clip, rect, bg);
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON) {
        if (!DrawPointer(screen, clip, StaticOf(w).icon, rect.col0, rect.row0, bg))
            DrawText(screen, clip, rect.col0, rect.row0, "[?]", fg, bg, CELL_PLAIN, false);
        return;
    }
    if ((w.style & STATIC_TYPE_MASK) != SS_TEXT)
        return;
    const int width = rect.col1 - rect.col0;
    std::vector<std::string> lines = (w.style & DT_WORDBREAK) != 0 ? WrapText(w.text, width) : WrapText(w.text, NO_WRAP);
    const int count = static_cast<int>(lines.size());
    int row = rect.row0;
    // For an odd count the middle line lands on the centre row: three lines around row 5 start at
    // row 4.
    if ((w.style & DT_VCENTER) != 0)
        row = CentreRowOf(w, rect) - (count - 1) / 2;
    else if ((w.style & DT_BOTTOM) != 0)
        row = rect.row1 - count;
    // A block taller than the control starts at its top, so the last lines are lost and not the
    // first.
    row = std::max(row, rect.row0);
    const uint8_t attribute = IsLargeFont(w) ? CELL_BOLD : CELL_PLAIN;
    for (const std::string& line : lines) {
        const int cells = TextCells(line, false);
        int col = rect.col0;
        if ((w.style & DT_CENTER) != 0)
            col = rect.col0 + std::max(0, (width - cells) / 2);
        else if ((w.style & DT_RIGHT) != 0)
            col = std::max(rect.col0, rect.col1 - cells);
        DrawText(screen, Intersect(clip, rect), col, row++, line, fg, bg, attribute, false);
    }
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
            // The first word of a line is taken whatever its width, so a word too wide for the
            // control stays whole, where WrapText would cut it.
            if (!line.empty() && GpiTextWidth(ps, longer, font, false) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void PaintStatic(PresentationSpace& ps, const Window& w, const RECTL& r)
{
    const int8_t bg = BackgroundOf(w, CLR_PALEGRAY);
    const int8_t fg = ForegroundOf(w, CLR_BLACK);
    GpiFillRect(ps, r, bg);
    if ((w.style & STATIC_TYPE_MASK) == SS_ICON) {
        if (const PointerImage* picture = PointerPicture(StaticOf(w).icon))
            GpiPointer(ps, *picture, r.xLeft, r.yTop);
        else
            GpiText(ps, r, "[?]", FontOf(w), fg, DT_LEFT | DT_TOP, false);
        return;
    }
    if ((w.style & STATIC_TYPE_MASK) != SS_TEXT)
        return;
    // Such a static has the SS_TEXT type, so this must come before the text is laid out; the
    // picture replaces the text.
    if (PaintMessageBoxIcon(ps, w, r))
        return;
    const GpiFont font = FontOf(w);
    const std::vector<std::string> lines =
        (w.style & DT_WORDBREAK) != 0 ? WrapPixels(ps, w.text, font, r.xRight - r.xLeft) : WrapText(w.text, NO_WRAP);
    const LONG lineCy = GpiLineHeight(ps, font);
    const LONG blockCy = lineCy * static_cast<LONG>(lines.size());
    LONG top = r.yTop;
    // Pixel rows grow upwards. With yBottom 0, yTop 100 and two lines of 16 the block starts at
    // (100 + 0 + 32) / 2 = 66 and ends at 34, leaving 34 on each side.
    if ((w.style & DT_VCENTER) != 0)
        top = (r.yTop + r.yBottom + blockCy) / 2;
    else if ((w.style & DT_BOTTOM) != 0)
        top = r.yBottom + blockCy;
    top = std::min(top, r.yTop);
    // Only the horizontal flags go on, since each line's box already holds its vertical place.
    const ULONG horizontal = w.style & (DT_CENTER | DT_RIGHT);
    for (const std::string& line : lines) {
        GpiText(ps, {r.xLeft, top - lineCy, r.xRight, top}, line, font, fg, horizontal | DT_TOP, false);
        top -= lineCy;
    }
}

MRESULT EXPENTRY StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

std::unique_ptr<ControlState> NewStatic() { return std::make_unique<StaticState>(); }

CellRect StaticCells(CellBuffer& screen, Window& w, const CellRect& rect, const CellRect& clip)
{
    DrawStatic(screen, w, rect, clip);
    return clip;
}

RECTL StaticPixels(PresentationSpace& ps, const Window& w, const RECTL& rect, const RECTL& clip)
{
    PaintStatic(ps, w, rect);
    return clip;
}

}  // namespace

const ControlClass& StaticControl()
{
    // Static storage keeps the address valid for the window classes that point to it.
    static const ControlClass control = {NewStatic, StaticCells, StaticPixels};
    return control;
}

}  // namespace pm
