// The writer's side of the packed format: the slot of a length or a distance, the inverse of the
// slot tables of unpack/packed_format.h (whose names the writer uses for every other fact).
#pragma once

#include <cstdint>

#include "unpack/packed_format.h"

namespace writer {

// Slot of every length value 0..255 (the length minus its symbol's offset) and of every short
// distance minus one.
struct SlotTables {
    uint8_t length[LENGTH_SLOT_SPAN];
    uint8_t shortDistance[SHORT_DISTANCE_SPAN];
    constexpr SlotTables() : length(), shortDistance()
    {
        for (uint32_t slot = 0; slot < LENGTH_SLOTS; slot++)
            for (uint32_t v = LENGTH_BASE[slot]; v < LENGTH_BASE[slot] + (1u << LENGTH_BITS[slot]); v++)
                length[v] = static_cast<uint8_t>(slot);
        for (uint32_t slot = 0; slot < SHORT_DISTANCE_SLOTS; slot++)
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
    for (uint32_t slot = 0; slot < DISTANCE_SYMBOLS; slot++) {
        if (DistanceSlot(DISTANCE_BASE[slot] + 1) != slot || DistanceSlot(DISTANCE_BASE[slot] + (1u << DISTANCE_BITS[slot])) != slot)
            return false;
    }
    return true;
}
static_assert(DistanceSlotsInvert(), "DistanceSlot gives every distance the slot that covers it");
static_assert(DISTANCE_BASE[33] + (1u << DISTANCE_BITS[33]) == 0x20000, "distance slots are contiguous at 34");
static_assert(DISTANCE_BASE[47] + (1u << DISTANCE_BITS[47]) == WINDOW_SIZE, "distance slots reach a window back");
static_assert(LENGTH_BASE[LENGTH_SLOTS - 1] + (1u << LENGTH_BITS[LENGTH_SLOTS - 1]) == LENGTH_SLOT_SPAN,
              "length slots cover 0..255");
static_assert(SHORT_DISTANCE_BASE[SHORT_DISTANCE_SLOTS - 1] + (1u << SHORT_DISTANCE_BITS[SHORT_DISTANCE_SLOTS - 1]) ==
                  SHORT_DISTANCE_SPAN,
              "short slots cover 0..255");

}  // namespace writer
