// The resources the installer registers before main, and the pointer file's layout read back
// field by field.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "resources/resources.h"

namespace {

// Filled by the resources' static initialiser, before any test runs: plain storage, so it is
// ready before any constructor.
RESOURCEDEF registered[32];
ULONG registeredCount;

const RESOURCEDEF* Find(ULONG type, ULONG id)
{
    for (ULONG i = 0; i < registeredCount; i++) {
        if (registered[i].type == type && registered[i].id == id)
            return &registered[i];
    }
    return nullptr;
}

unsigned Get16(const unsigned char* p, int at) { return p[at] | (p[at + 1] << 8); }
unsigned long Get32(const unsigned char* p, int at) { return Get16(p, at) | (static_cast<unsigned long>(Get16(p, at + 2)) << 16); }

}  // namespace

BOOL Os2RegisterResources(const RESOURCEDEF* resources, ULONG count)
{
    for (ULONG i = 0; i < count && registeredCount < 32; i++)
        registered[registeredCount++] = resources[i];
    return TRUE;
}

namespace {

TEST(Resources, EveryResourceIsRegisteredUnderItsTypeAndId)
{
    const struct {
        ULONG type, id, count;
    } expected[] = {
        {RT_MENU, ID_MAIN, 6}, {RT_ACCELTABLE, ID_MAIN, 11}, {RT_DIALOG, DLG_ABOUT, 6}, {RT_POINTER, ID_MAIN, 874},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << "type " << e.type << " id " << e.id);
        const RESOURCEDEF* r = Find(e.type, e.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count, e.count);
    }
    const struct {
        ULONG id;
        const char* text;
    } strings[] = {{IDS_CLASSNAME, "Install"},
                   {IDS_NOREGISTER, "Window class could not be registered."},
                   {IDS_NOWINDOWS, "The standard windows could not be created."},
                   {IDS_NOPATH, "I can't make the new path."},
                   {IDS_NOCOPY, "I can't copy the program file."},
                   {IDS_NOOBJECT, "I can't put the program on the desktop."},
                   {IDS_NOPROFILE, "I can't remember the new path."}};
    for (const auto& s : strings) {
        SCOPED_TRACE(s.id);
        const RESOURCEDEF* r = Find(RT_STRING, s.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(r->data), r->count), s.text);
    }
    // The icon item names the pointer by number.
    const auto* dialog = static_cast<const DLGITEMDEF*>(Find(RT_DIALOG, DLG_ABOUT)->data);
    EXPECT_EQ(dialog[1].style & 0xF, static_cast<ULONG>(SS_ICON));
    EXPECT_STREQ(dialog[1].text, "\xFF\xE8\x03");
}

TEST(Resources, PointerIsAColourPointerFileWithMaskAndImage)
{
    const auto* p = static_cast<const unsigned char*>(Find(RT_POINTER, ID_MAIN)->data);
    // Two bitmap file headers: type, header size, hot spot, offset of the bits; then the info
    // header: its size, width, height, planes, bits per pixel.
    const struct {
        int at;
        unsigned long bitsOffset;
        unsigned height, bitsPerPixel;
    } headers[] = {{0, 106, 64, 1}, {32, 362, 32, 4}};
    for (const auto& h : headers) {
        SCOPED_TRACE(h.at);
        EXPECT_EQ(p[h.at], 'C');
        EXPECT_EQ(p[h.at + 1], 'P');
        EXPECT_EQ(Get32(p, h.at + 2), 26u);
        EXPECT_EQ(Get16(p, h.at + 6), 16u);
        EXPECT_EQ(Get16(p, h.at + 8), 16u);
        EXPECT_EQ(Get32(p, h.at + 10), h.bitsOffset);
        EXPECT_EQ(Get32(p, h.at + 14), 12u);
        EXPECT_EQ(Get16(p, h.at + 18), 32u);
        EXPECT_EQ(Get16(p, h.at + 20), h.height);
        EXPECT_EQ(Get16(p, h.at + 22), 1u);
        EXPECT_EQ(Get16(p, h.at + 24), h.bitsPerPixel);
    }
    // Mask palette black and white; 362 + 32 rows of 16 bytes ends the file.
    EXPECT_EQ(std::memcmp(p + 26, "\0\0\0\xFF\xFF\xFF", 6), 0);
    EXPECT_EQ(362 + 32 * 16, 874);
    // Where the AND mask keeps the screen the image is black; the picture is not all transparent.
    int opaque = 0;
    for (int row = 0; row < 32; row++) {
        for (int x = 0; x < 32; x++) {
            const bool transparent = (p[106 + (32 + row) * 4 + x / 8] >> (7 - x % 8)) & 1;
            const int colour = (p[362 + row * 16 + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
            if (transparent)
                EXPECT_EQ(colour, 0) << "row " << row << " x " << x;
            else
                opaque++;
            EXPECT_EQ((p[106 + row * 4 + x / 8] >> (7 - x % 8)) & 1, 0) << "XOR row " << row << " x " << x;
        }
    }
    EXPECT_GT(opaque, 300);
    EXPECT_LT(opaque, 1024);
}

}  // namespace
