// Canonical Huffman code tables: building a decode table from code lengths, decoding one symbol,
// and reading a set of tables (sent as lengths, coded with a 19-symbol code-length code).
#pragma once

#include <cstdint>

#include "archive/archive_context.h"
#include "unpack/bit_input.h"

// Bytes that must be left from the current byte on for ReadTrailingTables to look for tables.
constexpr uint32_t TRAILING_TABLES_MIN_BYTES = 5;

// A quick entry is symbol << 6 | length. The length takes four bits and the two above it stay
// clear, so the entry's low six bits, all a 64-bit shift looks at of its count, are the length:
// the decoder shifts by the entry as it is, without masking it first.
constexpr uint32_t QUICK_SYMBOL_SHIFT = 6;
constexpr uint32_t QUICK_LENGTH_MASK = 15;
constexpr uint32_t SHIFT_COUNT_MASK = 63;   // the count bits of a 64-bit shift
static_assert(QUICK_BITS <= QUICK_LENGTH_MASK && (MAIN_SYMBOLS << QUICK_SYMBOL_SHIFT) <= 0xFFFF,
              "a quick entry holds any symbol and any quick length");
static_assert((SHIFT_COUNT_MASK >> QUICK_SYMBOL_SHIFT) == 0 &&
                  (SHIFT_COUNT_MASK & QUICK_LENGTH_MASK) == QUICK_LENGTH_MASK,
              "a shift's count bits of a quick entry hold its length and nothing else");

struct StepKind;

// Builds `table` from `size` code lengths (only their low four bits count). Lengths are not
// validated: an incomplete or over-subscribed set builds a table all the same. With `steps`
// (unpack/step_entries.h) it builds the step entries in place of the quick look-up, which it
// leaves clear: symbols decoded outside the loop go through the limits.
void BuildDecodeTable(const uint8_t* lengths, DecodeTable* table, uint32_t size, const StepKind* steps = nullptr);

// The code length whose range holds the left-aligned value `b` (lowest bit clear): the smallest
// L of 1 to 14 with b < limits[L], else 15. Since the limits never decrease, a fixed tree of four
// comparisons finds it; limits[15] is never consulted.
inline uint32_t CodeLength(const DecodeTable* table, uint32_t b)
{
    const uint32_t* limits = table->limits;
    if (b < limits[8]) {
        if (b < limits[4]) {
            if (b < limits[2])
                return b < limits[1] ? 1 : 2;
            return b < limits[3] ? 3 : 4;
        }
        if (b < limits[6])
            return b < limits[5] ? 5 : 6;
        return b < limits[7] ? 7 : 8;
    }
    if (b < limits[12]) {
        if (b < limits[10])
            return b < limits[9] ? 9 : 10;
        return b < limits[11] ? 11 : 12;
    }
    if (b < limits[14])
        return b < limits[13] ? 13 : 14;
    return 15;
}

// The symbol of a code longer than the quick look-up covers, found through the limits.
uint32_t SymbolOfLongCode(const DecodeTable* table, uint32_t v, uint32_t* length);

// The symbol a 16-bit peek `v` begins with, and its code length in `length`.
inline uint32_t SymbolOfPeek(const DecodeTable* table, uint32_t v, uint32_t* length)
{
    const uint32_t quick = table->quick[v >> (16 - QUICK_BITS)];
    if (__builtin_expect(quick != 0, 1)) {
        *length = quick & QUICK_LENGTH_MASK;
        return quick >> QUICK_SYMBOL_SHIFT;
    }
    return SymbolOfLongCode(table, v, length);
}

// Takes the symbol a 64-bit bit buffer begins with: `bits` holds the next bits from its top and
// `available` counts the valid ones; both lose the code's bits. The look-up index comes from the
// top QUICK_BITS bits of `top`, which must equal those of `bits` (an earlier copy of the buffer
// with at least QUICK_BITS valid bits, before bits were added below them). The same symbol and
// length as SymbolOfPeek of the top 16 bits, whatever the bits below them. Indexing with the
// buffer at once, with an earlier copy of it, and shifting by the entry as it is keep the
// decoder's path from one symbol to the next short.
inline uint32_t TakeSymbolAt(const DecodeTable* table, uint64_t top, uint64_t* bits, uint32_t* available)
{
    const uint32_t quick = table->quick[top >> (64 - QUICK_BITS)];
    uint32_t length;
    uint32_t symbol;
    if (__builtin_expect(quick != 0, 1)) {
        *bits <<= quick & SHIFT_COUNT_MASK;
        length = quick & QUICK_LENGTH_MASK;
        symbol = quick >> QUICK_SYMBOL_SHIFT;
    } else {
        symbol = SymbolOfLongCode(table, static_cast<uint32_t>(*bits >> 48), &length);
        *bits <<= length;
    }
    *available -= length;
    return symbol;
}

inline uint32_t TakeSymbol(const DecodeTable* table, uint64_t* bits, uint32_t* available)
{
    return TakeSymbolAt(table, *bits, bits, available);
}

// Decodes one symbol into decodedSymbol and consumes its bits; leaves its peek in peekedBits.
inline void DecodeSymbol(ArchiveContext* context, const DecodeTable* table)
{
    uint32_t length;
    context->decodedSymbol = SymbolOfPeek(table, PeekBits(context), &length);
    SkipBits(context, length);
}

// Reads a complete set of code lengths from the bit stream and rebuilds the tables it covers.
void ReadCodeTables(ArchiveContext* context);

// After an entry's last byte: reads the tables of the next entry when the rest of the input
// begins with the table-change symbol.
void ReadTrailingTables(ArchiveContext* context);
