/*
 * Draws into and reads back a flat array of character cells, stored row by row. ResizeCells sets
 * the size of the array; FillCells cuts its area down to the clip and hands each cell to PutCell,
 * which drops positions outside the clip or the screen. On the way out CellLines turns the rows
 * into text through AppendUtf8. CellCharFromCp850 turns code page 850 bytes into code points such
 * as cells hold.
 */
#include "platform/display/cell_buffer.h"

#include <algorithm>
#include <array>

#include "platform/codepage/cp850.h"

// Drops the earlier content even when the size stays the same. Negative sizes become 0, and the
// cursor is hidden but keeps its old position.
void ResizeCells(CellBuffer& screen, int cols, int rows)
{
    screen.cols = std::max(cols, 0);
    screen.rows = std::max(rows, 0);
    screen.cells.assign(static_cast<size_t>(screen.cols) * static_cast<size_t>(screen.rows), Cell{});
    screen.cursorVisible = false;
}

// Rectangles that do not overlap give one whose end is not past its start, which IsEmpty reports
// and a loop over it skips.
CellRect Intersect(const CellRect& a, const CellRect& b)
{
    return {std::max(a.col0, b.col0), std::max(a.row0, b.row0), std::min(a.col1, b.col1), std::min(a.row1, b.row1)};
}

bool IsEmpty(const CellRect& r) { return r.col1 <= r.col0 || r.row1 <= r.row0; }

void PutCell(CellBuffer& screen, const CellRect& clip, int col, int row, char32_t ch, int8_t fg, int8_t bg,
             uint8_t attribute)
{
    if (col < clip.col0 || col >= clip.col1 || row < clip.row0 || row >= clip.row1)
        return;
    // The clip may reach past the screen, so this test keeps the index below inside `cells`.
    if (col < 0 || col >= screen.cols || row < 0 || row >= screen.rows)
        return;
    Cell& cell = screen.cells[static_cast<size_t>(row) * static_cast<size_t>(screen.cols) + static_cast<size_t>(col)];
    cell = {ch, fg, bg, attribute};
}

void FillCells(CellBuffer& screen, const CellRect& clip, const CellRect& area, int8_t bg)
{
    const CellRect r = Intersect(clip, area);
    for (int row = r.row0; row < r.row1; row++)
        for (int col = r.col0; col < r.col1; col++)
            PutCell(screen, r, col, row, U' ', bg, bg);
}

namespace {

char32_t DecodeUtf8(const std::string& s)
{
    if (s.empty())
        return U'?';
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80)
        return b(0);
    // For example C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (s.size() >= 2 && (b(0) & 0xE0) == 0xC0)
        return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    if (s.size() >= 3 && (b(0) & 0xF0) == 0xE0)
        return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    return U'?';
}

}  // namespace

char32_t CellCharFromCp850(unsigned char c)
{
    // Built once, on the first call; codes below 0x20 become blanks without being decoded.
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (int i = 0; i < 256; i++)
            t[i] = i < 0x20 ? U' ' : DecodeUtf8(Utf8FromCp850(std::string(1, static_cast<char>(i))));
        return t;
    }();
    return table[c];
}

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        // For example U+2500 becomes E2 94 80.
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::vector<std::string> CellLines(const CellBuffer& screen)
{
    std::vector<std::string> lines;
    for (int row = 0; row < screen.rows; row++) {
        int last = screen.cols - 1;
        const Cell* first = &screen.cells[static_cast<size_t>(row) * static_cast<size_t>(screen.cols)];
        // Only the character counts here, so trailing blanks with a background colour are trimmed
        // too.
        while (last >= 0 && first[last].ch == U' ')
            last--;
        std::string line;
        for (int col = 0; col <= last; col++)
            AppendUtf8(line, first[col].ch);
        lines.push_back(line);
    }
    return lines;
}
