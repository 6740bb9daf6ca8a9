// The packed format's facts, one home for the reader and the writer: the window, the alphabets
// and their symbols, the code-length code, the slot tables of lengths and distances, and the
// length increases of far matches. The decoder and the archive writer both include this, so the
// two sides cannot disagree on any of them.
#pragma once

#include <cstdint>

// The sliding window: a match reaches at most this far back.
constexpr uint32_t WINDOW_SIZE = 0x100000;          // 1 MB
constexpr uint32_t WINDOW_MASK = WINDOW_SIZE - 1;   // every window index is reduced with this

// Alphabets.
constexpr uint32_t BIT_LENGTH_SYMBOLS = 19;
constexpr uint32_t MAIN_SYMBOLS = 298;
constexpr uint32_t DISTANCE_SYMBOLS = 48;
constexpr uint32_t REPEAT_LENGTH_SYMBOLS = 28;
constexpr uint32_t AUDIO_SYMBOLS = 257;
constexpr uint32_t AUDIO_CHANNELS = 4;
constexpr uint32_t MAX_CODE_LENGTH = 15;
constexpr uint32_t LENGTH_TABLE_SIZE = 1028;        // code lengths of one table read (4 x 257)

// Symbols of the main alphabet.
constexpr uint32_t LITERAL_SYMBOLS = 256;        // 0..255: the byte itself
constexpr uint32_t REPEAT_MATCH = 256;           // the last match again
constexpr uint32_t FIRST_RECENT_MATCH = 257;     // 257..260: a match at one of the four recent distances
constexpr uint32_t FIRST_SHORT_MATCH = 261;      // 261..268: length 2 at a short distance
constexpr uint32_t MAIN_NEW_TABLES = 269;        // a table read follows
constexpr uint32_t FIRST_LONG_MATCH = 270;       // 270..297: length slot, then a distance slot
constexpr uint32_t AUDIO_NEW_TABLES = 256;       // a table read follows, in a multimedia table

constexpr uint32_t LENGTH_SLOTS = 28;
constexpr uint32_t SHORT_DISTANCE_SLOTS = 8;
constexpr uint32_t RECENT_DISTANCES = 4;
static_assert(FIRST_RECENT_MATCH + RECENT_DISTANCES == FIRST_SHORT_MATCH &&
                  FIRST_SHORT_MATCH + SHORT_DISTANCE_SLOTS == MAIN_NEW_TABLES &&
                  FIRST_LONG_MATCH + LENGTH_SLOTS == MAIN_SYMBOLS,
              "the main symbols follow one another without a gap");

// Code-length symbols of a table read.
constexpr uint32_t BIT_LENGTH_REPEAT = 16;       // repeat the previous length 3..6 times (2 extra bits)
constexpr uint32_t BIT_LENGTH_ZEROS = 17;        // 3..10 zeros (3 extra bits)
constexpr uint32_t BIT_LENGTH_LONG_ZEROS = 18;   // 11..138 zeros (7 extra bits)
constexpr uint32_t BIT_LENGTH_FIELD_BITS = 4;    // each of the 19 code-length lengths
constexpr uint32_t BIT_LENGTH_REPEAT_BITS = 2;
constexpr uint32_t BIT_LENGTH_REPEAT_MIN = 3;
constexpr uint32_t BIT_LENGTH_ZEROS_BITS = 3;
constexpr uint32_t BIT_LENGTH_ZEROS_MIN = 3;
constexpr uint32_t BIT_LENGTH_LONG_ZEROS_BITS = 7;
constexpr uint32_t BIT_LENGTH_LONG_ZEROS_MIN = 11;

// Table header bits, taken from one 16-bit peek.
constexpr uint32_t TABLE_AUDIO_FLAG = 0x8000;    // multimedia tables follow
constexpr uint32_t TABLE_KEEP_FLAG = 0x4000;     // lengths are differences to the previous read
constexpr uint32_t TABLE_CHANNEL_SHIFT = 12;     // channels - 1, in the next two bits

// Layout of the lengths of a normal table read.
constexpr uint32_t MAIN_LENGTHS_AT = 0;
constexpr uint32_t DISTANCE_LENGTHS_AT = MAIN_LENGTHS_AT + MAIN_SYMBOLS;
constexpr uint32_t REPEAT_LENGTHS_AT = DISTANCE_LENGTHS_AT + DISTANCE_SYMBOLS;
constexpr uint32_t NORMAL_LENGTHS = REPEAT_LENGTHS_AT + REPEAT_LENGTH_SYMBOLS;   // 374
static_assert(AUDIO_CHANNELS * AUDIO_SYMBOLS == LENGTH_TABLE_SIZE, "four channel tables fill a table read");
static_assert(NORMAL_LENGTHS <= LENGTH_TABLE_SIZE, "a normal table read fits the length array");

// Match lengths add to their slot's value; longer distances make a match longer still.
constexpr uint32_t LONG_MATCH_MIN = 3;
constexpr uint32_t RECENT_MATCH_MIN = 2;
constexpr uint32_t SHORT_MATCH_LENGTH = 2;
constexpr uint32_t FAR_DISTANCE = 0x40000;       // adds one to a match's length
constexpr uint32_t MIDDLE_DISTANCE = 0x2000;     // adds one more
constexpr uint32_t NEAR_DISTANCE = 0x101;        // adds one to a recent-distance match only

// What a distance adds to the length its symbol carries: a long match's, and a recent-distance
// match's (which also grows from NEAR_DISTANCE on).
constexpr uint32_t MatchIncrease(uint32_t distance)
{
    return static_cast<uint32_t>(distance >= MIDDLE_DISTANCE) + static_cast<uint32_t>(distance >= FAR_DISTANCE);
}
constexpr uint32_t RecentIncrease(uint32_t distance)
{
    return MatchIncrease(distance) + static_cast<uint32_t>(distance >= NEAR_DISTANCE);
}
constexpr uint32_t SHORTEST_MATCH = 2;           // a short match, or a recent distance's shortest
constexpr uint32_t LONGEST_MATCH = 260;
constexpr uint32_t LENGTH_SLOT_SPAN = 256;       // the length slots cover 0..255
constexpr uint32_t SHORT_DISTANCE_SPAN = 256;    // the short-distance slots cover 0..255

// Length slots, for long matches and recent-distance matches.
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

// Short-distance slots, for matches of length 2.
inline constexpr uint8_t SHORT_DISTANCE_BASE[SHORT_DISTANCE_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t SHORT_DISTANCE_BITS[SHORT_DISTANCE_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};

namespace packed_format_detail {
// Each slot table is contiguous: slot i + 1 starts where slot i's extra bits end.
template <uint32_t N, typename Base, typename Bits>
constexpr bool Contiguous(const Base (&base)[N], const Bits (&bits)[N], uint32_t end)
{
    for (uint32_t i = 0; i + 1 < N; i++) {
        if (base[i + 1] != base[i] + (1u << bits[i]))
            return false;
    }
    return base[0] == 0 && base[N - 1] + (1u << bits[N - 1]) == end;
}
}  // namespace packed_format_detail
static_assert(packed_format_detail::Contiguous(LENGTH_BASE, LENGTH_BITS, LENGTH_SLOT_SPAN), "length slots cover 0..255");
static_assert(packed_format_detail::Contiguous(SHORT_DISTANCE_BASE, SHORT_DISTANCE_BITS, SHORT_DISTANCE_SPAN),
              "short-distance slots cover 0..255");
static_assert(packed_format_detail::Contiguous(DISTANCE_BASE, DISTANCE_BITS, WINDOW_SIZE),
              "distance slots cover 0..0xFFFFF");
static_assert(LENGTH_SLOT_SPAN - 1 + LONG_MATCH_MIN + 2 == LONGEST_MATCH,
              "the longest match is the last length slot's top value plus the increases");

// Decode tables: codes up to QUICK_BITS long decode with one look-up.
constexpr uint32_t QUICK_BITS = 10;
