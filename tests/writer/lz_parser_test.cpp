// The fast levels' parser on its own: the steps it takes where the right one is known, and the
// same tokens however the stream is cut into calls. Round trips through the decoder are in
// round_trip_test.cpp and solid_blocks_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_files.h"
#include "tests/writer/test_data.h"
#include "tools/archive_writer/lz_parser.h"
#include "tools/archive_writer/stream_compressor.h"

using namespace writer;

namespace {

struct Parsed {
    std::vector<Token> tokens;
    uint32_t end = 0;   // where the last call stopped
};

// Parses `bytes` as one stream at `level`, in calls of at most `tokensPerCall` tokens each.
Parsed ParseAll(const std::vector<uint8_t>& bytes, int level, size_t tokensPerCall = SIZE_MAX)
{
    const CompressionSettings settings = SettingsForLevel(level);
    MatchFinder finder(settings.finder);
    finder.Append(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    LzParser parser(finder, settings.parser);
    const CostModel costs;
    MatchHistory history;
    Parsed parsed;
    while (parsed.end < finder.End())
        parsed.end = parser.Parse(parsed.end, finder.End(), costs, history, parsed.tokens,
                                  parsed.tokens.size() + tokensPerCall);
    return parsed;
}

bool IsLiteral(const Token& t) { return t.symbol < REPEAT_MATCH; }

// Length of a window match's token, read back from its slots and extra bits.
uint32_t MatchLengthOf(const Token& t)
{
    const uint32_t distance = DISTANCE_BASE[t.subSymbol] + t.distanceExtra + 1;
    return LENGTH_BASE[t.symbol - FIRST_LONG_MATCH] + t.lengthExtra + LONG_MATCH_MIN + MatchIncrease(distance);
}

// Tokens whose main symbol is in [first, end).

size_t Count(const std::vector<Token>& tokens, uint32_t first, uint32_t end)
{
    size_t n = 0;
    for (const Token& t : tokens)
        n += t.symbol >= first && t.symbol < end;
    return n;
}

}  // namespace

TEST(LzParser, SameTokensHoweverTheCallsAreCut)
{
    std::vector<uint8_t> bytes = TextData(20000, 3);
    const std::vector<uint8_t> more[] = {RandomData(3000, 4), RecordData(200, 5), BinaryData(8000, 6), RunData(5000, 7)};
    for (const std::vector<uint8_t>& m : more)
        bytes.insert(bytes.end(), m.begin(), m.end());
    for (int level = MIN_LEVEL; level <= DEFAULT_LEVEL; level++) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Parsed whole = ParseAll(bytes, level);
        EXPECT_EQ(whole.end, bytes.size());
        for (const size_t perCall : {size_t{1}, size_t{7}, size_t{1000}}) {
            const Parsed cut = ParseAll(bytes, level, perCall);
            EXPECT_EQ(cut.end, bytes.size());
            ASSERT_EQ(cut.tokens.size(), whole.tokens.size()) << perCall << " tokens a call";
            for (size_t i = 0; i < cut.tokens.size(); i++) {
                ASSERT_EQ(cut.tokens[i].symbol, whole.tokens[i].symbol) << "token " << i << ", " << perCall << " a call";
                ASSERT_EQ(cut.tokens[i].distanceExtra, whole.tokens[i].distanceExtra) << "token " << i;
            }
        }
    }
}

TEST(LzParser, RecordsReuseTheRecentDistance)
{
    // Records that differ in one byte: after each difference the match goes on at a distance
    // the ring holds, which it names far more cheaply than a new match.
    const size_t records = 400;
    for (int level = MIN_LEVEL; level <= DEFAULT_LEVEL; level++) {
        const Parsed parsed = ParseAll(RecordData(records, 12), level);
        EXPECT_GT(Count(parsed.tokens, REPEAT_MATCH, FIRST_SHORT_MATCH), records / 2) << "level " << level;
        EXPECT_LT(parsed.tokens.size(), 2 * records) << "level " << level;
    }
}

TEST(LzParser, LazyLevelsWaitOneByteForALongerMatch)
{
    // At the test position "QAB" recurs near, and one byte on "ABCD..." (24 bytes) recurs far.
    // Text around them keeps every position recorded (the greedy level skips through data that
    // does not repeat).
    const std::string longRun = "ABCDEFGHIJKLMNOPQRSTUVWX";
    std::vector<uint8_t> bytes = TextData(4000, 13);
    bytes.insert(bytes.end(), longRun.begin(), longRun.end());
    const std::vector<uint8_t> gap = TextData(3000, 14), filler = TextData(40, 15), tail = TextData(100, 16);
    bytes.insert(bytes.end(), gap.begin(), gap.end());
    for (const char c : std::string("QAB"))
        bytes.push_back(static_cast<uint8_t>(c));
    bytes.insert(bytes.end(), filler.begin(), filler.end());
    const uint32_t test = static_cast<uint32_t>(bytes.size());
    bytes.push_back('Q');
    bytes.insert(bytes.end(), longRun.begin(), longRun.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());

    auto tokensFromTest = [&](int level) {
        const CompressionSettings settings = SettingsForLevel(level);
        MatchFinder finder(settings.finder);
        finder.Append(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        LzParser parser(finder, settings.parser);
        const CostModel costs;
        MatchHistory history;
        std::vector<Token> before, after;
        EXPECT_EQ(parser.Parse(0, test, costs, history, before, SIZE_MAX), test);
        parser.Parse(test, finder.End(), costs, history, after, SIZE_MAX);
        return after;
    };
    // The greedy level takes the near "QAB"; the lazy one codes 'Q' and takes the long match.
    const std::vector<Token> greedy = tokensFromTest(MIN_LEVEL), lazy = tokensFromTest(DEFAULT_LEVEL);
    ASSERT_GE(greedy.size(), 2u);
    ASSERT_GE(lazy.size(), 2u);
    ASSERT_GE(greedy[0].symbol, FIRST_LONG_MATCH);
    EXPECT_EQ(MatchLengthOf(greedy[0]), 3u);
    EXPECT_TRUE(IsLiteral(lazy[0]) && lazy[0].symbol == 'Q');
    ASSERT_GE(lazy[1].symbol, FIRST_LONG_MATCH);
    EXPECT_EQ(MatchLengthOf(lazy[1]), longRun.size());
}

// A finder promised a small stream starts with a small history and small chains; given more, it
// grows them with every link in place, so it finds what a finder sized for any stream finds.
TEST(LzParser, SameTokensWhenTheFinderOutgrowsItsPromise)
{
    // More than the first part, less than all; enough that the heads are as many as for any stream.
    constexpr uint64_t PROMISED = 70000;
    const std::vector<uint8_t> first = TextData(50000, 21), second = TextData(300000, 22);
    auto parse = [&](uint64_t promised) {
        const CompressionSettings settings = SettingsForLevel(DEFAULT_LEVEL);
        MatchFinder finder(settings.finder, promised);
        LzParser parser(finder, settings.parser);
        const CostModel costs;
        MatchHistory history;
        std::vector<Token> tokens;
        finder.Append(first.data(), static_cast<uint32_t>(first.size()), 0);
        uint32_t pos = parser.Parse(0, finder.End(), costs, history, tokens, SIZE_MAX);
        // The second part repeats the first at its start: matches reach back across the growth.
        finder.Append(first.data(), static_cast<uint32_t>(first.size()), pos);
        finder.Append(second.data(), static_cast<uint32_t>(second.size()), pos);
        parser.Parse(pos, finder.End(), costs, history, tokens, SIZE_MAX);
        return tokens;
    };
    const std::vector<Token> sized = parse(UNKNOWN_STREAM_BYTES), grown = parse(PROMISED);
    ASSERT_EQ(sized.size(), grown.size());
    for (size_t i = 0; i < sized.size(); i++)
        ASSERT_TRUE(sized[i].symbol == grown[i].symbol && sized[i].subSymbol == grown[i].subSymbol &&
                    sized[i].lengthExtra == grown[i].lengthExtra && sized[i].distanceExtra == grown[i].distanceExtra)
            << "token " << i;
    EXPECT_LT(sized.size(), first.size() + second.size() / 2) << "the repeat was found";
}
