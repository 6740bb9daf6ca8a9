// The end of an entry's packed data: valid bytes carried over by the last refill still decode and
// may hold the next entry's tables; damaged or short data ends the entry instead of running on.
#include <gtest/gtest.h>

#include "tests/unpack/decoder_fixture.h"
#include "unpack/code_tables.h"
#include "unpack/lz_decoder.h"

namespace {

using InputEnd = DecoderFixture;

constexpr uint64_t DEFAULT_TABLE_BITS = 2 + 19 * 4 + NORMAL_LENGTHS * 5;
constexpr uint64_t LITERAL_BITS = 9;
constexpr uint64_t REFILL_BIT = (MAIN_LOOP_REFILL + 1) * 8;   // a symbol starting here follows a refill

std::string LiteralText(size_t n)
{
    std::string text(n, '\0');
    for (size_t i = 0; i < n; i++)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// Literals whose last one starts `extra` literals past the refill point, so the refill that
// precedes it reads nothing and the rest of the entry lies in the carried-over 32 bytes.
std::string LiteralsAcrossTheRefill(uint64_t extra)
{
    const uint64_t before = (REFILL_BIT - DEFAULT_TABLE_BITS + LITERAL_BITS - 1) / LITERAL_BITS;
    return LiteralText(before + extra + 1);
}

// Tables with only 'Q' and 'R' in the main code (one bit each), in few bits: code-length
// symbols 0, 1, 17 and 18 get 2 bits each.
void PutCompactTables(BitWriter& w)
{
    w.Put(0, 2);                              // normal, keep flag clear
    for (uint32_t s = 0; s < BIT_LENGTH_SYMBOLS; s++)
        w.Put(s == 0 || s == 1 || s == 17 || s == 18 ? 2 : 0, 4);
    const auto zeros = [&](uint32_t n) { w.Put(3, 2); w.Put(n - 11, 7); };   // symbol 18
    zeros('Q');
    w.Put(1, 2);                              // 'Q': length 1
    w.Put(1, 2);                              // 'R': length 1
    zeros(138);
    zeros(138);
    zeros(NORMAL_LENGTHS - 'R' - 1 - 276);
}

TEST_F(InputEnd, DataEndingInTheCarriedOverBytesDecodesInFull)
{
    for (uint64_t extra : {0, 3, 12}) {
        SCOPED_TRACE(extra);
        sink = std::make_unique<OutputSink>();
        StreamWriter w;
        w.Tables();
        const std::string text = LiteralsAcrossTheRefill(extra);
        w.Literals(text);
        ASSERT_LT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
        w.out.PadTo(INPUT_BUFFER_SIZE);   // exactly one buffer: the refill reads nothing
        EXPECT_EQ(Unpack(w.out.bytes, static_cast<int64_t>(text.size())), text);
        EXPECT_EQ(~context->fileCrc, StandardCrcOfOutput());
        EXPECT_NE(context->inputExhausted, 0u);
    }
}

TEST_F(InputEnd, TablesInTheCarriedOverBytesServeTheNextSolidEntry)
{
    StreamWriter w;
    w.Tables();
    const std::string text = LiteralsAcrossTheRefill(0);
    w.Literals(text);
    w.NewTables();
    PutCompactTables(w.out);
    ASSERT_LT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
    w.out.PadTo(INPUT_BUFFER_SIZE);
    ASSERT_EQ(Unpack(w.out.bytes, static_cast<int64_t>(text.size())), text);

    BitWriter next;
    for (char c : std::string("QRRQRQQQ"))
        next.Put(c == 'R', 1);
    EXPECT_EQ(Unpack(next.bytes, 8, 1), "QRRQRQQQ");
}

TEST_F(InputEnd, ATableReadEndingInTheLastBytesOfTheBufferIsFollowedByARefill)
{
    // Literals, new tables whose last bits lie in bytes 8185..8187 (past the loop's refill
    // threshold and the code lengths' own), then literals that only a refill brings.
    constexpr uint64_t LAST_TABLE_BYTE = 8187;
    for (uint64_t before : {6842, 6843, 6844}) {
        SCOPED_TRACE(before);
        sink = std::make_unique<OutputSink>();
        StreamWriter w;
        w.Tables();
        std::string text = LiteralText(before);
        w.Literals(text);
        w.NewTables();
        w.Tables();
        const uint64_t tableEnd = w.out.bitCount / 8;
        ASSERT_GT(tableEnd, 8184u);
        ASSERT_LE(tableEnd, LAST_TABLE_BYTE);
        const std::string after = "after the refill";
        w.Literals(after);
        ASSERT_GT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
        text += after;
        EXPECT_EQ(Unpack(w.out.bytes, static_cast<int64_t>(text.size())), text);
    }
}

// Tables in which 'a'..'p' have 4-bit codes (0000 for 'a' up to 1111 for 'p') and no other symbol
// a code, sent with every kind of code-length symbol: zeros, long zeros, a length and repeats.
void PutLetterTables(BitWriter& w)
{
    w.Put(0, 2);                               // normal, keep flag clear
    for (uint32_t s = 0; s < BIT_LENGTH_SYMBOLS; s++)
        w.Put(5, 4);                           // symbol s is sent as the 5-bit number s
    w.Put(18, 5), w.Put('a' - 11, 7);          // 97 zeros
    w.Put(4, 5);                               // 'a': length 4
    w.Put(16, 5), w.Put(3, 2);                 // 6 more
    w.Put(16, 5), w.Put(3, 2);                 // 6 more
    w.Put(16, 5), w.Put(0, 2);                 // 3 more: 'a'..'p'
    w.Put(18, 5), w.Put(138 - 11, 7);          // the rest of the 374 lengths: 138 + 113 + 10 zeros
    w.Put(18, 5), w.Put(113 - 11, 7);
    w.Put(17, 5), w.Put(10 - 3, 3);
}

TEST_F(InputEnd, ATableReadAcrossTheInputRefillReadsTheSameLengths)
{
    // The second table read starts from byte 8140 to 8200, at every bit of a byte, so the input
    // is refilled before or inside each of its fields; the letters after it need the refill too.
    const std::string letters = LiteralText(400);
    for (uint64_t before = 7019; before <= 7071; before++) {
        SCOPED_TRACE(before);
        sink = std::make_unique<OutputSink>();
        StreamWriter w;
        w.Tables();
        std::string text = LiteralText(before);
        w.Literals(text);
        w.NewTables();
        const uint64_t tableStart = w.out.bitCount / 8;
        ASSERT_GE(tableStart, 8140u);
        ASSERT_LE(tableStart, 8200u);
        PutLetterTables(w.out);
        std::string after;
        for (size_t i = 0; i < letters.size(); i++) {
            const char letter = static_cast<char>('a' + (letters[i] - 'a') % 16);
            w.out.Put(static_cast<uint32_t>(letter - 'a'), 4);
            after += letter;
        }
        ASSERT_GT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
        text += after;
        EXPECT_EQ(Unpack(w.out.bytes, static_cast<int64_t>(text.size())), text);
    }
}

TEST_F(InputEnd, HugeHeaderSizesEndCleanly)
{
    StreamWriter w;
    w.Tables();
    w.Literals("abc");
    w.Match(258, 1);
    for (int i = 0; i < 100; i++)
        w.Repeat();
    const Bytes data = w.out.bytes;
    const size_t valid = 3 + 258 * 101;

    struct Case {
        const char* name;
        int64_t unpackedSize;
        int64_t packedSize;
    };
    const Case cases[] = {
        {"unpacked size 0x80000000", 0x80000000, static_cast<int64_t>(data.size())},
        {"packed size 0xFFFFFFF0", 0x80000000, 0xFFFFFFF0},
        {"both at their largest", 0xFFFFFFFF, 0xFFFFFFFF},
        {"a huge packed size does not harm a sound entry", static_cast<int64_t>(valid), 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink = std::make_unique<OutputSink>();
        SetEntry(data, c.unpackedSize, c.packedSize);
        UnpackFile(context.get(), window.data(), 0);
        // What the valid bits say, then at most the stale bits up to the end of the valid bytes.
        ASSERT_GE(sink->bytes.size(), valid);
        EXPECT_LE(sink->bytes.size(), valid + 8 * 260);
        EXPECT_EQ(sink->bytes.substr(0, 3), "abc");
        if (c.unpackedSize == static_cast<int64_t>(valid)) {
            EXPECT_EQ(sink->bytes.size(), valid);
        }
        EXPECT_EQ(context->flushedPos, context->writePos);
    }
}

TEST_F(InputEnd, EntryWithNoPackedBytesEndsAtOnce)
{
    for (int32_t solid : {0, 1}) {
        SCOPED_TRACE(solid);
        sink = std::make_unique<OutputSink>();
        SetEntry({}, 1000000);
        UnpackFile(context.get(), window.data(), solid);
        EXPECT_LE(sink->bytes.size(), 260u);
    }
}

}  // namespace
