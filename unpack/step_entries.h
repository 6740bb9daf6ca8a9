// Step entries: what the decoding loop's look-up resolves in one read — a code together with the
// extra bits that follow it, turned into a literal, a match length or a distance. BuildDecodeTable
// fills them beside its quick look-up from the bases here; longer codes go through the limits.
// They change no decoded value.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"
#include "unpack/code_tables.h"

// An entry: bits 0..5 the bits the step takes (code length plus extra bits), 6..10 the extra
// bits. A main entry has the symbol in bits 11..19 and, for a match, its value field in 20..28
// (bit 29 takes its carry); LITERAL_FLAG marks symbols 0..255 and LONG_MATCH_FLAG symbols 270..297.
// A distance or recent-length entry has its value field in bits 11..31. A value field holds the
// value its extra bits add to, less the step's code shifted past them, modulo the field: the
// step's bits read as one number (code, then extra bits) added to it give the value, with no mask
// for the extra bits and no count of them. A main symbol without a value has a field of 0, as in
// its base. An entry of 0 stands for a code longer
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
constexpr uint32_t SLOT_VALUE_MASK = (1u << (32 - SLOT_VALUE_SHIFT)) - 1;
constexpr uint32_t LONG_MATCH_FLAG = 1u << 30;
constexpr uint32_t LITERAL_FLAG = 1u << 31;   // the sign bit: a literal entry is negative as int32_t
constexpr uint32_t LONG_CODE_ENTRY = 0;
static_assert(SHIFT_COUNT_MASK == ENTRY_TAKE_MASK && MAX_CODE_LENGTH + 16 <= ENTRY_TAKE_MASK,
              "a step takes at most a code and 16 extra bits, all a 64-bit shift's count holds");
static_assert(MAIN_SYMBOLS - 1 <= ENTRY_SYMBOL_MASK && LENGTH_SLOT_SPAN + LONG_MATCH_MIN <= MAIN_VALUE_MASK &&
                  SHORT_DISTANCE_SPAN <= MAIN_VALUE_MASK && MAIN_VALUE_SHIFT + 9 < 30,
              "a main entry holds every symbol and value below its flags");
static_assert((WINDOW_SIZE >> (32 - SLOT_VALUE_SHIFT)) == 0, "a slot entry holds every distance");
static_assert(MAX_CODE_LENGTH + 16 < 32, "a step's bits, read as one number, fit 32 bits");
static_assert(2 * MAIN_VALUE_MASK < (1u << (30 - MAIN_VALUE_SHIFT)),
              "a main value field and the offset added to it stay below LONG_MATCH_FLAG");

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

// A kind of table's step entries: each symbol's entry without its code, and where its value lies.
struct StepKind {
    const uint32_t* bases;
    uint32_t valueShift;
    uint32_t valueMask;
};
inline constexpr StepKind MAIN_STEPS{MAIN_ENTRY_BASES.at, MAIN_VALUE_SHIFT, MAIN_VALUE_MASK};
inline constexpr StepKind DISTANCE_STEPS{DISTANCE_ENTRY_BASES.at, SLOT_VALUE_SHIFT, SLOT_VALUE_MASK};
inline constexpr StepKind RECENT_LENGTH_STEPS{RECENT_LENGTH_ENTRY_BASES.at, SLOT_VALUE_SHIFT, SLOT_VALUE_MASK};

// The entry of `symbol` sent as the `length`-bit `code`: its base with the code length, the value
// field less the code's share of the step's bits.
constexpr uint32_t StepEntry(const StepKind& kind, uint32_t symbol, uint32_t length, uint32_t code)
{
    const uint32_t base = kind.bases[symbol];
    if (((base >> kind.valueShift) & kind.valueMask) == 0)   // no value
        return base + length;
    const uint32_t extra = (base >> ENTRY_EXTRA_SHIFT) & ENTRY_EXTRA_MASK;
    const uint32_t offset = (0u - (code << extra)) & kind.valueMask;
    return base + length + (offset << kind.valueShift);
}

// The entry of a code longer than the quick look-up, from the limits; `bits` as the loop holds them.
uint32_t LongCodeEntry(const DecodeTable* table, const StepKind& kind, uint64_t bits);

// The look-up alone: LONG_CODE_ENTRY (0) for a code longer than QUICK_BITS. The index comes from the
// top QUICK_BITS bits of `top`, as in TakeSymbolAt.
inline uint32_t QuickEntry(const DecodeTable* table, uint64_t top) { return table->entries[top >> (64 - QUICK_BITS)]; }

// The entry the 64-bit bit buffer `bits` begins with.
inline uint32_t EntryAt(const DecodeTable* table, const StepKind& kind, uint64_t top, uint64_t bits)
{
    const uint32_t entry = QuickEntry(table, top);
    if (__builtin_expect(entry != LONG_CODE_ENTRY, 1))
        return entry;
    return LongCodeEntry(table, kind, bits);
}

inline uint32_t EntryTake(uint32_t entry) { return entry & ENTRY_TAKE_MASK; }
inline bool IsLiteral(uint32_t entry) { return static_cast<int32_t>(entry) < 0; }
inline uint8_t EntryLiteral(uint32_t entry) { return static_cast<uint8_t>(entry >> ENTRY_SYMBOL_SHIFT); }
inline uint32_t EntrySymbol(uint32_t entry) { return (entry >> ENTRY_SYMBOL_SHIFT) & ENTRY_SYMBOL_MASK; }

// The step's bits, code and extra bits, read as one number from `bits` (the buffer as it was
// before the entry's bits were taken). The count, 64 less the bits taken, as a shift's count bits
// hold it: an entry takes at least one bit.
inline uint32_t StepBits(uint32_t entry, uint64_t bits)
{
    return static_cast<uint32_t>(bits >> ((0u - entry) & SHIFT_COUNT_MASK));
}
inline uint32_t MainValue(uint32_t entry, uint64_t bits)
{
    return ((entry >> MAIN_VALUE_SHIFT) + StepBits(entry, bits)) & MAIN_VALUE_MASK;
}
inline uint32_t SlotValue(uint32_t entry, uint64_t bits)
{
    return ((entry >> SLOT_VALUE_SHIFT) + StepBits(entry, bits)) & SLOT_VALUE_MASK;
}
