// The screen as character cells: what the window system draws and what a display shows. The
// terminal backend puts the cells on the terminal; the headless one prints them as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colours are PM colour indexes (CLR_WHITE .. CLR_PALEGRAY); this one is the terminal's own.
constexpr int8_t CELL_DEFAULT_COLOUR = -3;

enum CellAttribute : uint8_t {
    CELL_PLAIN = 0,
    CELL_UNDERLINE = 1,   // a mnemonic
    CELL_BOLD = 2,        // a large font
};

struct Cell {
    char32_t ch = U' ';
    int8_t fg = CELL_DEFAULT_COLOUR;
    int8_t bg = CELL_DEFAULT_COLOUR;
    uint8_t attribute = CELL_PLAIN;
};

// A rectangle of cells, columns [col0, col1) and rows [row0, row1), row 0 at the top.
struct CellRect {
    int col0 = 0;
    int row0 = 0;
    int col1 = 0;
    int row1 = 0;
};

struct CellBuffer {
    int cols = 0;
    int rows = 0;
    std::vector<Cell> cells;
    bool cursorVisible = false;
    bool cursorBlock = false;   // overwrite mode's block; otherwise the thin insert cursor
    int cursorCol = 0;
    int cursorRow = 0;
};

void ResizeCells(CellBuffer& screen, int cols, int rows);
CellRect Intersect(const CellRect& a, const CellRect& b);
bool IsEmpty(const CellRect& r);
// Writes one cell when it lies inside `clip` and the screen.
void PutCell(CellBuffer& screen, const CellRect& clip, int col, int row, char32_t ch, int8_t fg, int8_t bg,
             uint8_t attribute = CELL_PLAIN);
void FillCells(CellBuffer& screen, const CellRect& clip, const CellRect& area, int8_t bg);
// The code point of a code page 850 character.
char32_t CellCharFromCp850(unsigned char c);
// Each row as UTF-8, trailing blanks trimmed.
std::vector<std::string> CellLines(const CellBuffer& screen);
void AppendUtf8(std::string& out, char32_t ch);
