// Where a run of tokens is cut into blocks: where the symbols it uses change, halfway or at an
// entry's end, and not where one code serves the whole run.
#include <gtest/gtest.h>

#include "tools/archive_writer/block_split.h"

using namespace writer;

namespace {

// `count` literals cycling through the 16 bytes from `first`.
void AddLiterals(std::vector<Token>& tokens, size_t count, uint8_t first)
{
    for (size_t i = 0; i < count; i++)
        tokens.push_back(LiteralToken(static_cast<uint8_t>(first + i % 16)));
}

}  // namespace

TEST(BlockSplit, CutsWhereTheSymbolsChangeAndNowhereElse)
{
    constexpr size_t LEAST_PART = 256;
    const struct {
        const char* name;
        size_t letters, highBytes;     // literals of 'a'..'p', then of 0x80..0x8F
        std::vector<size_t> entryEnds;
        std::vector<size_t> starts;    // expected
    } cases[] = {
        {"one kind", 6000, 0, {}, {0}},
        {"one kind, entry ends", 6000, 0, {1000, 4000}, {0}},
        {"halves", 3000, 3000, {}, {0, 3000}},
        {"change at an entry end", 1000, 5000, {400, 1000, 5500}, {0, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Token> tokens;
        AddLiterals(tokens, c.letters, 'a');
        AddLiterals(tokens, c.highBytes, 0x80);
        for (const bool headerDue : {true, false}) {
            // A code in force that serves every symbol, or none at a stream's start.
            CodeLengths current;
            if (!headerDue)
                current = ChooseBlockCode(tokens, CodeLengths{}, true).lengths;
            const BlockSplit split = SplitBlock(tokens, c.entryEnds, LEAST_PART, current, headerDue);
            EXPECT_EQ(split.starts, c.starts) << "header due: " << headerDue;
            ASSERT_EQ(split.codes.size(), split.starts.size());
            EXPECT_EQ(split.bits, SplitBits(tokens, split.starts, current, headerDue));
            EXPECT_LE(split.bits, ChooseBlockCode(tokens, current, headerDue).bits);
        }
    }
}
