// Bits a step would cost under the code lengths in force: the parser's measure for choosing
// between literals and the kinds of match. A symbol the current code lacks is priced by estimate,
// since the block that uses it sends a new code.
#pragma once

#include <cstdint>

#include "tools/archive_writer/format_symbols.h"

namespace writer {

struct CodeLengths;

// A symbol missing from the code is used rarely: price it above what the code gives most others.
constexpr uint32_t MISSING_SYMBOL_BITS = 12;

class CostModel {
public:
    CostModel();   // estimates for a stream that has no code yet
    // Prices under `lengths`; a symbol they lack costs `missingBits`.
    void Update(const CodeLengths& lengths, uint32_t missingBits = MISSING_SYMBOL_BITS);

    uint32_t Literal(uint8_t byte) const { return main_[byte]; }
    uint32_t Repeat() const { return main_[REPEAT_MATCH]; }
    uint32_t Recent(uint32_t age, uint32_t length, uint32_t distance) const
    {
        return main_[FIRST_RECENT_MATCH + age] + recentLength_[length - RecentIncrease(distance) - RECENT_MATCH_MIN];
    }
    uint32_t Short(uint32_t distance) const
    {
        const uint32_t slot = ShortSlot(distance);
        return main_[FIRST_SHORT_MATCH + slot] + SHORT_DISTANCE_BITS[slot];
    }
    uint32_t Match(uint32_t length, uint32_t distance) const
    {
        return MatchLength(length - MatchIncrease(distance) - LONG_MATCH_MIN) + MatchDistance(distance);
    }
    // Match in two parts, for a parser that weighs many lengths at one distance: the length's
    // symbol and extra bits by its value (the length less its offset and increase), and the
    // distance's slot and extra bits.
    uint32_t MatchLength(uint32_t value) const { return matchLength_[value]; }
    uint32_t MatchDistance(uint32_t distance) const
    {
        const uint32_t slot = DistanceSlot(distance);
        return distance_[slot] + DISTANCE_BITS[slot];
    }

private:
    uint8_t main_[MAIN_SYMBOLS];
    uint8_t distance_[DISTANCE_SYMBOLS];
    uint8_t repeat_[REPEAT_LENGTH_SYMBOLS];
    // By length value 0..255: the main symbol of a match's length slot with its extra bits, and
    // the repeat-length slot of a ring match with its extra bits.
    uint8_t matchLength_[LENGTH_SLOT_SPAN];
    uint8_t recentLength_[LENGTH_SLOT_SPAN];

    void FillLengths();
};

}  // namespace writer
