// The colour pointer file reader, and a pointer shown by an SS_ICON static.
#include <cstring>

#include "platform/pm/pointer_file.h"
#include "pm_test_support.h"

namespace {

constexpr ULONG ID_GOOD_POINTER = 2000;
constexpr ULONG ID_BROKEN_POINTER = 2001;
constexpr size_t POINTER_FILE_SIZE = 874;
constexpr size_t MASK_BITS_AT = 106;     // two headers of 26 bytes, palettes of 2 and 16 entries
constexpr size_t COLOUR_BITS_AT = 362;   // after 64 mask rows of 4 bytes

void Put16(std::vector<uint8_t>& b, size_t at, unsigned v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, unsigned v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

void Header(std::vector<uint8_t>& b, size_t at, unsigned bits, unsigned cy, unsigned bitCount)
{
    b[at] = 'C';
    b[at + 1] = 'P';
    Put32(b, at + 2, 26);      // size of the header
    Put16(b, at + 6, 16);      // hot spot
    Put16(b, at + 8, 16);
    Put32(b, at + 10, bits);   // offset of the bits
    Put32(b, at + 14, 12);     // old-style info header
    Put16(b, at + 18, 32);
    Put16(b, at + 20, cy);
    Put16(b, at + 22, 1);
    Put16(b, at + 24, bitCount);
}

// 32 x 32: in every band of 16 rows the upper 8 are red, the lower 8 transparent; column 0 of
// the top row is inverted.
std::vector<uint8_t> PointerFile()
{
    std::vector<uint8_t> b(POINTER_FILE_SIZE, 0);
    Header(b, 0, MASK_BITS_AT, 64, 1);
    Header(b, 32, COLOUR_BITS_AT, 32, 4);
    const size_t palette = 32 + 26;
    b[palette + 3 * 1 + 2] = 255;   // entry 1: red (stored blue, green, red)
    for (int imageRow = 0; imageRow < 32; imageRow++) {
        const size_t dataRow = static_cast<size_t>(31 - imageRow);   // bottom row first
        const bool opaque = imageRow % 16 < 8;
        for (size_t byte = 0; byte < 4; byte++)
            b[MASK_BITS_AT + (32 + dataRow) * 4 + byte] = opaque ? 0x00 : 0xFF;   // AND mask
        for (size_t byte = 0; byte < 16; byte++)
            b[COLOUR_BITS_AT + dataRow * 16 + byte] = 0x11;
    }
    b[MASK_BITS_AT + (32 + 31) * 4] |= 0x80;   // top row, column 0: AND 1 ...
    b[MASK_BITS_AT + 31 * 4] |= 0x80;          // ... and XOR 1
    return b;
}

const std::vector<uint8_t>& GoodPointer()
{
    static const std::vector<uint8_t> file = PointerFile();
    return file;
}

const std::vector<uint8_t>& BrokenPointer()
{
    static const std::vector<uint8_t> file(GoodPointer().begin(), GoodPointer().begin() + 500);
    return file;
}

TEST(PmPointerFileTest, ReadsTheMasksAndTheColourImage)
{
    PointerImage image;
    std::string error;
    ASSERT_TRUE(ParsePointerFile(GoodPointer().data(), GoodPointer().size(), image, error)) << error;
    EXPECT_EQ(image.cx, 32);
    EXPECT_EQ(image.cy, 32);
    EXPECT_EQ(image.hotX, 16);
    EXPECT_EQ(image.hotY, 16);
    auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(0, 0), POINTER_INVERTED);
    EXPECT_EQ(at(1, 0), CLR_RED);
    EXPECT_EQ(at(31, 7), CLR_RED);
    EXPECT_EQ(at(5, 8), POINTER_TRANSPARENT);
    EXPECT_EQ(at(5, 16), CLR_RED);
    EXPECT_EQ(at(31, 31), POINTER_TRANSPARENT);
}

TEST(PmPointerFileTest, RefusesBrokenFilesWithAReason)
{
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* error;
    };
    const Case cases[] = {
        {"not a colour pointer", 1, 'M', "no colour pointer header"},
        {"second header broken", 33, 'A', "no colour pointer header"},
        {"8-bit colour", 32 + 24, 8, "unsupported bit count"},
        {"odd info header size", 14, 200, "unknown bitmap header size"},
        {"mask height", 20, 32, "the mask and the colour image"},
        {"bits beyond the end", 32 + 11, 0x40, "the bits lie beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = GoodPointer();
        file[c.at] = c.value;
        PointerImage image;
        std::string error;
        EXPECT_FALSE(ParsePointerFile(file.data(), file.size(), image, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Every cut-off file is refused, and none is read past its end.
    for (size_t size = 0; size < POINTER_FILE_SIZE; size++) {
        std::vector<uint8_t> cut(GoodPointer().begin(), GoodPointer().begin() + static_cast<long>(size));
        PointerImage image;
        std::string error;
        EXPECT_FALSE(ParsePointerFile(cut.data(), cut.size(), image, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
}

using PmIconTest = PmTest;

TEST_F(PmIconTest, IconStaticShowsThePointerOrAMarkWhenItIsBroken)
{
    static const RESOURCEDEF pointers[] = {
        {RT_POINTER, ID_GOOD_POINTER, GoodPointer().data(), static_cast<ULONG>(GoodPointer().size())},
        {RT_POINTER, ID_BROKEN_POINTER, BrokenPointer().data(), static_cast<ULONG>(BrokenPointer().size())},
    };
    ASSERT_TRUE(Os2RegisterResources(pointers, 2));
    ULONG flags = 0;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "", 0, 0, 0, nullptr);
    ASSERT_NE(frame, 0u);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 800, 480, SWP_MOVE | SWP_SIZE);
    const char good[] = {'\xFF', static_cast<char>(ID_GOOD_POINTER & 0xFF), static_cast<char>(ID_GOOD_POINTER >> 8), 0};
    const char broken[] = {'\xFF', static_cast<char>(ID_BROKEN_POINTER & 0xFF), static_cast<char>(ID_BROKEN_POINTER >> 8),
                           0};
    // Row 0 from the top: y = 480 - 32; the broken one two rows further down.
    ASSERT_NE(WinCreateWindow(frame, WC_STATIC, good, WS_VISIBLE | SS_ICON, 0, 448, 42, 32, frame, HWND_TOP, 1,
                              nullptr, nullptr),
              0u);
    ASSERT_NE(WinCreateWindow(frame, WC_STATIC, broken, WS_VISIBLE | SS_ICON, 0, 384, 42, 32, frame, HWND_TOP, 2,
                              nullptr, nullptr),
              0u);
    const std::vector<std::string> screen = Os2EmuScreen();
    // Inverted pixels count as dark grey, so the first cell's upper half is still mostly red.
    EXPECT_EQ(screen[0].rfind("▀▀▀▀", 0), 0u) << screen[0];
    EXPECT_EQ(screen[1].rfind("▀▀▀▀", 0), 0u) << screen[1];
    EXPECT_EQ(screen[4].rfind("[?]", 0), 0u) << screen[4];
}

}  // namespace
