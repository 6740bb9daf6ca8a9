// Step entries against the plain definition: for every table kind and every bit pattern, the one
// look-up gives the symbol, the bits taken and the value that decoding the code through the limits
// and then reading its extra bits from the slot tables give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unpack/step_entries.h"

namespace {

// The plain decoding of one step: the code through the limits only, then its extra bits.
struct Plain {
    uint32_t symbol;
    uint32_t taken;
    uint32_t extra;
    uint32_t value;   // length or distance; the literal for a literal; 0 where the step has none
};

Plain Decode(const DecodeTable& slowTable, const StepKind* kind, uint64_t bits)
{
    uint32_t length;
    const uint32_t symbol = SymbolOfPeek(&slowTable, static_cast<uint32_t>(bits >> 48), &length);
    const uint64_t after = bits << length;
    const auto read = [after](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(after >> (64 - n)); };
    Plain p{symbol, length, 0, 0};
    if (kind == &MAIN_STEPS) {
        if (symbol < LITERAL_SYMBOLS) {
            p.value = symbol;
        } else if (symbol >= FIRST_LONG_MATCH) {
            const uint32_t k = symbol - FIRST_LONG_MATCH;
            p.extra = LENGTH_BITS[k];
            p.value = LENGTH_BASE[k] + LONG_MATCH_MIN + read(p.extra);
        } else if (symbol >= FIRST_SHORT_MATCH && symbol < MAIN_NEW_TABLES) {
            const uint32_t k = symbol - FIRST_SHORT_MATCH;
            p.extra = SHORT_DISTANCE_BITS[k];
            p.value = SHORT_DISTANCE_BASE[k] + 1 + read(p.extra);
        }
    } else if (kind == &DISTANCE_STEPS) {
        p.extra = DISTANCE_BITS[symbol];
        p.value = DISTANCE_BASE[symbol] + 1 + read(p.extra);
    } else {
        p.extra = LENGTH_BITS[symbol];
        p.value = LENGTH_BASE[symbol] + RECENT_MATCH_MIN + read(p.extra);
    }
    p.taken += p.extra;
    return p;
}

TEST(StepEntries, OneLookUpResolvesWhatTheLimitsAndTheSlotTablesDo)
{
    struct Kind {
        const char* name;
        uint32_t size;
        const StepKind* steps;
    };
    const Kind kinds[] = {{"main", MAIN_SYMBOLS, &MAIN_STEPS},
                          {"distance", DISTANCE_SYMBOLS, &DISTANCE_STEPS},
                          {"recent length", REPEAT_LENGTH_SYMBOLS, &RECENT_LENGTH_STEPS}};
    for (const Kind& kind : kinds) {
        // Lengths: complete and straddling the quick look-up, pseudo-random (incomplete or
        // over-subscribed), every symbol of one length, and a single used symbol per slot end.
        std::vector<std::vector<uint8_t>> sets;
        std::vector<uint8_t> mixed(kind.size);
        for (uint32_t i = 0; i < kind.size; i++)
            mixed[i] = static_cast<uint8_t>(1 + i % MAX_CODE_LENGTH);
        sets.push_back(mixed);
        uint32_t state = 12345;
        for (int round = 0; round < 3; round++) {
            std::vector<uint8_t> random(kind.size);
            for (uint8_t& l : random) {
                state = state * 1103515245 + 12345;
                l = static_cast<uint8_t>((state >> 16) % 16);
            }
            sets.push_back(random);
        }
        sets.push_back(std::vector<uint8_t>(kind.size, 9));
        std::vector<uint8_t> last(kind.size, 0);
        last[kind.size - 1] = 1;
        last[0] = 1;
        sets.push_back(last);
        for (size_t set = 0; set < sets.size(); set++) {
            SCOPED_TRACE(std::string(kind.name) + " set " + std::to_string(set));
            // Built over the look-ups another table left: a rebuild keeps nothing of them.
            DecodeTable table{};
            std::memset(table.quick, 0xA5, sizeof table.quick);
            std::memset(table.entries, 0xA5, sizeof table.entries);
            BuildDecodeTable(sets[set].data(), &table, kind.size, kind.steps);
            for (uint16_t quick : table.quick)
                ASSERT_EQ(quick, 0u) << "the quick look-up of a table with step entries stays clear";
            DecodeTable slow = table;
            std::memset(slow.quick, 0, sizeof slow.quick);
            for (uint32_t v = 0; v <= 0xFFFF; v++) {
                for (uint64_t below : {uint64_t{0}, uint64_t{0xFFFFFFFFFFFF}, uint64_t{0x5A5A5A5A5A5A}}) {
                    const uint64_t bits = uint64_t{v} << 48 | below;
                    const Plain p = Decode(slow, kind.steps, bits);
                    // The index from an earlier copy of the buffer that shares only its top bits.
                    const uint64_t top = bits & ~(~uint64_t{0} >> QUICK_BITS);
                    const uint32_t entry = EntryAt(&table, *kind.steps, top, bits);
                    ASSERT_EQ(EntryTake(entry), p.taken) << "peek " << v << " below " << below;
                    if (kind.steps != &MAIN_STEPS) {
                        ASSERT_EQ(SlotValue(entry, bits), p.value) << "peek " << v << " below " << below;
                        continue;
                    }
                    ASSERT_EQ(EntrySymbol(entry), p.symbol) << "peek " << v;
                    ASSERT_EQ(IsLiteral(entry), p.symbol < LITERAL_SYMBOLS) << "peek " << v;
                    ASSERT_EQ((entry & LONG_MATCH_FLAG) != 0, p.symbol >= FIRST_LONG_MATCH) << "peek " << v;
                    if (p.symbol < LITERAL_SYMBOLS) {
                        ASSERT_EQ(EntryLiteral(entry), p.value) << "peek " << v;
                    } else if (p.symbol >= FIRST_LONG_MATCH ||
                               (p.symbol >= FIRST_SHORT_MATCH && p.symbol < MAIN_NEW_TABLES)) {
                        ASSERT_EQ(MainValue(entry, bits), p.value) << "peek " << v << " below " << below;
                    }
                }
            }
        }
    }
}

}  // namespace
