// Flushing the decoded span of the window, the checksum of what was written, and stored entries.
#include <gtest/gtest.h>

#include "tests/support/archive_builder.h"
#include "tests/unpack/decoder_fixture.h"
#include "unpack/stored_copy.h"
#include "unpack/window_output.h"

namespace {

using WindowOutput = DecoderFixture;

// The second term shifts the pattern by one every 256 bytes: index 0 holds 0 and index 256 holds
// 1. With i * 7 alone all 256-byte blocks would be equal, and a span written from the wrong block
// would pass.
void FillWindowPattern(std::vector<uint8_t>& window)
{
    for (size_t i = 0; i < window.size(); i++)
        window[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
}

TEST_F(WindowOutput, FlushWritesTheSpanInDecodingOrder)
{
    FillWindowPattern(window);
    struct Case {
        const char* name;
        uint32_t flushedPos;
        uint32_t writePos;
        std::vector<size_t> writes;
    };
    // The wrap needs two writes, the tail of the window and then its start. A write position of 0
    // means the span ends at the window's end and must not add an empty second write.
    const Case cases[] = {
        {"nothing pending", 0x500, 0x500, {}},
        {"one span", 0x100, 0x1100, {0x1000}},
        {"across the wrap", WINDOW_SIZE - 0x100, 0x100, {0x100, 0x100}},
        {"up to the end, nothing from index 0", 0x80000, 0, {0x80000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink = std::make_unique<OutputSink>();
        SetEntry({}, 0);
        context->window = window.data();
        context->flushedPos = c.flushedPos;
        context->writePos = c.writePos;
        FlushWindow(context.get());
        EXPECT_EQ(context->flushedPos, c.writePos);
        EXPECT_EQ(sink->writes, c.writes);
        std::string expected;
        for (uint32_t i = c.flushedPos; i != c.writePos; i = (i + 1) & WINDOW_MASK)
            expected += static_cast<char>(window[i]);
        EXPECT_EQ(sink->bytes, expected);
        // The context keeps the running checksum before the final inversion, hence the complement.
        // With nothing written it must still be the start value.
        const uint32_t expectedCrc = expected.empty() ? CRC32_START : ~StandardCrcOfOutput();
        EXPECT_EQ(context->fileCrc, expectedCrc);
    }
}

// The flushed position moves on to the write position although the sink took only 100 bytes, so
// the rest is no longer pending. The checksum covers just what was stored.
TEST_F(WindowOutput, AShortWriteLeavesTheMissingBytesOutOfTheChecksum)
{
    FillWindowPattern(window);
    sink->room = 100;
    SetEntry({}, 0);
    context->window = window.data();
    context->flushedPos = 0;
    context->writePos = 4096;
    FlushWindow(context.get());
    EXPECT_EQ(context->flushedPos, 4096u);
    ASSERT_EQ(sink->bytes.size(), 100u);
    EXPECT_EQ(~context->fileCrc, StandardCrc32(window.data(), 100));
}

// With testOnly set, WriteOutput returns 0 and leaves fileCrc alone, and it has to do so with a
// null output stream.
TEST_F(WindowOutput, TestModeWritesNothingAndKeepsTheChecksum)
{
    SetEntry({}, 0);
    context->testOnly = 1;
    context->outputStream = nullptr;
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(WriteOutput(context.get(), data, 3), 0);
    EXPECT_EQ(context->fileCrc, CRC32_START);
}

TEST_F(WindowOutput, TheOldFormatUsesTheSixteenBitSum)
{
    SetEntry({}, 0);
    context->archiveFormat = 1;
    context->fileCrc = 0;
    const uint8_t data[] = {'a', 'b', 'c'};
    EXPECT_EQ(WriteOutput(context.get(), data, 3), 3);
    // Each byte is added and the 16-bit sum is rotated left by one: 0x61 gives 0xC2, adding 0x62
    // gives 0x248 after the turn, and adding 0x63 gives 0x556.
    EXPECT_EQ(context->fileCrc, 0x0556u);
}

TEST_F(WindowOutput, StoredEntriesAreCopiedWithoutTouchingTheDecoder)
{
    std::string content(20000, '\0');
    for (size_t i = 0; i < content.size(); i++)
        content[i] = static_cast<char>('a' + i % 23);
    const Bytes packed(content.begin(), content.end());

    // These marks in the window, positions, recent index and main table must all be unchanged
    // after the copies.
    window[5] = 0x55;
    context->window = window.data();
    context->writePos = 7;
    context->flushedPos = 7;
    context->recentIndex = 3;
    context->mainTable.limits[1] = 0x8000;

    struct Case {
        const char* name;
        int64_t packedSize;
        size_t expected;
    };
    // The copy ends at whichever comes first, the packed size or the end of the input: 12345 of
    // the 20000 bytes in the second case, all 20000 in the third.
    const Case cases[] = {
        {"all packed bytes", static_cast<int64_t>(packed.size()), packed.size()},
        {"never more than the packed size", 12345, 12345},
        {"a packed size beyond the file ends at its end", 0xFFFFFFF0, packed.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink = std::make_unique<OutputSink>();
        SetEntry(packed, static_cast<int64_t>(packed.size()), c.packedSize);
        UnpackStored(context.get());
        EXPECT_EQ(sink->bytes, content.substr(0, c.expected));
        EXPECT_EQ(~context->fileCrc, StandardCrc32(packed.data(), c.expected));
    }
    EXPECT_EQ(window[5], 0x55);
    EXPECT_EQ(context->writePos, 7u);
    EXPECT_EQ(context->flushedPos, 7u);
    EXPECT_EQ(context->recentIndex, 3u);
    EXPECT_EQ(context->mainTable.limits[1], 0x8000u);
}

}  // namespace
