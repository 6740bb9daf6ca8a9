// The packed format as the writer sees it: the main symbols, the slot tables of lengths and
// distances, and the length increases the reader applies for far distances. Every value here must
// agree with the reader's; the writer's tests check the round trip through it.
#pragma once

#include <cstdint>

namespace writer {

constexpr uint32_t MAIN_ALPHABET = 298;
constexpr uint32_t DISTANCE_ALPHABET = 48;
constexpr uint32_t REPEAT_LENGTH_ALPHABET = 28;
constexpr uint32_t BIT_LENGTH_ALPHABET = 19;
constexpr uint32_t TABLE_LENGTHS = MAIN_ALPHABET + DISTANCE_ALPHABET + REPEAT_LENGTH_ALPHABET;  // 374
constexpr uint32_t MAX_CODE_BITS = 15;
constexpr uint32_t BIT_LENGTH_FIELD_BITS = 4;

// Main symbols.
constexpr uint32_t SYM_REPEAT_LAST = 256;      // same length and distance as the last match
constexpr uint32_t SYM_RECENT_FIRST = 257;     // 257..260: a distance of the ring, newest first
constexpr uint32_t SYM_SHORT_FIRST = 261;      // 261..268: length 2 at a short distance
constexpr uint32_t SYM_NEW_TABLES = 269;       // a table header follows
constexpr uint32_t SYM_MATCH_FIRST = 270;      // 270..297: length slot; a distance slot follows
constexpr uint32_t RECENT_DISTANCES = 4;
constexpr uint32_t SHORT_SLOTS = 8;
constexpr uint32_t LENGTH_SLOTS = 28;

// Code-length symbols of a table header.
constexpr uint32_t CL_REPEAT_PREVIOUS = 16;    // 2 extra bits: 3..6 copies of the length before
constexpr uint32_t CL_ZEROS_SHORT = 17;        // 3 extra bits: 3..10 zeros
constexpr uint32_t CL_ZEROS_LONG = 18;         // 7 extra bits: 11..138 zeros

constexpr uint32_t LENGTH_BASE[LENGTH_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   10,  12,  14,  16,  20,
                                                24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint32_t LENGTH_BITS[LENGTH_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint32_t SHORT_DISTANCE_BASE[SHORT_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint32_t SHORT_DISTANCE_BITS[SHORT_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};

constexpr uint32_t DistanceBase(uint32_t slot)
{
    if (slot < 4)
        return slot;
    if (slot < 34)
        return (2u | (slot & 1)) << (slot / 2 - 1);
    return 0x20000 + (slot - 34) * 0x10000;
}
constexpr uint32_t DistanceBits(uint32_t slot) { return slot < 4 ? 0 : slot < 34 ? slot / 2 - 1 : 16; }

// Lengths a slot can carry before the increases: 3..258 for main matches, 2..257 for the ring.
constexpr uint32_t MATCH_LENGTH_OFFSET = 3;
constexpr uint32_t RECENT_LENGTH_OFFSET = 2;
constexpr uint32_t SLOT_LENGTH_SPAN = 256;     // LENGTH_BASE and LENGTH_BITS cover 0..255
constexpr uint32_t SHORT_MATCH_LENGTH = 2;
constexpr uint32_t MAX_SHORT_DISTANCE = 256;
constexpr uint32_t MAX_DISTANCE = 0x100000;    // a window's length back: the byte about to be replaced

// Distances from which the reader lengthens a match.
constexpr uint32_t FAR_DISTANCE_1 = 0x101;     // ring matches only
constexpr uint32_t FAR_DISTANCE_2 = 0x2000;
constexpr uint32_t FAR_DISTANCE_3 = 0x40000;

constexpr uint32_t MatchIncrease(uint32_t distance)
{
    return (distance >= FAR_DISTANCE_2 ? 1u : 0u) + (distance >= FAR_DISTANCE_3 ? 1u : 0u);
}
constexpr uint32_t RecentIncrease(uint32_t distance)
{
    return MatchIncrease(distance) + (distance >= FAR_DISTANCE_1 ? 1u : 0u);
}

// The longest match any symbol can express: 258 + 2.
constexpr uint32_t MAX_MATCH = MATCH_LENGTH_OFFSET + SLOT_LENGTH_SPAN - 1 + 2;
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
inline uint32_t DistanceSlot(uint32_t distance)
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

static_assert(DistanceBase(33) + (1u << DistanceBits(33)) == 0x20000, "distance slots are contiguous at 34");
static_assert(DistanceBase(47) + (1u << DistanceBits(47)) == MAX_DISTANCE, "distance slots reach a window back");
static_assert(LENGTH_BASE[LENGTH_SLOTS - 1] + (1u << LENGTH_BITS[LENGTH_SLOTS - 1]) == SLOT_LENGTH_SPAN,
              "length slots cover 0..255");
static_assert(SHORT_DISTANCE_BASE[SHORT_SLOTS - 1] + (1u << SHORT_DISTANCE_BITS[SHORT_SLOTS - 1]) ==
                  MAX_SHORT_DISTANCE,
              "short slots cover 0..255");

}  // namespace writer
