// Pointer ID_MAIN, shown by the About dialog: a diskette with an arrow going into it. It is
// drawn below as a pixel map and turned into an OS/2 colour pointer file at compile time:
// two bitmap file headers (the mask with a 2-entry palette, the colour image with a 16-entry
// palette), the mask bits (XOR half first, then AND half, rows bottom-up) and the 4-bit image.
#include <array>

#include "resources/resources.h"

namespace {

constexpr int SIDE = 32;
constexpr int HOT_SPOT = 16;

// One character per pixel, top row first. '.' is transparent; every other letter is a colour.
constexpr const char* PICTURE[SIDE] = {
    "............KYYYYYYK............",
    "............KYYYYYYK............",
    "............KYYYYYYK............",
    "............KYYYYYYK............",
    "............KYYYYYYK............",
    "............KYYYYYYK............",
    ".......KYYYYYYYYYYYYYYYYK.......",
    "........KYYYYYYYYYYYYYYK........",
    ".........KYYYYYYYYYYYYK.........",
    "..........KYYYYYYYYYYK..........",
    "...........KYYYYYYYYK...........",
    "............KYYYYYYK............",
    "..KKKKKKKKLLLLLLLLLLLLKKKKK.....",
    "..KbbbbbbKLLLLLLLDDDLLKbbbbbKK..",
    "..KbbbbbbKLLLLLLLDDDLLKbbbbbbK..",
    "..KbbbbbbKLLLLLLLDDDLLKbbbbbbK..",
    "..KbbbbbbKLLLLLLLLLLLLKbbbbbbK..",
    "..KbbbbbbKKKKKKKKKKKKKKbbbbbbK..",
    "..KbbbbbbbbbbbbbbbbbbbbbbbbbbK..",
    "..KbbbbbbbbbbbbbbbbbbbbbbbbbbK..",
    "..KbbKKKKKKKKKKKKKKKKKKKKKKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWDDDDDDDDDDDDDDDDWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWDDDDDDDDDDDDDDDDWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWDDDDDDDDDDDWWWWWWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KbbKWWWWWWWWWWWWWWWWWWWWKbbK..",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
};

// The 16-colour palette as blue, green, red; the letters of the picture name its entries.
struct PaletteColour {
    char letter;
    unsigned char blue, green, red;
};
constexpr PaletteColour PALETTE[16] = {
    {'K', 0x00, 0x00, 0x00}, {'b', 0x80, 0x00, 0x00}, {'g', 0x00, 0x80, 0x00}, {'c', 0x80, 0x80, 0x00},
    {'r', 0x00, 0x00, 0x80}, {'m', 0x80, 0x00, 0x80}, {'n', 0x00, 0x80, 0x80}, {'L', 0xC0, 0xC0, 0xC0},
    {'D', 0x80, 0x80, 0x80}, {'B', 0xFF, 0x00, 0x00}, {'G', 0x00, 0xFF, 0x00}, {'C', 0xFF, 0xFF, 0x00},
    {'R', 0x00, 0x00, 0xFF}, {'M', 0xFF, 0x00, 0xFF}, {'Y', 0x00, 0xFF, 0xFF}, {'W', 0xFF, 0xFF, 0xFF},
};
constexpr char TRANSPARENT = '.';

// Layout of the file.
constexpr int FILE_HEADER_SIZE = 14;   // type, size, hot spot, offset of the bits
constexpr int INFO_HEADER_SIZE = 12;   // header size, width, height, planes, bits per pixel
constexpr int RGB_SIZE = 3;
constexpr int MASK_HEADERS = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 2 * RGB_SIZE;
constexpr int COLOUR_HEADERS = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 16 * RGB_SIZE;
constexpr int MASK_ROW = SIDE / 8;
constexpr int MASK_BITS = MASK_ROW * SIDE * 2;
constexpr int COLOUR_ROW = SIDE / 2;
constexpr int COLOUR_BITS = COLOUR_ROW * SIDE;
constexpr int MASK_OFFSET = MASK_HEADERS + COLOUR_HEADERS;
constexpr int COLOUR_OFFSET = MASK_OFFSET + MASK_BITS;
constexpr int FILE_SIZE = COLOUR_OFFSET + COLOUR_BITS;
static_assert(FILE_SIZE == POINTER_FILE_SIZE, "a 32 x 32 colour pointer file is 874 bytes");

using PointerFile = std::array<unsigned char, FILE_SIZE>;

constexpr int PaletteIndex(char letter)
{
    for (int i = 0; i < 16; i++) {
        if (PALETTE[i].letter == letter)
            return i;
    }
    return -1;
}

// Every row is 32 pixels wide and every pixel transparent or a colour of the palette.
constexpr bool PictureIsValid()
{
    for (const char* line : PICTURE) {
        int x = 0;
        for (; line[x] != '\0'; x++) {
            if (line[x] != TRANSPARENT && PaletteIndex(line[x]) < 0)
                return false;
        }
        if (x != SIDE)
            return false;
    }
    return true;
}
static_assert(PictureIsValid(), "the pointer's picture is 32 x 32 pixels of known colours");

constexpr void Put16(PointerFile& f, int at, int value)
{
    f[at] = static_cast<unsigned char>(value & 0xFF);
    f[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

constexpr void Put32(PointerFile& f, int at, int value)
{
    Put16(f, at, value & 0xFFFF);
    Put16(f, at + 2, (value >> 16) & 0xFFFF);
}

// One bitmap file header with its info header; returns where its palette begins.
constexpr int PutHeaders(PointerFile& f, int at, int bitsOffset, int height, int bitsPerPixel)
{
    f[at] = 'C';
    f[at + 1] = 'P';
    Put32(f, at + 2, FILE_HEADER_SIZE + INFO_HEADER_SIZE);
    Put16(f, at + 6, HOT_SPOT);
    Put16(f, at + 8, HOT_SPOT);
    Put32(f, at + 10, bitsOffset);
    Put32(f, at + 14, INFO_HEADER_SIZE);
    Put16(f, at + 18, SIDE);
    Put16(f, at + 20, height);
    Put16(f, at + 22, 1);
    Put16(f, at + 24, bitsPerPixel);
    return at + FILE_HEADER_SIZE + INFO_HEADER_SIZE;
}

constexpr PointerFile BuildPointerFile()
{
    PointerFile f{};
    // Mask palette: black, white.
    int palette = PutHeaders(f, 0, MASK_OFFSET, 2 * SIDE, 1);
    for (int i = 0; i < RGB_SIZE; i++)
        f[palette + RGB_SIZE + i] = 0xFF;
    palette = PutHeaders(f, MASK_HEADERS, COLOUR_OFFSET, SIDE, 4);
    for (int i = 0; i < 16; i++) {
        f[palette + i * RGB_SIZE] = PALETTE[i].blue;
        f[palette + i * RGB_SIZE + 1] = PALETTE[i].green;
        f[palette + i * RGB_SIZE + 2] = PALETTE[i].red;
    }
    // Rows are stored bottom-up. The XOR half stays 0: no pixel inverts the screen. The AND half
    // keeps the screen where the picture is transparent.
    for (int row = 0; row < SIDE; row++) {
        const char* line = PICTURE[SIDE - 1 - row];
        for (int x = 0; x < SIDE; x++) {
            const int andByte = MASK_OFFSET + (SIDE + row) * MASK_ROW + x / 8;
            if (line[x] == TRANSPARENT)
                f[andByte] = static_cast<unsigned char>(f[andByte] | (0x80 >> (x % 8)));
            const int colourByte = COLOUR_OFFSET + row * COLOUR_ROW + x / 2;
            const int index = line[x] == TRANSPARENT ? 0 : PaletteIndex(line[x]);
            f[colourByte] = static_cast<unsigned char>(f[colourByte] | (x % 2 == 0 ? index << 4 : index));
        }
    }
    return f;
}

constexpr PointerFile POINTER_FILE = BuildPointerFile();

}  // namespace

const unsigned char* const MAIN_POINTER = POINTER_FILE.data();
