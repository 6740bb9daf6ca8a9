/*
 * Builds, on each call, the entry for a code too long for the quick look-up.
 */
#include "unpack/step_entries.h"

uint32_t LongCodeEntry(const DecodeTable* table, const StepKind& kind, uint64_t bits)
{
    uint32_t length;
    const uint32_t symbol = SymbolOfLongCode(table, static_cast<uint32_t>(bits >> 48), &length);
    // Needs length at least 1, as shifting by 64 is undefined.
    return StepEntry(kind, symbol, length, static_cast<uint32_t>(bits >> (64 - length)));
}
