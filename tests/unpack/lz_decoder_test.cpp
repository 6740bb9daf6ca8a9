// The LZ decoding loop on hand-built streams: literals, matches, the ring of recent distances,
// length increases, the window's wrap, flush timing, solid carry-over and test mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unpack/decoder_fixture.h"
#include "unpack/lz_decoder.h"

namespace {

using LzDecoder = DecoderFixture;

struct StreamCase {
    const char* name;
    std::function<void(StreamWriter&)> symbols;
    std::string expected;
};

std::string Zeros(size_t n) { return std::string(n, '\0'); }

// Each case is one non-solid entry: the default tables, then its symbols; the entry's size is
// the expected output's, so a match of the wrong length shows in the bytes that follow it.
void ExpectStreams(DecoderFixture& f, const std::vector<StreamCase>& cases)
{
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWriter w;
        w.Tables();
        c.symbols(w);
        EXPECT_EQ(f.Unpack(w.out.bytes, static_cast<int64_t>(c.expected.size())), c.expected);
        EXPECT_EQ(~f.context->fileCrc, f.StandardCrcOfOutput(f.sink->bytes.size() - c.expected.size()));
    }
}

TEST_F(LzDecoder, MatchesCopyByteByByteFromTheWindow)
{
    ExpectStreams(*this, {
        {"literals", [](StreamWriter& w) { w.Literals("hello"); }, "hello"},
        {"distance 1, length 5 repeats the literal",
         [](StreamWriter& w) { w.Literals("a"); w.Match(5, 1); }, "aaaaaa"},
        {"distance 2 below the length repeats the pair",
         [](StreamWriter& w) { w.Literals("ab"); w.Match(7, 2); w.Literal('!'); }, "ababababa" "!"},
        {"a first match reaching before index 0 copies zeros of the fresh window",
         [](StreamWriter& w) { w.Literals("ab"); w.Match(4, 10); w.Literal('!'); }, "ab" + Zeros(4) + "!"},
        {"a long match at a far distance",
         [](StreamWriter& w) { w.Literals("xyz"); w.Match(258, 3); w.Literal('!'); },
         [] { std::string s; for (int i = 0; i < 87; i++) s += "xyz"; return s.substr(0, 261) + "!"; }()},
        {"short matches", [](StreamWriter& w) { w.Literals("abcdefgh"); w.Short(3); w.Short(8); w.Short(1); },
         "abcdefgh" "fg" "cd" "dd"},
    });
}

TEST_F(LzDecoder, RepeatBeforeAnyMatchCopiesNothingAndEntersDistanceZero)
{
    StreamWriter w;
    w.Tables();
    w.Literal('x');
    w.Repeat();
    w.Literal('y');
    EXPECT_EQ(Unpack(w.out.bytes, 2), "xy");
    EXPECT_EQ(context->recentIndex, 1u);
    EXPECT_EQ(context->recentDistances[0], 0u);
    EXPECT_EQ(context->unpackedLeft, -1);
}

TEST_F(LzDecoder, RecentDistancesFormARingOfFour)
{
    // "ABCDEFGH", then d1 = 3 ("FG") and d2 = 7 ("DE"): index 12 holds the next byte.
    const auto base = [](StreamWriter& w) { w.Literals("ABCDEFGH"); w.Short(3); w.Short(7); };
    const std::string start = "ABCDEFGHFGDE";
    ExpectStreams(*this, {
        {"257 takes d2", [&](StreamWriter& w) { base(w); w.Recent(1, 2); }, start + "FG"},
        {"258 takes d1", [&](StreamWriter& w) { base(w); w.Recent(2, 2); }, start + "GD"},
        {"a repeat of d2 makes 257 give d2",
         [&](StreamWriter& w) { base(w); w.Repeat(); w.Recent(1, 2); }, start + "FG" "HF"},
        {"a repeat of d2 makes 258 give d2 as well",
         [&](StreamWriter& w) { base(w); w.Repeat(); w.Recent(2, 2); }, start + "FG" "HF"},
        {"after 258 (d1), 257 gives d1", [&](StreamWriter& w) { base(w); w.Recent(2, 2); w.Recent(1, 2); },
         start + "GD" "EG"},
        {"after 258 (d1), 258 gives d2", [&](StreamWriter& w) { base(w); w.Recent(2, 2); w.Recent(2, 2); },
         start + "GD" "HF"},
        {"after 258 (d1), 259 gives d1", [&](StreamWriter& w) { base(w); w.Recent(2, 2); w.Recent(3, 2); },
         start + "GD" "EG"},
        {"260 reaches the oldest of four",
         [&](StreamWriter& w) { base(w); w.Short(2); w.Short(5); w.Recent(4, 3); },
         start + "DE" "GD" "EGD"},
    });
}

TEST_F(LzDecoder, FarDistancesLengthenMatches)
{
    // 'A', a match into the zeroed window, then '!' right behind the match's true end.
    struct Increase {
        uint32_t distance;
        uint32_t added;
    };
    std::vector<StreamCase> cases;
    static const std::string names[] = {"long 0x1FFF", "long 0x2000", "long 0x3FFFF", "long 0x40000",
                                        "recent 0x100", "recent 0x101", "recent 0x2000", "recent 0x40000"};
    const Increase longMatch[] = {{0x1FFF, 0}, {0x2000, 1}, {0x3FFFF, 1}, {0x40000, 2}};
    for (int i = 0; i < 4; i++) {
        const Increase c = longMatch[i];
        cases.push_back({names[i].c_str(), [c](StreamWriter& w) { w.Literal('A'); w.Match(3, c.distance); w.Literal('!'); },
                         std::string("A").append(3 + c.added, '\0') + "!"});
    }
    // For 257..260 the distance comes from the ring, entered by a first match of its own.
    const Increase recent[] = {{0x100, 0}, {0x101, 1}, {0x2000, 2}, {0x40000, 3}};
    const uint32_t firstAdded[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; i++) {
        const Increase c = recent[i];
        cases.push_back({names[4 + i].c_str(),
                         [c](StreamWriter& w) { w.Literal('A'); w.Match(3, c.distance); w.Recent(1, 2); w.Literal('!'); },
                         std::string("A").append(3 + firstAdded[i], '\0').append(2 + c.added, '\0') + "!"});
    }
    ExpectStreams(*this, cases);
}

TEST_F(LzDecoder, TheLastMatchIsWrittenWholeEvenPastTheEntrySize)
{
    StreamWriter w;
    w.Tables();
    w.Literal('a');
    w.Match(5, 1);
    EXPECT_EQ(Unpack(w.out.bytes, 3), "aaaaaa");
    EXPECT_EQ(context->unpackedLeft, -4);
}

// An entry that ends with the last literal of a run, the next symbol a match of the stream's
// next entry: at every size, so runs of literals end at every offset, the match stays unread.
TEST_F(LzDecoder, AMatchAfterTheEntrysLastLiteralIsLeftUnread)
{
    std::string text;
    for (uint32_t i = 0; i < 64; i++)
        text += static_cast<char>('a' + i * 7 % 26);
    for (uint32_t size = 1; size <= text.size(); size++) {
        SCOPED_TRACE("entry of " + std::to_string(size));
        StreamWriter w;
        w.Tables();
        w.Literals(text.substr(0, size));
        w.Match(5, 1);
        w.Literals(text);
        ASSERT_EQ(Unpack(w.out.bytes, size), text.substr(0, size));
        EXPECT_EQ(context->unpackedLeft, -1);
    }
}

TEST_F(LzDecoder, AnEmptyEntryStillReadsItsTables)
{
    StreamWriter w;
    w.Tables();
    EXPECT_EQ(Unpack(w.out.bytes, 0), "");
    EXPECT_TRUE(sink->writes.empty());
    EXPECT_EQ(context->mainTable.limits[9], MAIN_SYMBOLS << 7);
    EXPECT_EQ(context->fileCrc, CRC32_START);
}

TEST_F(LzDecoder, TableChangeMidEntrySwitchesCodes)
{
    StreamTables small;
    small.mainLengths.assign(MAIN_SYMBOLS, 0);
    small.mainLengths['p'] = 1;
    small.mainLengths['q'] = 1;
    StreamWriter next(small);
    next.Tables();
    next.Literals("qpq");

    StreamWriter w;
    w.Tables();
    w.Literals("ab");
    w.NewTables();
    for (size_t i = 0; i < next.out.bitCount; i++)
        w.out.Put((next.out.bytes[i / 8] >> (7 - i % 8)) & 1, 1);
    EXPECT_EQ(Unpack(w.out.bytes, 5), "abqpq");
}

// The longest steps, after short literals and before 15-bit ones, at every bit phase: a long
// match of 51 bits (15-bit symbol, 5 length bits, 15-bit distance slot, 16 distance bits), a
// recent match of 35, a short one. Whatever a step reads, the next symbol must decode from the
// bits that follow it, across refills of the bit buffer and of the input.
TEST_F(LzDecoder, LongestStepsBackToBackDecodeAtEveryBitPhase)
{
    constexpr uint32_t LONGEST_LENGTH_SLOT = LENGTH_SLOTS - 1;             // 5 extra bits
    constexpr uint32_t LONGEST_DISTANCE_SLOT = DISTANCE_SYMBOLS - 1;       // 16 extra bits
    constexpr uint8_t LONG_LITERAL = 'x';
    constexpr uint8_t SHORT_LITERAL = 'a';
    StreamTables tables;
    tables.mainLengths[SHORT_LITERAL] = 2;
    tables.mainLengths[LONG_LITERAL] = MAX_CODE_LENGTH;
    tables.mainLengths[FIRST_LONG_MATCH + LONGEST_LENGTH_SLOT] = MAX_CODE_LENGTH;
    tables.mainLengths[FIRST_RECENT_MATCH] = MAX_CODE_LENGTH;
    tables.distanceLengths[LONGEST_DISTANCE_SLOT] = MAX_CODE_LENGTH;
    tables.repeatLengths[LONGEST_LENGTH_SLOT] = MAX_CODE_LENGTH;
    StreamWriter w(tables);
    w.Tables();
    // A distance of the whole window reads each byte as it was before the match: still zero here.
    constexpr uint32_t LONGEST_BEFORE_INCREASES = LONGEST_MATCH - 2;
    std::string expected;
    for (uint32_t round = 0; round < 400; round++) {
        // 2-bit literals move the bit phase, and leave the buffer fuller or emptier at a step.
        const std::string filler(round % 11, SHORT_LITERAL);
        w.Literals(filler);
        w.Match(LONGEST_BEFORE_INCREASES, WINDOW_SIZE);
        w.Literal('b');
        w.Literal(LONG_LITERAL);
        w.Recent(1, LONGEST_BEFORE_INCREASES - 1);
        w.Literal(LONG_LITERAL);
        w.Short(256);
        w.Literal(LONG_LITERAL);
        expected += filler + Zeros(LONGEST_MATCH) + "bx" + Zeros(LONGEST_MATCH) + "x" + Zeros(2) + "x";
    }
    ASSERT_LT(expected.size(), WINDOW_SIZE);
    EXPECT_GT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
    EXPECT_EQ(Unpack(w.out.bytes, static_cast<int64_t>(expected.size())), expected);
}

TEST_F(LzDecoder, RunsOfTheLongestQuickLiteralsStopAtTheEntrySizeAcrossARefill)
{
    // Every literal QUICK_BITS long, the most a run of literals takes each, and one longer code
    // to move the bit phase: runs meet the entry's end and the input's refill at every offset.
    constexpr uint8_t PHASE_LITERAL = 'x';
    StreamTables tables;
    tables.mainLengths = std::vector<uint8_t>(MAIN_SYMBOLS, QUICK_BITS);
    tables.mainLengths[PHASE_LITERAL] = MAX_CODE_LENGTH;
    constexpr uint32_t LITERALS = 7000;   // past the input buffer at QUICK_BITS bits each
    for (uint32_t phase = 0; phase < 8; phase++) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        StreamWriter w(tables);
        w.Tables();
        std::string text(phase, PHASE_LITERAL);
        uint32_t state = phase + 1;
        while (text.size() < LITERALS) {
            state = state * 1103515245 + 12345;
            const char c = static_cast<char>(state >> 24);
            text += c == PHASE_LITERAL ? 'y' : c;
        }
        w.Literals(text);
        ASSERT_GT(w.out.bytes.size(), INPUT_BUFFER_SIZE);
        // The first sizes end the entry at every literal of the first runs and their refills.
        std::vector<uint32_t> sizes{6550, 6551, 6552, 6553, 6554, 6555, LITERALS};
        for (uint32_t size = 1; size <= 40; size++)
            sizes.push_back(size);
        for (uint32_t size : sizes)
            ASSERT_EQ(Unpack(w.out.bytes, size), text.substr(0, size)) << "entry of " << size;
    }
}

TEST_F(LzDecoder, ALiteralAtTheWindowsLastIndexWrapsAndFlushesInOrder)
{
    StreamWriter w;
    w.Tables();
    ASSERT_EQ(Unpack(w.out.bytes, 0), "");
    context->writePos = context->flushedPos = WINDOW_MASK;

    StreamWriter next;
    next.Literals("XY");
    EXPECT_EQ(Unpack(next.out.bytes, 2, 1), "XY");
    EXPECT_EQ(window[WINDOW_MASK], 'X');
    EXPECT_EQ(window[0], 'Y');
    EXPECT_EQ(context->writePos, 1u);
    EXPECT_EQ(sink->writes, (std::vector<size_t>{1, 1}));
}

TEST_F(LzDecoder, MatchesEndingAtOrCrossingTheWindowsEndWrap)
{
    struct Case {
        const char* name;
        uint32_t start;
        std::function<void(StreamWriter&)> symbols;
        std::string expected;
        uint32_t writePos;
    };
    const Case cases[] = {
        {"a match ending exactly at the end", WINDOW_SIZE - 8,
         [](StreamWriter& w) { w.Literals("abcd"); w.Match(4, 4); w.Literal('Z'); }, "abcdabcdZ", 1},
        {"a match across the end", WINDOW_SIZE - 6,
         [](StreamWriter& w) { w.Literals("abcd"); w.Match(6, 4); w.Literal('Z'); }, "abcdabcdabZ", 5},
        {"a source across the end", 2,
         [](StreamWriter& w) { w.Literals("xy"); w.Match(10, 8); }, std::string("xy\0\0\0\0\0\0xy\0\0", 12), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWriter w;
        w.Tables();
        ASSERT_EQ(Unpack(w.out.bytes, 0), "");
        context->writePos = context->flushedPos = c.start;
        StreamWriter next;
        c.symbols(next);
        EXPECT_EQ(Unpack(next.out.bytes, static_cast<int64_t>(c.expected.size()), 1), c.expected);
        EXPECT_EQ(context->writePos, c.writePos);
    }
}

// CopyMatch copies in words where that reads what the byte-by-byte copy reads; over every kind
// of overlap and wrap the window must come out as the byte loop leaves it.
TEST_F(LzDecoder, CopyMatchEqualsTheByteLoopForEveryOverlapAndWrap)
{
    const auto pattern = [](uint32_t i) { return static_cast<uint8_t>(i * 131 + (i >> 7)); };
    std::vector<uint8_t> reference(WINDOW_SIZE);
    for (uint32_t i = 0; i < WINDOW_SIZE; i++)
        window[i] = reference[i] = pattern(i);
    context->window = window.data();

    const uint32_t positions[] = {0,           5,  100, 0x80000, WINDOW_SIZE - 300, WINDOW_SIZE - 40, WINDOW_SIZE - 17,
                                  WINDOW_SIZE - 16, WINDOW_SIZE - 8, WINDOW_SIZE - 3};
    const uint32_t distances[] = {0,   1,    2,    3,    4,    5,     6,     7,     8,    9,    10,   11,
                                  12,  13,   14,   15,   16,   17,    100,   255,   256,  0x2000,
                                  WINDOW_SIZE - 300, WINDOW_SIZE - 17, WINDOW_SIZE - 16, WINDOW_SIZE - 15,
                                  WINDOW_SIZE - 9, WINDOW_SIZE - 8, WINDOW_SIZE - 7,
                                  WINDOW_SIZE - 2,   WINDOW_SIZE - 1, WINDOW_SIZE};
    // Every length up to one past two words, whole vectors and one past, then longer ones.
    const uint32_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24, 25, 32, 33, 48, 100, 260};
    for (uint32_t start : positions) {
        for (uint32_t distance : distances) {
            for (uint32_t length : lengths) {
                context->writePos = start;
                context->matchDistance = distance;
                context->matchLength = length;
                CopyMatch(context.get());
                uint32_t at = start;
                for (uint32_t n = 0; n < length; n++) {
                    reference[at] = reference[(at - distance) & WINDOW_MASK];
                    at = (at + 1) & WINDOW_MASK;
                }
                ASSERT_EQ(context->writePos, at) << start << " " << distance << " " << length;
                // The bytes after the match keep what they held: a word move may cover them.
                for (uint32_t n = length; n < length + 32; n++) {
                    const uint32_t i = (start + n) & WINDOW_MASK;
                    ASSERT_EQ(window[i], reference[i]) << "write position " << start << ", distance " << distance
                                                       << ", length " << length << ", byte after " << n;
                }
                for (uint32_t n = 0; n < length; n++) {
                    const uint32_t i = (start + n) & WINDOW_MASK;
                    ASSERT_EQ(window[i], reference[i])
                        << "write position " << start << ", distance " << distance << ", length " << length
                        << ", byte " << n;
                    window[i] = reference[i] = pattern(i);
                }
            }
        }
    }
}

// Every kind of symbol, mixed, through the stretch where the loop writes without its tests and
// across the window's end: sources behind the window's start, at the whole window's distance,
// overlapping their match. The output must be what the byte-by-byte definition gives.
TEST_F(LzDecoder, MixedSymbolsAcrossTheWindowsEndEqualTheByteModel)
{
    StreamWriter w;
    w.Tables();
    ASSERT_EQ(Unpack(w.out.bytes, 0), "");
    std::vector<uint8_t> model(WINDOW_SIZE);
    for (uint32_t i = 0; i < WINDOW_SIZE; i++)
        window[i] = model[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    constexpr uint32_t START = WINDOW_SIZE - 3000;
    context->writePos = context->flushedPos = START;

    uint32_t at = START;
    uint32_t ring[RECENT_DISTANCES] = {};
    uint32_t ringIndex = 0;
    uint32_t lastLength = 0;
    uint32_t lastDistance = 0;
    std::string expected;
    const auto copy = [&](uint32_t length, uint32_t distance) {
        ring[ringIndex++ & (RECENT_DISTANCES - 1)] = distance;
        lastLength = length;
        lastDistance = distance;
        for (uint32_t n = 0; n < length; n++, at = (at + 1) & WINDOW_MASK) {
            model[at] = model[(at - distance) & WINDOW_MASK];
            expected += static_cast<char>(model[at]);
        }
    };
    const auto increases = [](uint32_t distance) {
        return static_cast<uint32_t>(distance >= FAR_DISTANCE) + static_cast<uint32_t>(distance >= MIDDLE_DISTANCE);
    };
    const uint32_t distances[] = {1, 2, 3, 7, 8, 15, 16, 17, 300, 2999, 3001, 5000, 0x2000, 0x40000,
                                  WINDOW_SIZE - 16, WINDOW_SIZE - 1, WINDOW_SIZE};
    StreamWriter next;
    uint32_t state = 12345;
    const auto random = [&](uint32_t n) {
        state = state * 1103515245 + 12345;
        return (state >> 8) % n;
    };
    uint32_t longMatches = 0;
    for (uint32_t matches = 0; expected.size() < 9000; matches++) {
        // Mostly a few literals, at times a run long enough to refill the bit buffer within it.
        const uint32_t literals = random(8) == 0 ? random(40) : random(6);
        for (uint32_t i = 0; i < literals; i++) {
            const uint8_t c = static_cast<uint8_t>(random(256));
            next.Literal(c);
            model[at] = c;
            at = (at + 1) & WINDOW_MASK;
            expected += static_cast<char>(c);
        }
        const uint32_t kind = matches < RECENT_DISTANCES ? 0 : random(4);
        if (kind == 0) {
            const uint32_t distance = distances[longMatches++ % std::size(distances)];   // each in turn
            const uint32_t length = 3 + random(random(2) ? 14 : 256);
            next.Match(length, distance);
            copy(length + increases(distance), distance);
        } else if (kind == 1) {
            const uint32_t distance = 1 + random(256);
            next.Short(distance);
            copy(SHORT_MATCH_LENGTH, distance);
        } else if (kind == 2) {
            next.Repeat();
            copy(lastLength, lastDistance);
        } else {
            const uint32_t which = 1 + random(RECENT_DISTANCES);
            const uint32_t distance = ring[(ringIndex - which) & (RECENT_DISTANCES - 1)];
            const uint32_t length = 2 + random(200);
            next.Recent(which, length);
            copy(length + increases(distance) + static_cast<uint32_t>(distance >= NEAR_DISTANCE), distance);
        }
    }
    EXPECT_EQ(Unpack(next.out.bytes, static_cast<int64_t>(expected.size()), 1), expected);
    EXPECT_EQ(context->writePos, at);
    EXPECT_EQ(~context->fileCrc, StandardCrcOfOutput(sink->bytes.size() - expected.size()));
}

TEST_F(LzDecoder, FlushesOnlyWhenTheFreeRoomDropsBelowTheMargin)
{
    StreamWriter w;
    w.Tables();
    ASSERT_EQ(Unpack(w.out.bytes, 0), "");
    // 300 bytes of free room ahead of writePos; everything else is decoded and pending.
    constexpr uint32_t start = 0x1000;
    context->writePos = start;
    context->flushedPos = start + 300;

    StreamWriter next;
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";   // 40 literals
    next.Literals(text);
    const std::string out = Unpack(next.out.bytes, 40, 1);
    // After 31 literals the room is 269: one flush of the pending span across the wrap, then
    // the final flush with the last 9.
    const size_t pending = WINDOW_SIZE - 300;
    EXPECT_EQ(sink->writes, (std::vector<size_t>{WINDOW_SIZE - (start + 300), start + 31, 9}));
    ASSERT_EQ(out.size(), pending + 40);
    EXPECT_EQ(out.substr(pending), text);
}

TEST_F(LzDecoder, TestModeDecodesInFullForTheNextSolidEntry)
{
    StreamWriter w;
    w.Tables();
    w.Literals("ABCD");
    SetEntry(w.out.bytes, 4);
    context->testOnly = 1;
    context->outputStream = nullptr;
    UnpackFile(context.get(), window.data(), 0);
    EXPECT_TRUE(sink->bytes.empty());
    EXPECT_EQ(context->fileCrc, CRC32_START);

    StreamWriter next;
    next.Match(4, 4);
    EXPECT_EQ(Unpack(next.out.bytes, 4, 1), "ABCD");
    EXPECT_EQ(~context->fileCrc, StandardCrcOfOutput());
}

TEST_F(LzDecoder, SolidEntriesKeepTheRingAndTheLastMatch)
{
    StreamWriter w;
    w.Tables();
    w.Literals("abcdef");
    w.Short(4);   // "cd"
    ASSERT_EQ(Unpack(w.out.bytes, 8), "abcdefcd");

    StreamWriter next;
    next.Repeat();        // distance 4, length 2 again: "ef"
    next.Recent(1, 3);    // distance 4: "cde"
    EXPECT_EQ(Unpack(next.out.bytes, 5, 1), "efcde");
}

TEST_F(LzDecoder, NonSolidStartClearsTheWindowAndTheRing)
{
    StreamWriter w;
    w.Tables();
    w.Literals("abcd");
    w.Short(2);
    ASSERT_EQ(Unpack(w.out.bytes, 6), "abcdcd");

    StreamWriter fresh;
    fresh.Tables();
    fresh.Literal('z');
    fresh.Recent(1, 2);   // distance 0 in a cleared ring: copies a byte onto itself
    fresh.Match(3, 4);    // from index 0xFFFFF: a cleared byte, then 'z' and a byte copied onto itself
    const std::string out = Unpack(fresh.out.bytes, 6);
    EXPECT_EQ(out, std::string("z\0\0\0z\0", 6));
    EXPECT_EQ(context->recentIndex, 2u);
}

// What a non-solid start resets, field by field, and that a solid start keeps every one of them:
// the channel, the ring, the last match, the window, the previous table's lengths, the window
// positions. Each is seeded with a value of its own first.
TEST_F(LzDecoder, NonSolidStartResetsEveryCarriedFieldAndASolidStartKeepsThem)
{
    struct Field {
        const char* name;
        std::function<void(ArchiveContext&)> seed;
        std::function<bool(const ArchiveContext&)> reset;   // true when the field holds its start value
    };
    const auto allZero = [](const auto& array) {
        return std::all_of(std::begin(array), std::end(array), [](auto v) { return v == 0; });
    };
    const Field fields[] = {
        {"currentChannel", [](ArchiveContext& c) { c.currentChannel = 3; },
         [](const ArchiveContext& c) { return c.currentChannel == 0; }},
        {"recentDistances", [](ArchiveContext& c) { c.recentDistances[2] = 77; },
         [&](const ArchiveContext& c) { return allZero(c.recentDistances); }},
        {"recentIndex", [](ArchiveContext& c) { c.recentIndex = 5; },
         [](const ArchiveContext& c) { return c.recentIndex == 0; }},
        {"lastMatchLength", [](ArchiveContext& c) { c.lastMatchLength = 9; },
         [](const ArchiveContext& c) { return c.lastMatchLength == 0; }},
        {"lastMatchDistance", [](ArchiveContext& c) { c.lastMatchDistance = 300; },
         [](const ArchiveContext& c) { return c.lastMatchDistance == 0; }},
        {"the window", [](ArchiveContext& c) { c.window[WINDOW_SIZE - 1] = 'w'; c.window[0] = 'v'; },
         [](const ArchiveContext& c) { return c.window[0] == 0 && c.window[WINDOW_SIZE - 1] == 0; }},
        {"previousLengths", [](ArchiveContext& c) { c.previousLengths[LENGTH_TABLE_SIZE - 1] = 4; },
         [&](const ArchiveContext& c) { return allZero(c.previousLengths); }},
        {"flushedPos", [](ArchiveContext& c) { c.flushedPos = 1234; },
         [](const ArchiveContext& c) { return c.flushedPos == 0; }},
        {"writePos", [](ArchiveContext& c) { c.writePos = 4321; },
         [](const ArchiveContext& c) { return c.writePos == 0; }},
    };
    for (int32_t solid : {0, 1}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(f.name) + (solid ? ", solid start" : ", non-solid start"));
            context = std::make_unique<ArchiveContext>();
            std::fill(window.begin(), window.end(), 0);
            context->window = window.data();
            f.seed(*context);
            ASSERT_FALSE(f.reset(*context));
            context->inputPos = 17;
            context->bitPos = 5;
            InitUnpack(context.get(), solid);
            EXPECT_EQ(f.reset(*context), solid == 0);
            EXPECT_EQ(context->inputPos, 0u);   // every start reads its own input from the top
            EXPECT_EQ(context->bitPos, 0u);
        }
    }
}

// A new stream reads zeros ahead of where it writes, wherever the entries before it wrote: one
// small entry, a solid chain that starts further on, and an entry that wraps the window. The new
// stream's match from index 1 reaches index 1 + WINDOW_SIZE - distance.
TEST_F(LzDecoder, NonSolidStartReadsZerosWhereEarlierEntriesWrote)
{
    constexpr uint32_t RUN = 258;
    const auto entry = [](uint32_t runs, bool tables) {
        StreamWriter w;
        if (tables)
            w.Tables();
        w.Literal('x');
        for (uint32_t i = 0; i < runs; i++)
            w.Match(RUN, 1);
        return w.out.bytes;
    };
    const auto size = [](uint32_t runs) { return int64_t{1} + int64_t{RUN} * runs; };
    struct Case {
        const char* name;
        std::vector<uint32_t> runs;   // earlier entries: the first non-solid, the rest solid
        uint32_t readAt;              // index the new stream's match reads from
    };
    const Case cases[] = {
        {"one small entry", {12}, 1000},
        {"a solid chain: the second entry's bytes", {2, 12}, 3000},
        {"an entry larger than the window", {WINDOW_SIZE / RUN + 10}, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.runs.size(); i++)
            ASSERT_EQ(Unpack(entry(c.runs[i], i == 0), size(c.runs[i]), i == 0 ? 0 : 1),
                      std::string(static_cast<size_t>(size(c.runs[i])), 'x'));
        StreamWriter fresh;
        fresh.Tables();
        fresh.Literal('a');
        fresh.Match(3, WINDOW_SIZE + 1 - c.readAt);   // far: 2 bytes added
        fresh.Literal('!');
        EXPECT_EQ(Unpack(fresh.out.bytes, 7), std::string("a").append(5, '\0') + "!");
    }
}

// A solid entry before any table read decodes with tables that were never built: every code
// takes 15 bits through the limits and gives symbol 0, so a few packed bytes end in an overrun
// after a few literals, however large the entry says it is.
TEST_F(LzDecoder, TablesNeverBuiltTakeFifteenBitsASymbolInTheLoop)
{
    const Bytes packed = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};   // 48 bits: three 15-bit symbols
    const std::string out = Unpack(packed, int64_t{1} << 24, 1);
    EXPECT_LE(out.size(), 4u);
    EXPECT_EQ(out, std::string(out.size(), '\0'));
    EXPECT_GE(out.size(), 3u);
}

}  // namespace
