// Decode tables built from code lengths, symbol decoding, and table reads from the bit stream.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/unpack/decoder_fixture.h"
#include "unpack/code_tables.h"

namespace {

// Splits the 16 bits high byte first, the order in which PeekBits puts them together again; the
// third byte is there because a peek can reach into it.
Bytes PeekBytes(uint32_t peek) { return {static_cast<uint8_t>(peek >> 8), static_cast<uint8_t>(peek), 0}; }

struct PeekCase {
    uint32_t peek;
    uint32_t symbol;
    uint32_t bits;
};

using CodeTables = DecoderFixture;

// SetInput puts the reader at bit 0 before each case, so the position after one decode is the
// number of bits that symbol consumed. The peeked bits must stay as they were before the code was
// skipped.
void ExpectDecodes(DecoderFixture& f, const DecodeTable& table, const std::vector<PeekCase>& cases)
{
    for (size_t i = 0; i < cases.size(); i++) {
        f.SetInput(PeekBytes(cases[i].peek));
        DecodeSymbol(f.context.get(), &table);
        EXPECT_EQ(f.context->decodedSymbol, cases[i].symbol) << "case " << i;
        EXPECT_EQ(f.BitPosition(), cases[i].bits) << "case " << i;
        EXPECT_EQ(f.context->peekedBits, cases[i].peek) << "case " << i;
    }
}

// The codes are 0, 10, 110 and 111. A limit is the end of its length's codes, aligned to the top
// of 16 bits: 0x8000, then plus 0x4000 is 0xC000, then plus two times 0x2000 would be 0x10000,
// which is held at 0xFFFF. The peek 0xFFFF itself must still decode, as symbol 3. firstIndex
// counts the symbols with shorter codes: 0, 1, 2, 4.
TEST_F(CodeTables, LengthsOneTwoThreeThreeBuildTheCanonicalCode)
{
    const uint8_t lengths[] = {1, 2, 3, 3};
    DecodeTable table{};
    BuildDecodeTable(lengths, &table, 4);
    EXPECT_EQ(table.limits[1], 0x8000u);
    EXPECT_EQ(table.limits[2], 0xC000u);
    EXPECT_EQ(table.limits[3], 0xFFFFu);
    EXPECT_EQ(table.firstIndex[1], 0u);
    EXPECT_EQ(table.firstIndex[2], 1u);
    EXPECT_EQ(table.firstIndex[3], 2u);
    EXPECT_EQ(table.firstIndex[4], 4u);
    EXPECT_EQ(table.symbolCount, 4u);
    ExpectDecodes(*this, table, {{0x7FFF, 0, 1}, {0xBFFF, 1, 2}, {0xD000, 2, 3}, {0xE000, 3, 3}, {0xFFFF, 3, 3}});
}

// Symbols of length 0 get no code, so the two codes 0 and 1 go to symbols 2 and 4 in symbol order.
// Both together fill the whole range, and the limit 0x10000 is again held at 0xFFFF.
TEST_F(CodeTables, TwoSymbolsOfLengthOneSplitOnTheFirstBit)
{
    const uint8_t lengths[] = {0, 0, 1, 0, 1};
    DecodeTable table{};
    BuildDecodeTable(lengths, &table, 5);
    EXPECT_EQ(table.limits[1], 0xFFFFu);
    ExpectDecodes(*this, table, {{0x0000, 2, 1}, {0x7FFF, 2, 1}, {0x8000, 4, 1}, {0xFFFF, 4, 1}});
}

// With every limit at 0 no peek lies below one, so decoding takes 15 bits and uses the peek
// shifted right by one as the index. 0x0025 gives 18, the last of the 19 symbols; 0x0026 gives 19,
// the first index that falls back to entry 0.
TEST_F(CodeTables, AllZeroLengthsTakeFifteenBitsAndStayInsideTheTable)
{
    DecodeTable table{};
    for (uint32_t i = 0; i < MAIN_SYMBOLS; i++)
        table.symbols[i] = 100 + i;   // a build writes no symbol, so these stay
    const uint8_t lengths[BIT_LENGTH_SYMBOLS] = {};
    BuildDecodeTable(lengths, &table, BIT_LENGTH_SYMBOLS);
    for (uint32_t length = 0; length <= MAX_CODE_LENGTH; length++)
        EXPECT_EQ(table.limits[length], 0u) << "length " << length;
    // Index b >> 1: 8 is inside the 19 symbols, 0x4000 is not and falls back to entry 0.
    ExpectDecodes(*this, table, {{0x0010, 108, 15}, {0x0025, 118, 15}, {0x0026, 100, 15}, {0x8000, 100, 15}});
}

// 0x11 and 0x21 both leave 1 after masking with 15, so the two symbols split on the top bit:
// 0x1234 starts with 0, 0x9234 with 1.
TEST_F(CodeTables, OnlyTheLowFourBitsOfALengthCount)
{
    const uint8_t lengths[] = {0x11, 0x21};   // lengths 1 and 1
    DecodeTable table{};
    BuildDecodeTable(lengths, &table, 2);
    ExpectDecodes(*this, table, {{0x1234, 0, 1}, {0x9234, 1, 1}});
}

// Each set of lengths is built once, then all 65536 peeks are decoded by the table as built and by
// a copy whose look-up is cleared. The same values then go through the 64-bit functions, which
// must agree with the slow result.
TEST_F(CodeTables, QuickLookUpDecodesAsTheLimitsDo)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> lengths;
    };
    std::vector<Case> cases = {
        {"complete code of mixed lengths", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}},
        {"all 298 symbols 9 bits (incomplete)", std::vector<uint8_t>(MAIN_SYMBOLS, 9)},
        {"over-subscribed: 298 symbols of 1 bit", std::vector<uint8_t>(MAIN_SYMBOLS, 1)},
        {"over-subscribed at 10 bits", std::vector<uint8_t>(MAIN_SYMBOLS, 10)},
        {"lengths from 10 to 12 straddle the look-up", {}},
        {"all zero", std::vector<uint8_t>(BIT_LENGTH_SYMBOLS, 0)},
        {"pseudo-random lengths", {}},
    };
    // The two cases listed with empty lengths are filled by position, here and below, so a case
    // inserted before them would shift the indexes 4 and 6.
    for (uint32_t i = 0; i < 200; i++)
        cases[4].lengths.push_back(static_cast<uint8_t>(10 + i % 3));
    // The fixed start value and wrapping unsigned arithmetic give the same lengths on every run.
    // They range from 0 to 15, so absent symbols and the longest codes can both occur.
    uint32_t state = 7;
    for (uint32_t i = 0; i < MAIN_SYMBOLS; i++) {
        state = state * 1103515245 + 12345;
        cases[6].lengths.push_back(static_cast<uint8_t>((state >> 16) % 16));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeTable table{};
        std::memset(table.quick, 0xA5, sizeof table.quick);   // a rebuild keeps nothing of the last look-up
        BuildDecodeTable(c.lengths.data(), &table, static_cast<uint32_t>(c.lengths.size()));
        DecodeTable slow = table;
        std::memset(slow.quick, 0, sizeof slow.quick);   // every value through the limits
        for (uint32_t v = 0; v <= 0xFFFF; v++) {
            uint32_t quickLength;
            uint32_t slowLength;
            const uint32_t quickSymbol = SymbolOfPeek(&table, v, &quickLength);
            const uint32_t slowSymbol = SymbolOfPeek(&slow, v, &slowLength);
            // ASSERT ends the test at the first difference; EXPECT could report one for each of
            // the 65536 values.
            ASSERT_EQ(quickSymbol, slowSymbol) << "peek " << v;
            ASSERT_EQ(quickLength, slowLength) << "peek " << v;
            // The decoder's 64-bit buffer: the same whatever follows the 16 bits, and exactly
            // the code's bits shifted out.
            for (uint64_t below : {uint64_t{0}, uint64_t{0xFFFFFFFFFFFF}, uint64_t{0x5A5A5A5A5A5A}}) {
                // The peek takes the top 16 bits and the pattern the 48 below it: v = 0x8000 with
                // zeros below gives 0x8000000000000000.
                const uint64_t before = uint64_t{v} << 48 | below;
                uint64_t bits = before;
                uint32_t available = 64;
                ASSERT_EQ(TakeSymbol(&table, &bits, &available), slowSymbol) << "peek " << v << " below " << below;
                ASSERT_EQ(available, 64 - slowLength) << "peek " << v << " below " << below;
                ASSERT_EQ(bits, before << slowLength) << "peek " << v << " below " << below;
                // Indexed with an earlier copy that shares only the top QUICK_BITS bits.
                const uint64_t top = before & ~(~uint64_t{0} >> QUICK_BITS);
                // The call above shifted the bits and lowered the count, so both start afresh for
                // the second function.
                bits = before;
                available = 64;
                ASSERT_EQ(TakeSymbolAt(&table, top, &bits, &available), slowSymbol) << "peek " << v;
                ASSERT_EQ(available, 64 - slowLength) << "peek " << v;
                ASSERT_EQ(bits, before << slowLength) << "peek " << v;
            }
        }
    }
}

// A table read written field by field: header, the 19 code-length lengths (all 5, so code-length
// symbol s is sent as the 5-bit number s), then code-length symbols with their extra bits.
struct LengthSymbol {
    // Extra bits matter only for symbols 16 to 18; for a plain length they stay 0 and are not
    // written.
    uint32_t symbol;
    uint32_t extra = 0;
};

// Indexed by code-length symbol: 16 carries 2 extra bits, 17 carries 3 and 18 carries 7. In the
// cases below the run length is the extra value plus 3 for symbols 16 and 17, and plus 11 for
// symbol 18, so {18, 127} is 138 zeros.
constexpr uint32_t EXTRA_BITS[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

// Writing the symbol as its own 5-bit number is right only while all 19 code-length lengths are 5,
// as the headers in these tests set them; other lengths would give other codes.
void PutLengthSymbols(BitWriter& w, const std::vector<LengthSymbol>& symbols)
{
    for (const LengthSymbol& s : symbols) {
        w.Put(s.symbol, 5);
        if (EXTRA_BITS[s.symbol])
            w.Put(s.extra, EXTRA_BITS[s.symbol]);
    }
}

// The symbols must cover all 374 lengths, or the read would go on into whatever bits follow. The
// writer is returned whole because callers compare its bitCount with the reader's position.
BitWriter NormalRead(bool keep, const std::vector<LengthSymbol>& symbols)
{
    BitWriter w;
    w.Put(0, 1);          // normal tables
    w.Put(keep, 1);       // keep flag
    for (uint32_t i = 0; i < BIT_LENGTH_SYMBOLS; i++)
        w.Put(5, 4);      // code-length symbol lengths
    PutLengthSymbols(w, symbols);
    return w;
}

constexpr uint64_t NORMAL_HEADER_BITS = 2 + 19 * 4;

// The expected pairs sample the edges of runs, where a count wrong by one would show, rather than
// list every position.
struct RunCase {
    const char* name;
    std::vector<LengthSymbol> symbols;
    std::vector<std::pair<uint32_t, uint8_t>> expected;   // position, length
    uint64_t bits;
};

TEST_F(CodeTables, RunsRepeatOrClearAndStopAtTheEndOfTheRead)
{
    // Each case adds up to the 374 lengths of a normal read. In the first, 3 + 1 + 138 + 138 + 94
    // = 374. In the last, 138 + 138 + 87 zeros and one length reach position 364, and only 10 of
    // the final 138 zeros fit.
    const std::vector<RunCase> cases = {
        {"repeat at position 0 repeats a zero length",
         {{16, 0}, {7}, {18, 127}, {18, 127}, {18, 83}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 7}, {4, 0}},
         NORMAL_HEADER_BITS + 7 + 5 + 3 * 12},
        {"repeat of six, then ten zeros",
         {{9}, {16, 3}, {17, 7}, {4}, {18, 127}, {18, 127}, {18, 69}},
         {{0, 9}, {6, 9}, {7, 0}, {16, 0}, {17, 4}, {18, 0}},
         NORMAL_HEADER_BITS + 5 + 7 + 8 + 5 + 3 * 12},
        {"a zero run of 138 that starts 10 positions before the end fills them and ends the read",
         {{18, 127}, {18, 127}, {18, 76}, {6}, {18, 127}},
         {{362, 0}, {363, 6}, {364, 0}, {373, 0}},
         NORMAL_HEADER_BITS + 3 * 12 + 5 + 12},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        BitWriter w = NormalRead(false, cases[i].symbols);
        w.Put(0xFFFF, 16);   // what follows the read must stay unread
        // The fill of 3 makes leftovers visible: the repeat at position 0 must still give 0, and
        // so must every position beyond the read.
        std::memset(context->previousLengths, 3, sizeof context->previousLengths);
        SetInput(w.bytes);
        ReadCodeTables(context.get());
        EXPECT_EQ(BitPosition(), cases[i].bits);
        for (auto [position, length] : cases[i].expected)
            EXPECT_EQ(context->previousLengths[position], length) << "position " << position;
        for (uint32_t p = NORMAL_LENGTHS; p < LENGTH_TABLE_SIZE; p++)
            ASSERT_EQ(context->previousLengths[p], 0) << "position " << p << " beyond the read";
        EXPECT_EQ(context->audioMode, 0u);
    }
}

TEST_F(CodeTables, KeepFlagAddsToThePreviousLengthsModuloSixteen)
{
    context->previousLengths[0] = 14;
    context->previousLengths[1] = 2;
    // The runs cover 138 + 138 + 96 positions, which with the two single lengths makes 374.
    BitWriter w = NormalRead(true, {{5}, {0}, {18, 127}, {18, 127}, {18, 85}});
    SetInput(w.bytes);
    ReadCodeTables(context.get());
    EXPECT_EQ(context->previousLengths[0], 3);   // 14 + 5 modulo 16
    EXPECT_EQ(context->previousLengths[1], 2);   // kept
    EXPECT_EQ(context->previousLengths[2], 0);   // runs are absolute
    // mainTable: symbol 1 has a 2-bit code (00), symbol 0 a 3-bit one (010).
    ExpectDecodes(*this, context->mainTable, {{0x0000, 1, 2}, {0x4000, 0, 3}});
}

TEST_F(CodeTables, MultimediaReadOfTwoChannelsBuildsOnlyTheirTables)
{
    // Tables the read must leave alone.
    const uint8_t mainLengths[] = {1, 1};
    // The main table gets real contents first, so that comparing it with its copy later shows more
    // than one empty table equal to another.
    BuildDecodeTable(mainLengths, &context->mainTable, 2);
    const DecodeTable mainBefore = context->mainTable;
    const DecodeTable thirdBefore = context->audioTables[2];
    // Keep flag set: positions beyond the 514 assembled must still come out 0.
    std::memset(context->previousLengths + 2 * AUDIO_SYMBOLS, 7, LENGTH_TABLE_SIZE - 2 * AUDIO_SYMBOLS);

    // The channel count is sent as one less, so 1 means two. Channel 0 then takes 65 zeros up to
    // 'A', a length of 1, 138 + 52 zeros for positions 66 to 255, and a length of 1 for 256: 257
    // lengths in all.
    BitWriter w;
    w.Put(1, 1);          // multimedia
    w.Put(1, 1);          // keep flag
    w.Put(1, 2);          // two channels
    for (uint32_t i = 0; i < BIT_LENGTH_SYMBOLS; i++)
        w.Put(5, 4);
    // Channel 0: 'A' and 256 with 1 bit each. Channel 1: bytes 0..255 with 8 bits, 256 absent.
    PutLengthSymbols(w, {{18, 54}, {1}, {18, 127}, {18, 41}, {1}});
    for (int i = 0; i < 256; i++)
        PutLengthSymbols(w, {{8}});
    PutLengthSymbols(w, {{0}});
    // Taken before the trailing bits are added, so it marks exactly where the multimedia read has
    // to stop.
    const uint64_t readBits = w.bitCount;
    // Then, as at the end of an entry: channel 0's 256 (code 1) and a normal read.
    w.Put(1, 1);
    const BitWriter next = NormalRead(false, {{1}, {1}, {18, 127}, {18, 127}, {18, 85}});
    // Copied bit by bit because the second read does not start on a byte boundary in this stream.
    for (size_t i = 0; i < next.bitCount; i++)
        w.Put((next.bytes[i / 8] >> (7 - i % 8)) & 1, 1);
    SetInput(w.bytes);

    ReadCodeTables(context.get());
    EXPECT_EQ(BitPosition(), readBits);
    EXPECT_NE(context->audioMode, 0u);
    EXPECT_EQ(context->channelCount, 2);
    EXPECT_NE(context->audioTablesRead, 0u);
    EXPECT_EQ(std::memcmp(&context->mainTable, &mainBefore, sizeof mainBefore), 0);
    EXPECT_EQ(std::memcmp(&context->audioTables[2], &thirdBefore, sizeof thirdBefore), 0);
    for (uint32_t p = 2 * AUDIO_SYMBOLS; p < LENGTH_TABLE_SIZE; p++)
        ASSERT_EQ(context->previousLengths[p], 0) << "position " << p;
    // In channel 0 the lower symbol, 'A', gets code 0 and 256 gets code 1. In channel 1 all 256
    // bytes have 8 bits, so each code equals its byte and the top byte 0x41 decodes to 0x41.
    ExpectDecodes(*this, context->audioTables[0], {{0x0000, 'A', 1}, {0x8000, 256, 1}});
    ExpectDecodes(*this, context->audioTables[1], {{0x4100, 0x41, 8}});

    // The trailing check consults channel 0's table in multimedia mode, then reads normal tables.
    SetInput(w.bytes);
    // ExpectDecodes has overwritten the input, so the stream was loaded again and the reader is
    // moved to the end of the first read: 1411 bits is byte 176, bit 3.
    context->inputPos = static_cast<uint32_t>(readBits / 8);
    context->bitPos = static_cast<uint32_t>(readBits % 8);
    ReadTrailingTables(context.get());
    // The extra bit is the code of symbol 256 in channel 0's table, consumed before the normal
    // tables.
    EXPECT_EQ(BitPosition(), readBits + 1 + next.bitCount);
    EXPECT_EQ(context->audioMode, 0u);
    ExpectDecodes(*this, context->mainTable, {{0x0000, 0, 1}, {0x8000, 1, 1}});
}

TEST_F(CodeTables, TrailingCheckNeedsFiveBytesAheadAndTheTableChangeSymbol)
{
    std::vector<uint8_t> mainLengths(MAIN_SYMBOLS, 0);
    // Both symbols get 1 bit, and codes follow symbol order, so 'x' is 0 and the table-change
    // symbol is 1.
    mainLengths[MAIN_NEW_TABLES] = 1;
    mainLengths['x'] = 1;
    BuildDecodeTable(mainLengths.data(), &context->mainTable, MAIN_SYMBOLS);

    struct Case {
        const char* name;
        uint32_t validBytes;
        uint32_t firstBit;   // 0: 'x', 1: the table-change symbol
        uint64_t bits;       // consumed
    };
    // Three runs of zeros, 138 + 138 + 98, fill the 374 lengths in few bits: 78 of header and 36
    // of runs.
    const BitWriter read = NormalRead(false, {{18, 127}, {18, 127}, {18, 87}});
    const Case cases[] = {
        {"four bytes left: nothing consumed", 4, 1, 0},
        {"five bytes left, another symbol: only it is consumed", 5, 0, 1},
        {"the table-change symbol: the tables are read", 200, 1, 1 + read.bitCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        w.Put(c.firstBit, 1);
        for (size_t i = 0; i < read.bitCount; i++)
            w.Put((read.bytes[i / 8] >> (7 - i % 8)) & 1, 1);
        SetInput(w.bytes);
        // Overrides the count SetInput derived from the bytes, so the number of bytes ahead can be
        // chosen freely; the buffer after the written bytes holds zeros.
        context->validEnd = c.validBytes;
        ReadTrailingTables(context.get());
        EXPECT_EQ(BitPosition(), c.bits);
        // A case that reads tables replaces the main table with one without codes, so it is
        // rebuilt to keep the cases independent of their order.
        BuildDecodeTable(mainLengths.data(), &context->mainTable, MAIN_SYMBOLS);
    }
}

}  // namespace
