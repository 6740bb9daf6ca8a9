// Step entries: what the decoding loop's look-up resolves in one read — a code together with the
// extra bits that follow it, turned into a literal, a match length or a distance. BuildDecodeTable
// fills them beside its quick look-up from the bases here; longer codes go through the limits.
// They change no decoded value.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"
#include "unpack/code_tables.h"

// An entry: bits 0..5 the bits the step takes (code length plus extra bits), 6..10 the extra
// bits. A main entry has the symbol in bits 11..19 and, for a match, the value its extra bits add
// to in 20..28; LITERAL_FLAG marks symbols 0..255 and LONG_MATCH_FLAG symbols 270..297. A distance
// or recent-length entry has the value in bits 11..31. An entry of 0 stands for a code longer
// than QUICK_BITS (a table that never had its entries built is all such): every symbol's entry
// takes bits, and a 0 main entry is no literal, so the loop's literal test, the commonest, need
// not look for it.
constexpr uint32_t ENTRY_TAKE_MASK = 63;
constexpr uint32_t ENTRY_EXTRA_SHIFT = 6;
constexpr uint32_t ENTRY_EXTRA_MASK = 31;
constexpr uint32_t ENTRY_SYMBOL_SHIFT = 11;
constexpr uint32_t ENTRY_SYMBOL_MASK = 511;
constexpr uint32_t MAIN_VALUE_SHIFT = 20;
constexpr uint32_t MAIN_VALUE_MASK = 511;
constexpr uint32_t SLOT_VALUE_SHIFT = 11;
constexpr uint32_t LONG_MATCH_FLAG = 1u << 30;
constexpr uint32_t LITERAL_FLAG = 1u << 31;   // the sign bit: a literal entry is negative as int32_t
constexpr uint32_t LONG_CODE_ENTRY = 0;
static_assert(SHIFT_COUNT_MASK == ENTRY_TAKE_MASK && MAX_CODE_LENGTH + 16 <= ENTRY_TAKE_MASK,
              "a step takes at most a code and 16 extra bits, all a 64-bit shift's count holds");
static_assert(MAIN_SYMBOLS - 1 <= ENTRY_SYMBOL_MASK && LENGTH_SLOT_SPAN + LONG_MATCH_MIN <= MAIN_VALUE_MASK &&
                  SHORT_DISTANCE_SPAN <= MAIN_VALUE_MASK && MAIN_VALUE_SHIFT + 9 < 30,
              "a main entry holds every symbol and value below its flags");
static_assert((WINDOW_SIZE >> (32 - SLOT_VALUE_SHIFT)) == 0, "a slot entry holds every distance");

// The entry of `symbol` without its code length; the code length is added to it.
constexpr uint32_t SlotEntryBase(uint32_t value, uint32_t extra)
{
    return value << SLOT_VALUE_SHIFT | extra << ENTRY_EXTRA_SHIFT | extra;
}
constexpr uint32_t MainEntryBase(uint32_t symbol)
{
    const uint32_t head = symbol << ENTRY_SYMBOL_SHIFT;
    if (symbol < LITERAL_SYMBOLS)
        return LITERAL_FLAG | head;
    if (symbol >= FIRST_LONG_MATCH) {
        const uint32_t k = symbol - FIRST_LONG_MATCH;
        return LONG_MATCH_FLAG | (LENGTH_BASE[k] + LONG_MATCH_MIN) << MAIN_VALUE_SHIFT | head |
               uint32_t{LENGTH_BITS[k]} << ENTRY_EXTRA_SHIFT | LENGTH_BITS[k];
    }
    if (symbol >= FIRST_SHORT_MATCH && symbol < MAIN_NEW_TABLES) {
        const uint32_t k = symbol - FIRST_SHORT_MATCH;
        return (SHORT_DISTANCE_BASE[k] + 1u) << MAIN_VALUE_SHIFT | head |
               uint32_t{SHORT_DISTANCE_BITS[k]} << ENTRY_EXTRA_SHIFT | SHORT_DISTANCE_BITS[k];
    }
    return head;
}

template <uint32_t N>
struct EntryBases {
    uint32_t at[N];
};
constexpr EntryBases<MAIN_SYMBOLS> MakeMainBases()
{
    EntryBases<MAIN_SYMBOLS> b{};
    for (uint32_t s = 0; s < MAIN_SYMBOLS; s++)
        b.at[s] = MainEntryBase(s);
    return b;
}
constexpr EntryBases<DISTANCE_SYMBOLS> MakeDistanceBases()
{
    EntryBases<DISTANCE_SYMBOLS> b{};
    for (uint32_t s = 0; s < DISTANCE_SYMBOLS; s++)
        b.at[s] = SlotEntryBase(DISTANCE_BASE[s] + 1, DISTANCE_BITS[s]);
    return b;
}
constexpr EntryBases<REPEAT_LENGTH_SYMBOLS> MakeRecentLengthBases()
{
    EntryBases<REPEAT_LENGTH_SYMBOLS> b{};
    for (uint32_t s = 0; s < REPEAT_LENGTH_SYMBOLS; s++)
        b.at[s] = SlotEntryBase(LENGTH_BASE[s] + RECENT_MATCH_MIN, LENGTH_BITS[s]);
    return b;
}
inline constexpr EntryBases<MAIN_SYMBOLS> MAIN_ENTRY_BASES = MakeMainBases();
inline constexpr EntryBases<DISTANCE_SYMBOLS> DISTANCE_ENTRY_BASES = MakeDistanceBases();
inline constexpr EntryBases<REPEAT_LENGTH_SYMBOLS> RECENT_LENGTH_ENTRY_BASES = MakeRecentLengthBases();

// The entry of a code longer than the quick look-up, from the limits; `bits` as the loop holds them.
uint32_t LongCodeEntry(const DecodeTable* table, const uint32_t* bases, uint64_t bits);

// The look-up alone: LONG_CODE_ENTRY (0) for a code longer than QUICK_BITS. The index comes from the
// top QUICK_BITS bits of `top`, as in TakeSymbolAt.
inline uint32_t QuickEntry(const DecodeTable* table, uint64_t top) { return table->entries[top >> (64 - QUICK_BITS)]; }

// The entry the 64-bit bit buffer `bits` begins with.
inline uint32_t EntryAt(const DecodeTable* table, const uint32_t* bases, uint64_t top, uint64_t bits)
{
    const uint32_t entry = QuickEntry(table, top);
    if (__builtin_expect(entry != LONG_CODE_ENTRY, 1))
        return entry;
    return LongCodeEntry(table, bases, bits);
}

inline uint32_t EntryTake(uint32_t entry) { return entry & ENTRY_TAKE_MASK; }
inline bool IsLiteral(uint32_t entry) { return static_cast<int32_t>(entry) < 0; }
inline uint8_t EntryLiteral(uint32_t entry) { return static_cast<uint8_t>(entry >> ENTRY_SYMBOL_SHIFT); }
inline uint32_t EntrySymbol(uint32_t entry) { return (entry >> ENTRY_SYMBOL_SHIFT) & ENTRY_SYMBOL_MASK; }

// The extra bits of `entry` read from `bits` (the buffer as it was before the entry's bits were
// taken), added to `value`.
inline uint32_t WithExtraBits(uint32_t entry, uint32_t value, uint64_t bits)
{
    const uint32_t extraMask = (1u << ((entry >> ENTRY_EXTRA_SHIFT) & ENTRY_EXTRA_MASK)) - 1;
    return value + (static_cast<uint32_t>(bits >> (64 - EntryTake(entry))) & extraMask);
}
inline uint32_t MainValue(uint32_t entry, uint64_t bits)
{
    return WithExtraBits(entry, (entry >> MAIN_VALUE_SHIFT) & MAIN_VALUE_MASK, bits);
}
inline uint32_t SlotValue(uint32_t entry, uint64_t bits) { return WithExtraBits(entry, entry >> SLOT_VALUE_SHIFT, bits); }
