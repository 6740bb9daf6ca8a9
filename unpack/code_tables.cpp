#include "unpack/code_tables.h"

#include <cstring>

#include "unpack/step_entries.h"

namespace {

// The look-up for the short codes, as the limits decode them (the quick look-up, or with
// `entryBases` the step entries in its place): the values from limits[L - 1] up to limits[L]
// hold the codes of length L in turn. A limit clamped to 0xFFFF stands for 0x10000
// (no value b reaches it), and codes of an over-subscribed set that lie past it never decode.
// The short codes fill the look-up from its start without a gap (each length's values begin where
// the last length's end), so only the part past them is cleared: the long codes' entries.
void BuildQuickTable(DecodeTable* table, const uint32_t* count, const uint32_t* entryBases)
{
    constexpr uint32_t QUICK_ENTRIES = 1u << QUICK_BITS;
    uint32_t filled = 0;   // look-up entries set so far, from the first
    for (uint32_t length = 1; length <= QUICK_BITS; length++) {
        const uint32_t start = table->limits[length - 1];
        if (start == 0xFFFF)
            break;
        const uint32_t end = table->limits[length] == 0xFFFF ? 0x10000 : table->limits[length];
        const uint32_t step = 1u << (16 - length);   // one code of this length, left-aligned
        uint32_t index = table->firstIndex[length];
        for (uint32_t value = start; value < end && index < table->firstIndex[length] + count[length];
             value += step, index++) {
            const uint32_t first = value >> (16 - QUICK_BITS);
            const uint32_t copies = step >> (16 - QUICK_BITS);
            if (entryBases != nullptr) {
                const uint32_t stepEntry = entryBases[table->symbols[index]] + length;
                for (uint32_t i = 0; i < copies; i++)
                    table->entries[first + i] = stepEntry;
            } else {
                const uint16_t entry = static_cast<uint16_t>(table->symbols[index] << QUICK_SYMBOL_SHIFT | length);
                for (uint32_t i = 0; i < copies; i++)
                    table->quick[first + i] = entry;
            }
            filled = first + copies;
        }
    }
    if (entryBases != nullptr) {
        std::memset(table->quick, 0, sizeof table->quick);
        std::memset(table->entries + filled, 0, (QUICK_ENTRIES - filled) * sizeof table->entries[0]);   // LONG_CODE_ENTRY
    } else {
        std::memset(table->quick + filled, 0, (QUICK_ENTRIES - filled) * sizeof table->quick[0]);
    }
}

}  // namespace

void BuildDecodeTable(const uint8_t* lengths, DecodeTable* table, uint32_t size, const uint32_t* entryBases)
{
    if (size > MAIN_SYMBOLS)   // no alphabet is larger; `symbols` has room for no more
        size = MAIN_SYMBOLS;
    uint32_t count[MAX_CODE_LENGTH + 1] = {};
    for (uint32_t i = 0; i < size; i++)
        count[lengths[i] & MAX_CODE_LENGTH]++;
    count[0] = 0;

    uint32_t next[MAX_CODE_LENGTH + 1];
    table->limits[0] = 0;
    table->firstIndex[0] = 0;
    next[0] = 0;
    // At most 298 symbols: codes << (15 - length) stays below 298 << 15, far inside 32 bits.
    uint32_t codes = 0;
    for (uint32_t length = 1; length <= MAX_CODE_LENGTH; length++) {
        codes = (codes + count[length]) * 2;
        const uint32_t limit = codes << (MAX_CODE_LENGTH - length);
        table->limits[length] = limit > 0xFFFF ? 0xFFFF : limit;
        table->firstIndex[length] = table->firstIndex[length - 1] + count[length - 1];
        next[length] = table->firstIndex[length];
    }

    for (uint32_t i = 0; i < size; i++) {
        const uint32_t length = lengths[i] & MAX_CODE_LENGTH;
        if (length != 0)
            table->symbols[next[length]++] = i;
    }
    table->symbolCount = size;
    BuildQuickTable(table, count, entryBases);
}

uint32_t SymbolOfLongCode(const DecodeTable* table, uint32_t v, uint32_t* length)
{
    const uint32_t b = v & 0xFFFE;
    const uint32_t n = CodeLength(table, b);
    *length = n;
    // An incomplete or over-subscribed table can point past its coded symbols: entry 0 then.
    uint32_t index = table->firstIndex[n] + ((b - table->limits[n - 1]) >> (16 - n));
    if (index >= table->symbolCount)
        index = 0;
    return table->symbols[index];
}

void ReadCodeTables(ArchiveContext* context)
{
    if (context->inputPos > TABLE_HEADER_REFILL)
        FillInput(context, 0);

    const uint32_t header = PeekBits(context);
    context->audioMode = header & TABLE_AUDIO_FLAG;
    if ((header & TABLE_KEEP_FLAG) == 0)
        std::memset(context->previousLengths, 0, sizeof context->previousLengths);
    SkipBits(context, 2);

    uint32_t size;
    if (context->audioMode) {
        context->channelCount = static_cast<int32_t>(((header >> TABLE_CHANNEL_SHIFT) & 3) + 1);
        SkipBits(context, 2);
        size = static_cast<uint32_t>(context->channelCount) * AUDIO_SYMBOLS;
        context->audioTablesRead = 1;
    } else {
        size = NORMAL_LENGTHS;
    }

    uint8_t bitLengths[BIT_LENGTH_SYMBOLS];
    for (uint32_t i = 0; i < BIT_LENGTH_SYMBOLS; i++)
        bitLengths[i] = static_cast<uint8_t>(ReadBits(context, BIT_LENGTH_FIELD_BITS));
    BuildDecodeTable(bitLengths, &context->bitLengthTable, BIT_LENGTH_SYMBOLS);

    // Positions beyond `size` stay 0, so the next read's differences start from a fixed base.
    uint8_t lengths[LENGTH_TABLE_SIZE] = {};
    uint32_t i = 0;
    while (i < size) {
        if (context->inputPos > BIT_LENGTH_REFILL)
            FillInput(context, 0);
        DecodeSymbol(context, &context->bitLengthTable);
        const uint32_t s = context->decodedSymbol;
        if (s < BIT_LENGTH_REPEAT) {
            lengths[i] = static_cast<uint8_t>((context->previousLengths[i] + s) & MAX_CODE_LENGTH);
            i++;
        } else if (s == BIT_LENGTH_REPEAT) {
            uint32_t n = ReadBits(context, 2) + 3;
            const uint8_t previous = i > 0 ? lengths[i - 1] : 0;
            for (; n > 0 && i < size; n--)
                lengths[i++] = previous;
        } else {
            uint32_t n = s == BIT_LENGTH_ZEROS ? ReadBits(context, 3) + 3 : ReadBits(context, 7) + 11;
            for (; n > 0 && i < size; n--)
                lengths[i++] = 0;
        }
    }

    if (context->audioMode) {
        for (int32_t c = 0; c < context->channelCount; c++)
            BuildDecodeTable(lengths + c * AUDIO_SYMBOLS, &context->audioTables[c], AUDIO_SYMBOLS);
    } else {
        BuildDecodeTable(lengths + MAIN_LENGTHS_AT, &context->mainTable, MAIN_SYMBOLS, MAIN_ENTRY_BASES.at);
        BuildDecodeTable(lengths + DISTANCE_LENGTHS_AT, &context->distanceTable, DISTANCE_SYMBOLS,
                         DISTANCE_ENTRY_BASES.at);
        BuildDecodeTable(lengths + REPEAT_LENGTHS_AT, &context->repeatLengthTable, REPEAT_LENGTH_SYMBOLS,
                         RECENT_LENGTH_ENTRY_BASES.at);
    }
    std::memcpy(context->previousLengths, lengths, sizeof context->previousLengths);
}

void ReadTrailingTables(ArchiveContext* context)
{
    // The true end of the valid bytes: after a refill that read nothing, inputEnd no longer says
    // where the carried-over bytes end, and tables sent there would be lost.
    if (context->validEnd < context->inputPos + TRAILING_TABLES_MIN_BYTES)
        return;
    // Tables read here serve the next entry; whether this entry read multimedia tables stays as it was.
    const uint32_t audioTablesRead = context->audioTablesRead;
    if (context->audioMode) {
        DecodeSymbol(context, &context->audioTables[context->currentChannel]);
        if (context->decodedSymbol == AUDIO_NEW_TABLES)
            ReadCodeTables(context);
    } else {
        DecodeSymbol(context, &context->mainTable);
        if (context->decodedSymbol == MAIN_NEW_TABLES)
            ReadCodeTables(context);
    }
    context->audioTablesRead = audioTablesRead;
}
