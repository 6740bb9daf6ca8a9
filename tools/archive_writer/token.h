// One coded step of the packed stream, resolved to its symbols and extra bits, and the reader's
// match history that decides which symbols a match can use.
#pragma once

#include <cstdint>

#include "tools/archive_writer/format_symbols.h"

namespace writer {

struct Token {
    uint16_t symbol;          // main symbol
    uint8_t subSymbol;        // distance slot (270..297) or repeat-length slot (257..260)
    uint8_t lengthBits;       // extra bits of the length slot
    uint8_t distanceBits;     // extra bits of the distance (main or short match)
    uint16_t lengthExtra;
    uint32_t distanceExtra;
};

// What the reader remembers of the matches so far: the ring of four distances and the last match.
struct MatchHistory {
    uint32_t recent[RECENT_DISTANCES] = {};
    uint32_t recentIndex = 0;
    uint32_t lastLength = 0;
    uint32_t lastDistance = 0;

    // Distance that symbol FIRST_RECENT_MATCH + age names (age 0 the newest).
    uint32_t Recent(uint32_t age) const { return recent[(recentIndex - 1 - age) & (RECENT_DISTANCES - 1)]; }
    void Enter(uint32_t length, uint32_t distance)
    {
        recent[recentIndex & (RECENT_DISTANCES - 1)] = distance;
        recentIndex++;
        lastLength = length;
        lastDistance = distance;
    }
};

inline Token LiteralToken(uint8_t byte) { return Token{byte, 0, 0, 0, 0, 0}; }

inline Token RepeatToken() { return Token{static_cast<uint16_t>(REPEAT_MATCH), 0, 0, 0, 0, 0}; }

// A match of `length` at the distance of the ring entry `age`; the length includes the increase.
inline Token RecentToken(uint32_t age, uint32_t length, uint32_t distance)
{
    const uint32_t value = length - RecentIncrease(distance) - RECENT_MATCH_MIN;
    const uint32_t slot = LengthSlot(value);
    return Token{static_cast<uint16_t>(FIRST_RECENT_MATCH + age), static_cast<uint8_t>(slot),
                 static_cast<uint8_t>(LENGTH_BITS[slot]), 0, static_cast<uint16_t>(value - LENGTH_BASE[slot]), 0};
}

inline Token ShortToken(uint32_t distance)
{
    const uint32_t slot = ShortSlot(distance);
    return Token{static_cast<uint16_t>(FIRST_SHORT_MATCH + slot), 0, 0, static_cast<uint8_t>(SHORT_DISTANCE_BITS[slot]),
                 0, distance - 1 - SHORT_DISTANCE_BASE[slot]};
}

inline Token MatchToken(uint32_t length, uint32_t distance)
{
    const uint32_t value = length - MatchIncrease(distance) - LONG_MATCH_MIN;
    const uint32_t slot = LengthSlot(value);
    const uint32_t distanceSlot = DistanceSlot(distance);
    return Token{static_cast<uint16_t>(FIRST_LONG_MATCH + slot), static_cast<uint8_t>(distanceSlot),
                 static_cast<uint8_t>(LENGTH_BITS[slot]), static_cast<uint8_t>(DISTANCE_BITS[distanceSlot]),
                 static_cast<uint16_t>(value - LENGTH_BASE[slot]), distance - 1 - DISTANCE_BASE[distanceSlot]};
}

}  // namespace writer
