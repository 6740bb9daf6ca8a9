// Bits a step would cost under the code lengths in force: the parser's measure for choosing
// between literals and the kinds of match. A symbol the current code lacks is priced by estimate,
// since the block that uses it sends a new code.
#pragma once

#include <cstdint>

#include "tools/archive_writer/format_symbols.h"

namespace writer {

struct CodeLengths;

class CostModel {
public:
    CostModel();   // estimates for a stream that has no code yet
    void Update(const CodeLengths& lengths);

    uint32_t Literal(uint8_t byte) const { return main_[byte]; }
    uint32_t Repeat() const { return main_[SYM_REPEAT_LAST]; }
    uint32_t Recent(uint32_t age, uint32_t length, uint32_t distance) const
    {
        const uint32_t value = length - RecentIncrease(distance) - RECENT_LENGTH_OFFSET;
        const uint32_t slot = LengthSlot(value);
        return main_[SYM_RECENT_FIRST + age] + repeat_[slot] + LENGTH_BITS[slot];
    }
    uint32_t Short(uint32_t distance) const
    {
        const uint32_t slot = ShortSlot(distance);
        return main_[SYM_SHORT_FIRST + slot] + SHORT_DISTANCE_BITS[slot];
    }
    uint32_t Match(uint32_t length, uint32_t distance) const
    {
        const uint32_t value = length - MatchIncrease(distance) - MATCH_LENGTH_OFFSET;
        const uint32_t slot = LengthSlot(value);
        const uint32_t distanceSlot = DistanceSlot(distance);
        return main_[SYM_MATCH_FIRST + slot] + LENGTH_BITS[slot] + distance_[distanceSlot] + DistanceBits(distanceSlot);
    }

private:
    uint8_t main_[MAIN_ALPHABET];
    uint8_t distance_[DISTANCE_ALPHABET];
    uint8_t repeat_[REPEAT_LENGTH_ALPHABET];
};

}  // namespace writer
