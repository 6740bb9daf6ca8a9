/*
 * Turns the bytes of a colour pointer file into a PointerImage of PM colour indexes.
 * ParsePointerFile reads the mask's header, then the colour header that starts where the mask's
 * palette ends, and checks that the two fit together. It then maps the 16 palette colours to PM
 * indexes and merges mask and colour bits into one picture, top row first. Bytes are read through
 * one Reader, whose ok flag stays false after the first read past the end, so a group of reads can
 * share one check.
 */
#include "platform/pm/pointer_file.h"

#include <climits>

namespace {

// The file header: type "CP" (2 bytes), its size (4), hot spot x and y (2 + 2), offset of the
// bits (4); then the info header: its size (4), width and height, planes, bit count, in 16-bit
// fields in the old form and 32-bit width and height in the new one.
constexpr size_t FILE_HEADER_SIZE = 14;
// These three offsets count from the "CP" bytes; the OLD_ and NEW_ offsets below count from the
// start of the info header, 14 bytes later.
constexpr size_t HOT_X_AT = 6;
constexpr size_t HOT_Y_AT = 8;
constexpr size_t BITS_OFFSET_AT = 10;
constexpr size_t OLD_CX_AT = 4;
constexpr size_t OLD_CY_AT = 6;
constexpr size_t OLD_BIT_COUNT_AT = 10;
constexpr size_t NEW_CX_AT = 4;
constexpr size_t NEW_CY_AT = 8;
constexpr size_t NEW_BIT_COUNT_AT = 14;
constexpr size_t OLD_PALETTE_ENTRY = 3;   // blue, green, red
constexpr size_t NEW_PALETTE_ENTRY = 4;   // blue, green, red, unused
constexpr uint32_t OLD_INFO_HEADER_SIZE = 12;
// The smallest new header that still holds the bit count, which occupies bytes 14 and 15.
constexpr uint32_t MIN_NEW_INFO_HEADER_SIZE = 16;
constexpr uint32_t MAX_INFO_HEADER_SIZE = 64;
// Limits what a file can make the parser allocate: at most 256 * 256 pixels.
constexpr int MAX_POINTER_SIDE = 256;
constexpr int MASK_BITS = 1;
constexpr int COLOUR_BITS = 4;

struct Reader {
    const uint8_t* data;
    size_t size;
    bool ok = true;

    // Reads a number stored low byte first, so the loop starts at the highest byte: 20 01 gives
    // 0x0120. Past the end it returns 0 and clears ok, and since 0 can also be real data, callers
    // must look at ok.
    uint32_t Get(size_t at, int bytes)
    {
        if (at + static_cast<size_t>(bytes) > size) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; i--)
            v = (v << 8) | data[at + static_cast<size_t>(i)];
        return v;
    }
};

struct BitmapHeader {
    int hotX = 0;
    int hotY = 0;
    size_t bits = 0;      // offset of the bits from the start of the file
    int cx = 0;
    int cy = 0;
    int bitCount = 0;
    size_t palette = 0;   // offset of the palette
    size_t entrySize = OLD_PALETTE_ENTRY;
    size_t end = 0;       // where the next header starts
};

bool ReadHeader(Reader& in, size_t at, BitmapHeader& h, std::string& error)
{
    // A failed read gives 0, which matches neither letter, so a truncated file also lands here and
    // ok selects the message.
    if (in.Get(at, 1) != 'C' || in.Get(at + 1, 1) != 'P') {
        error = in.ok ? "no colour pointer header (CP)" : "the file ends inside a header";
        return false;
    }
    h.hotX = static_cast<int>(in.Get(at + HOT_X_AT, 2));
    h.hotY = static_cast<int>(in.Get(at + HOT_Y_AT, 2));
    h.bits = in.Get(at + BITS_OFFSET_AT, 4);
    const size_t info = at + FILE_HEADER_SIZE;
    const uint32_t infoSize = in.Get(info, 4);
    // The header's own size tells the two forms apart: 12 is the old one, 16 to 64 the new one.
    if (infoSize == OLD_INFO_HEADER_SIZE) {
        h.cx = static_cast<int>(in.Get(info + OLD_CX_AT, 2));
        h.cy = static_cast<int>(in.Get(info + OLD_CY_AT, 2));
        h.bitCount = static_cast<int>(in.Get(info + OLD_BIT_COUNT_AT, 2));
        h.entrySize = OLD_PALETTE_ENTRY;
    } else if (infoSize >= MIN_NEW_INFO_HEADER_SIZE && infoSize <= MAX_INFO_HEADER_SIZE) {
        // Dropping the top bit keeps the int from being negative. A stored 0xFFFFFFE0 becomes
        // 0x7FFFFFE0, which the size checks in ParsePointerFile then refuse.
        h.cx = static_cast<int>(in.Get(info + NEW_CX_AT, 4) & INT_MAX);
        h.cy = static_cast<int>(in.Get(info + NEW_CY_AT, 4) & INT_MAX);
        h.bitCount = static_cast<int>(in.Get(info + NEW_BIT_COUNT_AT, 2));
        h.entrySize = NEW_PALETTE_ENTRY;
    } else {
        error = in.ok ? "unknown bitmap header size " + std::to_string(infoSize) : "the file ends inside a header";
        return false;
    }
    if (!in.ok) {
        error = "the file ends inside a header";
        return false;
    }
    // This must come before the palette size is computed, since the bit count is used as a shift
    // there. Only 2 or 16 entries remain possible.
    if (h.bitCount != MASK_BITS && h.bitCount != COLOUR_BITS) {
        error = "unsupported bit count " + std::to_string(h.bitCount);
        return false;
    }
    h.palette = info + infoSize;
    // With old headers the mask's palette starts at 14 + 12 = 26 and ends at 26 + 2 * 3 = 32,
    // where the colour header begins. That one's palette then runs from 58 to 106.
    h.end = h.palette + (size_t{1} << h.bitCount) * h.entrySize;
    if (h.end > in.size) {
        error = "the file ends inside a palette";
        return false;
    }
    return true;
}

// Rows are padded to whole 32-bit words.
size_t RowBytes(int cx, int bits) { return (static_cast<size_t>(cx) * static_cast<size_t>(bits) + 31) / 32 * 4; }

// The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of the second byte.
int Bit(Reader& in, size_t row, int x) { return (in.Get(row + static_cast<size_t>(x) / 8, 1) >> (7 - x % 8)) & 1; }

// Two pixels share a byte, the left one in the high half.
int Nibble(Reader& in, size_t row, int x)
{
    const uint32_t b = in.Get(row + static_cast<size_t>(x) / 2, 1);
    return static_cast<int>(x % 2 == 0 ? b >> 4 : b & 0x0F);
}

}  // namespace

// Compares squared distances in RGB; on a tie the earlier entry stays. For example 192, 192, 192
// is 432 from index 15 and 12288 from index 8, so it gives 15. Indexes 0 and 7 are not in the
// table and are never returned.
int8_t NearestColourIndex(int red, int green, int blue)
{
    struct Known {
        int8_t index;
        int r, g, b;
    };
    static const Known known[] = {
        {-2, 255, 255, 255}, {-1, 0, 0, 0},     {1, 0, 0, 255},     {2, 255, 0, 0},     {3, 255, 0, 255},
        {4, 0, 255, 0},      {5, 0, 255, 255},  {6, 255, 255, 0},   {8, 128, 128, 128}, {9, 0, 0, 128},
        {10, 128, 0, 0},     {11, 128, 0, 128}, {12, 0, 128, 0},    {13, 0, 128, 128},  {14, 128, 128, 0},
        {15, 204, 204, 204},
    };
    int8_t best = -1;
    long bestDistance = LONG_MAX;
    for (const Known& k : known) {
        const long d = long(k.r - red) * (k.r - red) + long(k.g - green) * (k.g - green) + long(k.b - blue) * (k.b - blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = k.index;
        }
    }
    return best;
}

bool ParsePointerFile(const uint8_t* data, size_t size, PointerImage& image, std::string& error)
{
    // Whatever the caller's image held is dropped before the first check, so a failure does not
    // leave the old picture behind.
    image = PointerImage{};
    if (data == nullptr || size < FILE_HEADER_SIZE) {
        error = "too short for a pointer file";
        return false;
    }
    Reader in{data, size};
    BitmapHeader mask;
    BitmapHeader colour;
    // The order matters: mask.end is set only once the first header has been read successfully.
    if (!ReadHeader(in, 0, mask, error) || !ReadHeader(in, mask.end, colour, error))
        return false;
    if (mask.bitCount != MASK_BITS || colour.bitCount != COLOUR_BITS) {
        error = "expected a 1-bit mask and a 4-bit colour image";
        return false;
    }
    // The mask holds two masks, one above the other, so a 32 x 32 picture needs a 32 x 64 mask.
    // Equal widths let one cx serve both bitmaps below.
    if (colour.cx <= 0 || colour.cy <= 0 || colour.cx > MAX_POINTER_SIDE || colour.cy > MAX_POINTER_SIDE ||
        mask.cx != colour.cx || mask.cy != 2 * colour.cy) {
        error = "the mask and the colour image do not have matching sizes";
        return false;
    }
    const int cx = colour.cx;
    const int cy = colour.cy;
    // For 32 pixels a mask row takes 4 bytes and a colour row 16.
    const size_t maskRow = RowBytes(cx, MASK_BITS);
    const size_t colourRow = RowBytes(cx, COLOUR_BITS);
    // Bit offsets count from the start of the file, not from their header. A 32 x 32 picture needs
    // 256 bytes of mask and 512 of colour there.
    if (mask.bits + maskRow * static_cast<size_t>(2 * cy) > size ||
        colour.bits + colourRow * static_cast<size_t>(cy) > size) {
        error = "the bits lie beyond the end of the file";
        return false;
    }
    constexpr int COLOURS = 1 << COLOUR_BITS;
    int8_t palette[COLOURS];
    for (int i = 0; i < COLOURS; i++) {
        const size_t at = colour.palette + static_cast<size_t>(i) * colour.entrySize;
        // Entries are stored blue, green, red, so red is at offset 2. Matching the palette once
        // saves a search for every pixel.
        palette[i] = NearestColourIndex(static_cast<int>(in.Get(at + 2, 1)), static_cast<int>(in.Get(at + 1, 1)),
                                        static_cast<int>(in.Get(at, 1)));
    }
    image.cx = cx;
    image.cy = cy;
    // The hot spot comes from the mask's header; the one in the colour header is not used.
    image.hotX = mask.hotX;
    image.hotY = mask.hotY;
    image.pixels.assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), POINTER_TRANSPARENT);
    // Bitmaps are stored bottom row first; the lower half of the mask is the XOR mask.
    for (int y = 0; y < cy; y++) {
        const size_t xorRow = mask.bits + maskRow * static_cast<size_t>(y);
        const size_t andRow = mask.bits + maskRow * static_cast<size_t>(y + cy);
        const size_t colourAt = colour.bits + colourRow * static_cast<size_t>(y);
        for (int x = 0; x < cx; x++) {
            const int andBit = Bit(in, andRow, x);
            const int xorBit = Bit(in, xorRow, x);
            int8_t pixel = palette[Nibble(in, colourAt, x)];
            // An AND bit of 0 shows the colour, whatever the XOR bit says. An AND bit of 1 leaves
            // the screen as it is, or inverts it when the XOR bit is also 1.
            if (andBit == 1)
                pixel = xorBit == 1 ? POINTER_INVERTED : POINTER_TRANSPARENT;
            // Turns the picture over: of 32 rows, stored row 0 becomes row 31.
            image.pixels[static_cast<size_t>(cy - 1 - y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] = pixel;
        }
    }
    if (!in.ok) {
        error = "the file ends inside the bits";
        return false;
    }
    return true;
}
