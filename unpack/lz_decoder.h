// The LZ decoder: one entry's packed data turned back into its bytes in the 1 MB window, with the
// window, tables and recent distances carried from entry to entry in a solid stream.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"

// Symbols of mainTable.
constexpr uint32_t LITERAL_SYMBOLS = 256;        // 0..255: the byte itself
constexpr uint32_t REPEAT_MATCH = 256;           // the last match again
constexpr uint32_t FIRST_RECENT_MATCH = 257;     // 257..260: a match at one of the four recent distances
constexpr uint32_t FIRST_SHORT_MATCH = 261;      // 261..268: length 2 at a short distance
constexpr uint32_t FIRST_LONG_MATCH = 270;       // 270..297: length slot, then a distance slot

constexpr uint32_t LENGTH_SLOTS = 28;
constexpr uint32_t SHORT_DISTANCE_SLOTS = 8;
constexpr uint32_t RECENT_DISTANCES = 4;

// Match lengths add to their slot's value; longer distances make a match longer still.
constexpr uint32_t LONG_MATCH_MIN = 3;
constexpr uint32_t RECENT_MATCH_MIN = 2;
constexpr uint32_t SHORT_MATCH_LENGTH = 2;
constexpr uint32_t FAR_DISTANCE = 0x40000;       // adds one to a match's length
constexpr uint32_t MIDDLE_DISTANCE = 0x2000;     // adds one more
constexpr uint32_t NEAR_DISTANCE = 0x101;        // adds one to a recent-distance match only
constexpr uint32_t LONGEST_MATCH = 260;

// Length slots (cover 0..255), for long matches and recent-distance matches.
inline constexpr uint8_t LENGTH_BASE[LENGTH_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                                      24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t LENGTH_BITS[LENGTH_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Distance slots (cover 0..0xFFFFF; the distance is the value plus one).
inline constexpr uint32_t DISTANCE_BASE[DISTANCE_SYMBOLS] = {
    0,       1,       2,       3,       4,       6,       8,       12,      16,      24,      32,      48,
    64,      96,      128,     192,     256,     384,     512,     768,     1024,    1536,    2048,    3072,
    4096,    6144,    8192,    12288,   16384,   24576,   32768,   49152,   65536,   98304,   0x20000, 0x30000,
    0x40000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000, 0xA0000, 0xB0000, 0xC0000, 0xD0000, 0xE0000, 0xF0000};
inline constexpr uint8_t DISTANCE_BITS[DISTANCE_SYMBOLS] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                                            5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                                            11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

// Short-distance slots (cover 0..255), for matches of length 2.
inline constexpr uint8_t SHORT_DISTANCE_BASE[SHORT_DISTANCE_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t SHORT_DISTANCE_BITS[SHORT_DISTANCE_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};

static_assert(LENGTH_BASE[LENGTH_SLOTS - 1] + (1u << LENGTH_BITS[LENGTH_SLOTS - 1]) + LONG_MATCH_MIN + 2 ==
                  LONGEST_MATCH + 1,
              "the longest match is the last length slot's top value plus the increases");
static_assert(LONGEST_MATCH < FLUSH_MARGIN, "one match never overwrites bytes not yet written out");

// Decodes one entry: packedLeft packed bytes from packedStream into unpackedLeft bytes, passed to
// the output through FlushWindow. `solid` continues from the state the previous entry left.
void UnpackFile(ArchiveContext* context, uint8_t* window, int32_t solid);

// Resets the decoder for a new entry (only the input position for a solid one).
void InitUnpack(ArchiveContext* context, int32_t solid);

// Carries out the match in matchLength and matchDistance: enters the distance into the ring,
// records it as the last match and copies it byte by byte, so a short distance repeats.
void CopyMatch(ArchiveContext* context);
