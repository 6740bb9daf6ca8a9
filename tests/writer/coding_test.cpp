// The writer's coding pieces against the reader's: bits come back from ReadBits as they were put,
// code lengths are limited and complete, the canonical codes decode with the reader's tables, and
// every table header reads back with ReadCodeTables to exactly the lengths planned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <queue>

#include "archive/archive_context.h"
#include "tools/archive_writer/bit_writer.h"
#include "tools/archive_writer/huffman_code.h"
#include "tools/archive_writer/table_header.h"
#include "unpack/bit_input.h"
#include "unpack/code_tables.h"

using namespace writer;

namespace {

// The context comes from calloc, so it must go back through free. The default deleter would call
// delete on it.
struct ContextDeleter {
    void operator()(ArchiveContext* c) const { std::free(c); }
};
using Context = std::unique_ptr<ArchiveContext, ContextDeleter>;

// A context whose input buffer holds `bytes`, as a first fill leaves it.
Context ContextOver(const std::vector<uint8_t>& bytes)
{
    // Zeroed memory puts the read position at the first bit and makes the previous code lengths
    // all zero, which is the state the tests count on before they set anything else.
    Context context(static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext))));
    EXPECT_LE(bytes.size(), INPUT_BUFFER_SIZE - 2);
    std::copy(bytes.begin(), bytes.end(), context->inputBuffer);
    context->inputEnd = context->validEnd = static_cast<uint32_t>(bytes.size());
    return context;
}

// The byte position is widened before it is multiplied. Example: byte 8 and bit 2 make 66 bits.
uint64_t BitsRead(const ArchiveContext* c) { return uint64_t{c->inputPos} * 8 + c->bitPos; }

// Total bits and depth of an optimal unlimited code, by the classic merging of the two lightest.
struct Unlimited {
    // The cost is the sum of all merged weights, because each merge puts one more bit on every
    // symbol below it. Weights 1, 1, 2 merge to 2 and then 4, which costs 6 bits: lengths 2, 2 and
    // 1.
    uint64_t cost = 0;
    uint32_t depth = 0;
};
Unlimited HuffmanCode(const std::vector<uint32_t>& frequencies)
{
    using Item = std::pair<uint64_t, uint32_t>;   // weight, depth of the subtree
    // std::greater turns the queue into one with the lightest item on top. Of equal weights the
    // shallower subtree comes first, which gives the least depth among the optimal codes, so the
    // depth tells whether a length limit really binds.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (uint32_t f : frequencies)
        if (f != 0)
            queue.push({f, 0});
    Unlimited code;
    while (queue.size() > 1) {
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        code.cost += a.first + b.first;
        queue.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    // Zero or one used symbol needs no merge, so depth and cost stay 0.
    code.depth = queue.empty() ? 0 : queue.top().second;
    return code;
}

// Each merged weight is at once among the two lightest again, so the code tree is a single chain
// of depth n - 1: 15 symbols need 14 bits, 19 need 18. Needs n of at least 2, as the list starts
// with two weights.
std::vector<uint32_t> Fibonacci(size_t n)
{
    std::vector<uint32_t> f{1, 1};
    while (f.size() < n)
        f.push_back(f[f.size() - 1] + f[f.size() - 2]);
    return f;
}

// Repeatable weights: the same seed gives the same list on every run. About one symbol in five is
// unused, and about a third of the others weigh up to 200 times more, so that code lengths spread
// widely.
std::vector<uint32_t> Skewed(size_t n, uint32_t seed)
{
    std::vector<uint32_t> f(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; i++) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1103515245u + 12345u;
        f[i] = (state >> 16) % 5 == 0 ? 0 : 1 + ((state >> 8) % 1000) * ((state >> 20) % 3 == 0 ? 200 : 1);
    }
    return f;
}

}  // namespace

TEST(BitWriter, FieldsReadBackThroughTheReader)
{
    // The widths keep fields off byte boundaries: the first three take 5 bits, so 0xABCD starts in
    // the middle of a byte and ends in another. The seven zero bits check that a zero value still
    // takes its room.
    const struct {
        uint32_t value, count;
    } fields[] = {{1, 1}, {0, 1}, {0x5, 3}, {0xABCD, 16}, {0, 7}, {0x7FFF, 15}, {0x3, 2}, {0xFFFF, 16}, {0x12, 5}};
    BitWriter out;
    uint64_t total = 0;
    for (const auto& f : fields) {
        out.Put(f.value, f.count);
        total += f.count;
    }
    EXPECT_EQ(out.BitCount(), total);
    // Padding counts as bits put: 66 become 72, which is why `total` is kept apart for the checks
    // below.
    out.AlignToByte();
    EXPECT_EQ(out.BitCount() % 8, 0u);
    Context context = ContextOver(out.Bytes());
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(ReadBits(context.get(), fields[i].count), fields[i].value) << "field " << i;
    // The reader stops after the 66 bits of the fields and leaves the 6 padding bits unread.
    EXPECT_EQ(BitsRead(context.get()), total);
    EXPECT_EQ(out.Bytes().size(), (total + 7) / 8) << "padded to a whole byte, no more";
}

// The writer keeps whole bytes back until it holds a few; Bytes must still hand over every whole
// byte put so far, and bytes dropped after a hand-over must not come back.
TEST(BitWriter, BytesHoldEveryWholeByteSoFar)
{
    BitWriter out;
    out.Put(0xA5, 8);
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>{0xA5});
    out.Put(0x3, 4);
    EXPECT_EQ(out.Bytes().size(), 1u) << "a partial byte stays behind";
    // Only the byte already handed over goes. The four bits 0011 put after it must survive, and
    // with the next four, 1100, they make 0x3C.
    out.DropBytes();
    out.Put(0xC, 4);
    // 25 ones and 3 zeros fill three bytes with 0xFF and leave the bits 1000, which do not make a
    // byte yet.
    out.Put(0x1FFFFFF, 25);
    out.Put(0x0, 3);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x3C, 0xFF, 0xFF, 0xFF})) << "after the drop, only the new bytes";
    out.AlignToByte();
    // The count goes on over the dropped byte: 8 + 4 + 4 + 25 + 3 = 44 bits, padded to 48, though
    // Bytes now holds 5 bytes. The padding turns the last bits 1000 into 0x80.
    EXPECT_EQ(out.BitCount(), 48u);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x3C, 0xFF, 0xFF, 0xFF, 0x80}));
}

TEST(LimitedCodeLengths, LimitedCompleteAndOptimal)
{
    const struct {
        const char* name;
        std::vector<uint32_t> frequencies;
        uint32_t limit;
    } cases[] = {
        {"fibonacci weights over 40 symbols", Fibonacci(40), 15},
        {"fibonacci weights over 15 symbols", Fibonacci(15), 15},
        {"fibonacci weights over 19 symbols", Fibonacci(19), 15},
        {"fibonacci weights, tight limit", Fibonacci(16), 5},
        {"skewed main alphabet", Skewed(298, 7), 15},
        {"skewed distance alphabet", Skewed(48, 3), 15},
        {"uniform main alphabet", std::vector<uint32_t>(298, 9), 15},
        {"two symbols", {0, 5, 0, 0, 1}, 15},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> lengths = LimitedCodeLengths(c.frequencies, c.limit);
        uint64_t cost = 0;
        uint32_t longest = 0;
        for (size_t i = 0; i < lengths.size(); i++) {
            // A symbol has a code exactly when it occurs. A missing code could not be sent, and a
            // needless one would take code space from the others.
            EXPECT_EQ(lengths[i] != 0, c.frequencies[i] != 0) << c.name << ", symbol " << i;
            cost += uint64_t{lengths[i]} * c.frequencies[i];
            longest = std::max<uint32_t>(longest, lengths[i]);
        }
        EXPECT_LE(longest, c.limit) << c.name;
        // A code of length l takes 2^(limit - l) of the 2^limit places. Lengths 1, 2, 3, 3 with a
        // limit of 3 take 4 + 2 + 1 + 1 = 8, all of them. A smaller sum leaves bit patterns
        // without a symbol, and a larger one cannot be decoded.
        EXPECT_EQ(KraftSum(lengths, c.limit), uint64_t{1} << c.limit) << c.name << ": not a complete code";
        const Unlimited best = HuffmanCode(c.frequencies);
        // No prefix code costs less than the unlimited optimum, so a lower cost would mean that
        // the lengths or the reference are wrong.
        EXPECT_GE(cost, best.cost) << c.name;
        // Where the limit does not bind, nothing is given away.
        if (best.depth <= c.limit) {
            EXPECT_EQ(cost, best.cost) << c.name;
        } else {
            // A code that the limit forces to be shorter than the optimal depth must use the limit
            // in full.
            EXPECT_EQ(longest, c.limit) << c.name << ": the limit binds";
        }
    }
    // A single symbol still gets a one-bit code; no symbol at all gets none.
    EXPECT_EQ(LimitedCodeLengths({0, 0, 4}, 15), (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(LimitedCodeLengths({0, 0}, 15), (std::vector<uint8_t>{0, 0}));
}

TEST(CanonicalCodes, DecodeWithTheReadersTables)
{
    // Codes count up within a length and gain a zero bit on the right for each step to a longer
    // one: 0, then 0 + 1 shifted to 10, then 10 + 1 shifted to 110, then 111.
    EXPECT_EQ(CanonicalCodes({1, 2, 3, 3}), (std::vector<uint16_t>{0b0, 0b10, 0b110, 0b111}));
    // The 28 Fibonacci weights would need 27 bits without a limit, so that alphabet tests limited
    // codes. The last one is the smallest with two codes, one bit each.
    const std::vector<std::vector<uint32_t>> alphabets = {Skewed(298, 11), Skewed(48, 5), Fibonacci(28), {3, 1}};
    for (size_t a = 0; a < alphabets.size(); a++) {
        const std::vector<uint8_t> lengths = LimitedCodeLengths(alphabets[a], 15);
        const std::vector<uint16_t> codes = CanonicalCodes(lengths);
        std::vector<uint32_t> sent;
        BitWriter out;
        // Every coded symbol, forwards and backwards, so each code meets different neighbours.
        for (int pass = 0; pass < 2; pass++) {
            for (size_t k = 0; k < lengths.size(); k++) {
                const size_t s = pass == 0 ? k : lengths.size() - 1 - k;
                if (lengths[s] != 0) {
                    out.Put(codes[s], lengths[s]);
                    sent.push_back(static_cast<uint32_t>(s));
                }
            }
        }
        out.AlignToByte();
        Context context = ContextOver(out.Bytes());
        DecodeTable table{};
        BuildDecodeTable(lengths.data(), &table, static_cast<uint32_t>(lengths.size()));
        for (size_t i = 0; i < sent.size(); i++) {
            // The result is left in the context and the input moves on by one code, so symbols
            // must be decoded in the order they were sent.
            DecodeSymbol(context.get(), &table);
            // ASSERT, because after one wrong symbol the reader may be out of step and later
            // mismatches would say nothing new.
            ASSERT_EQ(context->decodedSymbol, sent[i]) << "alphabet " << a << ", symbol " << i;
        }
    }
}

TEST(TableHeader, ReadsBackToThePlannedLengths)
{
    // The result depends on the arguments alone, so two calls with the same ones give the same
    // code. The "small change" case below needs that: its previous code is the one `nudged` was
    // made from.
    auto lengthsFrom = [](uint32_t seed, bool emptyDistances) {
        CodeLengths l;
        std::vector<uint8_t> m = LimitedCodeLengths(Skewed(MAIN_SYMBOLS, seed), 15);
        std::vector<uint8_t> d = LimitedCodeLengths(Skewed(DISTANCE_SYMBOLS, seed + 1), 15);
        std::vector<uint8_t> r = LimitedCodeLengths(Skewed(REPEAT_LENGTH_SYMBOLS, seed + 2), 15);
        std::copy(m.begin(), m.end(), l.Main());
        if (!emptyDistances)
            std::copy(d.begin(), d.end(), l.Distance());
        std::copy(r.begin(), r.end(), l.Repeat());
        return l;
    };
    CodeLengths flat;   // long stretches of one length: runs of 16
    for (uint32_t i = 0; i < 256; i++)
        flat.all[i] = 8;
    flat.all[MAIN_NEW_TABLES] = 8;
    CodeLengths sparse;   // a code every few symbols: zero runs of 17
    // The step is 3 to 9 positions, so there are gaps of 2 to 8 zeros between lengths of 4 to 8:
    // positions 0, 3, 9 and 14 come first.
    for (uint32_t i = 0; i < NORMAL_LENGTHS; i += 3 + i % 7)
        sparse.all[i] = static_cast<uint8_t>(4 + i % 5);
    CodeLengths nudged = lengthsFrom(1, false);   // the previous code with a few lengths changed
    // Swapping between coded and not coded makes sure that this position differs from the previous
    // code, whatever the seed gave it.
    nudged.all[3] = static_cast<uint8_t>(nudged.all[3] == 0 ? 9 : 0);
    nudged.all[100] = 15;
    const struct {
        const char* name;
        CodeLengths next, previous;
    } cases[] = {
        {"fresh stream", lengthsFrom(1, false), CodeLengths{}},
        {"no distances, zero runs", lengthsFrom(2, true), CodeLengths{}},
        {"flat literals", flat, CodeLengths{}},
        {"sparse code", sparse, CodeLengths{}},
        {"small change to the previous code", nudged, lengthsFrom(1, false)},
        {"unrelated previous code", lengthsFrom(3, false), lengthsFrom(4, true)},
    };
    // These two gather what the plans of all cases used. The checks after the loop then fail if a
    // changed planner no longer takes one of these paths, which would otherwise go untested
    // unnoticed.
    bool usedKeep = false;
    uint32_t used[BIT_LENGTH_SYMBOLS] = {};
    for (const auto& c : cases) {
        const TableHeaderPlan plan = PlanTableHeader(c.next, c.previous);
        BitWriter out;
        WriteTableHeader(out, plan);
        EXPECT_EQ(out.BitCount(), plan.bits) << c.name;
        out.AlignToByte();
        Context context = ContextOver(out.Bytes());
        // The reader must start from the same previous lengths the plan was made against, since a
        // header that keeps them sends only differences.
        std::copy(c.previous.all.begin(), c.previous.all.end(), context->previousLengths);
        ReadCodeTables(context.get());
        // The reader must stop exactly where the header ends, or the symbols behind it would be
        // read from the wrong bit.
        EXPECT_EQ(BitsRead(context.get()), plan.bits) << c.name;
        EXPECT_EQ(context->audioMode, 0u) << c.name;
        for (uint32_t i = 0; i < NORMAL_LENGTHS; i++)
            ASSERT_EQ(context->previousLengths[i], c.next.all[i]) << c.name << ", position " << i;
        usedKeep = usedKeep || plan.keep;
        for (const BitLengthStep& step : plan.steps)
            used[step.symbol]++;
    }
    EXPECT_TRUE(usedKeep) << "a small change is sent as differences";
    EXPECT_GT(used[BIT_LENGTH_REPEAT], 0u);
    EXPECT_GT(used[BIT_LENGTH_ZEROS], 0u);
    EXPECT_GT(used[BIT_LENGTH_LONG_ZEROS], 0u);
}
