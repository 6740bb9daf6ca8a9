// The packed format as the writer sees it: the format's facts under the writer's names, and the
// slot of a length or a distance, the inverse of the slot tables.
#pragma once

#include <cstdint>

#include "unpack/packed_format.h"

namespace writer {

// The writer's names for the format's facts; every value comes from unpack/packed_format.h.
constexpr uint32_t MAIN_ALPHABET = MAIN_SYMBOLS;
constexpr uint32_t DISTANCE_ALPHABET = DISTANCE_SYMBOLS;
constexpr uint32_t REPEAT_LENGTH_ALPHABET = REPEAT_LENGTH_SYMBOLS;
constexpr uint32_t BIT_LENGTH_ALPHABET = BIT_LENGTH_SYMBOLS;
constexpr uint32_t TABLE_LENGTHS = NORMAL_LENGTHS;
constexpr uint32_t MAX_CODE_BITS = MAX_CODE_LENGTH;
using ::BIT_LENGTH_FIELD_BITS;

// Main symbols.
constexpr uint32_t SYM_REPEAT_LAST = REPEAT_MATCH;        // same length and distance as the last match
constexpr uint32_t SYM_RECENT_FIRST = FIRST_RECENT_MATCH; // a distance of the ring, newest first
constexpr uint32_t SYM_SHORT_FIRST = FIRST_SHORT_MATCH;   // length 2 at a short distance
constexpr uint32_t SYM_NEW_TABLES = MAIN_NEW_TABLES;      // a table header follows
constexpr uint32_t SYM_MATCH_FIRST = FIRST_LONG_MATCH;    // length slot; a distance slot follows
using ::RECENT_DISTANCES;
constexpr uint32_t SHORT_SLOTS = SHORT_DISTANCE_SLOTS;
using ::LENGTH_SLOTS;

// Code-length symbols of a table header.
constexpr uint32_t CL_REPEAT_PREVIOUS = BIT_LENGTH_REPEAT;
constexpr uint32_t CL_ZEROS_SHORT = BIT_LENGTH_ZEROS;
constexpr uint32_t CL_ZEROS_LONG = BIT_LENGTH_LONG_ZEROS;

using ::LENGTH_BASE;
using ::LENGTH_BITS;
using ::SHORT_DISTANCE_BASE;
using ::SHORT_DISTANCE_BITS;

constexpr uint32_t DistanceBase(uint32_t slot) { return DISTANCE_BASE[slot]; }
constexpr uint32_t DistanceBits(uint32_t slot) { return DISTANCE_BITS[slot]; }

// Lengths a slot can carry before the increases: 3..258 for main matches, 2..257 for the ring.
constexpr uint32_t MATCH_LENGTH_OFFSET = LONG_MATCH_MIN;
constexpr uint32_t RECENT_LENGTH_OFFSET = RECENT_MATCH_MIN;
constexpr uint32_t SLOT_LENGTH_SPAN = LENGTH_SLOT_SPAN;
using ::SHORT_MATCH_LENGTH;
constexpr uint32_t MAX_SHORT_DISTANCE = SHORT_DISTANCE_SPAN;
constexpr uint32_t MAX_DISTANCE = WINDOW_SIZE;    // a window's length back: the byte about to be replaced

using ::MatchIncrease;
using ::RecentIncrease;

// The longest match any symbol can express: 258 + 2.
constexpr uint32_t MAX_MATCH = LONGEST_MATCH;
constexpr uint32_t MIN_MATCH = 2;

// Slot of every length value 0..255 (the length minus its symbol's offset) and of every short
// distance minus one.
struct SlotTables {
    uint8_t length[SLOT_LENGTH_SPAN];
    uint8_t shortDistance[MAX_SHORT_DISTANCE];
    constexpr SlotTables() : length(), shortDistance()
    {
        for (uint32_t slot = 0; slot < LENGTH_SLOTS; slot++)
            for (uint32_t v = LENGTH_BASE[slot]; v < LENGTH_BASE[slot] + (1u << LENGTH_BITS[slot]); v++)
                length[v] = static_cast<uint8_t>(slot);
        for (uint32_t slot = 0; slot < SHORT_SLOTS; slot++)
            for (uint32_t v = SHORT_DISTANCE_BASE[slot]; v < SHORT_DISTANCE_BASE[slot] + (1u << SHORT_DISTANCE_BITS[slot]);
                 v++)
                shortDistance[v] = static_cast<uint8_t>(slot);
    }
};
inline constexpr SlotTables SLOT_TABLES{};

constexpr uint32_t LengthSlot(uint32_t value) { return SLOT_TABLES.length[value]; }

// Slot of a distance 1..0x100000.
constexpr uint32_t DistanceSlot(uint32_t distance)
{
    const uint32_t value = distance - 1;
    if (value < 4)
        return value;
    if (value >= 0x20000)
        return 34 + ((value - 0x20000) >> 16);
    const uint32_t top = 31 - static_cast<uint32_t>(__builtin_clz(value));   // value >= 4, top >= 2
    return 2 * top + ((value >> (top - 1)) & 1);
}

constexpr uint32_t ShortSlot(uint32_t distance) { return SLOT_TABLES.shortDistance[distance - 1]; }

constexpr bool DistanceSlotsInvert()
{
    for (uint32_t slot = 0; slot < DISTANCE_ALPHABET; slot++) {
        if (DistanceSlot(DistanceBase(slot) + 1) != slot || DistanceSlot(DistanceBase(slot) + (1u << DistanceBits(slot))) != slot)
            return false;
    }
    return true;
}
static_assert(DistanceSlotsInvert(), "DistanceSlot gives every distance the slot that covers it");
static_assert(DistanceBase(33) + (1u << DistanceBits(33)) == 0x20000, "distance slots are contiguous at 34");
static_assert(DistanceBase(47) + (1u << DistanceBits(47)) == MAX_DISTANCE, "distance slots reach a window back");
static_assert(LENGTH_BASE[LENGTH_SLOTS - 1] + (1u << LENGTH_BITS[LENGTH_SLOTS - 1]) == SLOT_LENGTH_SPAN,
              "length slots cover 0..255");
static_assert(SHORT_DISTANCE_BASE[SHORT_SLOTS - 1] + (1u << SHORT_DISTANCE_BITS[SHORT_SLOTS - 1]) ==
                  MAX_SHORT_DISTANCE,
              "short slots cover 0..255");

}  // namespace writer
