#include "unpack/code_tables.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "unpack/step_entries.h"

namespace {

constexpr uint32_t QUICK_ENTRIES = 1u << QUICK_BITS;
constexpr uint32_t QUICK_INDEX_SHIFT = 16 - QUICK_BITS;   // a left-aligned 16-bit value to its look-up index
constexpr uint32_t LIMIT_CLAMP = 0xFFFF;                   // a limit of 0x10000 or more, as stored
constexpr uint32_t VALUE_END = 0x10000;                    // what a clamped limit stands for

// A limit as the end of a range of left-aligned values: a clamped one stands for 0x10000 (no value
// b reaches it), and codes of an over-subscribed set that lie past it never decode.
uint32_t LimitEnd(uint32_t limit) { return limit == LIMIT_CLAMP ? VALUE_END : limit; }

// Fills the look-up from `at` for `codes` codes of `length` bits from `code` on, the symbols'
// entries in turn, each over the 2^SHIFT entries its value leads. With the run a constant the
// compiler stores each one as wide as it is: one store for a 10-bit code, 16-byte stores for the
// short codes.
template <uint32_t SHIFT, typename Entry, typename Make>
void FillCodes(Entry* at, const uint32_t* symbols, uint32_t codes, uint32_t length, uint32_t code, Make make)
{
    constexpr uint32_t COPIES = 1u << SHIFT;
    for (uint32_t k = 0; k < codes; k++, at += COPIES) {
        const Entry entry = make(symbols[k], length, code + k);
        for (uint32_t i = 0; i < COPIES; i++)
            at[i] = entry;
    }
}

// FillCodes with the run of `shift`, one of SHIFTS, as its constant.
template <typename Entry, typename Make, uint32_t... SHIFTS>
void FillCodesOfShift(uint32_t shift, Entry* at, const uint32_t* symbols, uint32_t codes, uint32_t length,
                      uint32_t code, Make make, std::integer_sequence<uint32_t, SHIFTS...>)
{
    ((shift == SHIFTS ? FillCodes<SHIFTS>(at, symbols, codes, length, code, make) : void()), ...);
}

// The look-up for the short codes, as the limits decode them: the values from limits[L - 1] up to
// limits[L] hold the codes of length L in turn, each over the 2^(QUICK_BITS - L) entries its
// value leads. `make` turns a symbol, its length and its code into an entry. Each length's values
// begin where the last length's end, so the short codes fill the look-up from its start without a
// gap, up to limits[QUICK_BITS]; the rest is set to `longCode`, the long codes' entry.
template <typename Entry, typename Make>
void FillLookUp(const DecodeTable* table, const uint32_t* count, Entry* lookUp, Entry longCode, Make make)
{
    for (uint32_t length = 1; length <= QUICK_BITS; length++) {
        const uint32_t first = LimitEnd(table->limits[length - 1]) >> QUICK_INDEX_SHIFT;
        const uint32_t end = LimitEnd(table->limits[length]) >> QUICK_INDEX_SHIFT;
        const uint32_t shift = QUICK_BITS - length;   // a code of this length leads 2^shift entries
        // An over-subscribed length has more codes than values left: those past the end never decode.
        const uint32_t codes = first < end ? std::min(count[length], (end - first) >> shift) : 0;
        FillCodesOfShift(shift, lookUp + first, table->symbols + table->firstIndex[length], codes, length,
                         first >> shift, make, std::make_integer_sequence<uint32_t, QUICK_BITS>{});
    }
    const uint32_t filled = LimitEnd(table->limits[QUICK_BITS]) >> QUICK_INDEX_SHIFT;
    for (uint32_t i = filled; i < QUICK_ENTRIES; i++)
        lookUp[i] = longCode;
}

// The code-length symbols are read through the 64-bit bit buffer, refilled before each symbol
// with the 8 bytes from its next byte: past this next byte the input is refilled first. The
// reader's position is then at most 8 bytes back, inside the bytes a refill carries over.
constexpr uint32_t LENGTHS_REFILL_LIMIT = INPUT_BUFFER_SIZE - sizeof(uint64_t);
static_assert(LENGTHS_REFILL_LIMIT - sizeof(uint64_t) >= INPUT_BUFFER_SIZE - INPUT_CARRY,
              "the input is refilled only where a refill keeps the reader's bytes");
static_assert(MAX_CODE_LENGTH + BIT_LENGTH_LONG_ZEROS_BITS <= BUFFER_MIN_BITS,
              "one refill serves a code-length symbol and its extra bits");
// The table header (its two flags and, for multimedia tables, two bits of channels) and the 19
// code-length lengths, read after the header's refill test, leave the reader where the bit
// buffer can be loaded.
constexpr uint32_t TABLE_HEADER_MOST_BITS = 4;
static_assert(TABLE_HEADER_REFILL + (7 + TABLE_HEADER_MOST_BITS + BIT_LENGTH_SYMBOLS * BIT_LENGTH_FIELD_BITS) / 8 <=
                  LENGTHS_REFILL_LIMIT,
              "the bit buffer loads inside the input after the code-length lengths");

// The bit buffer at the context's position, which must leave 8 bytes in the input buffer.
BitBuffer LoadBits(const ArchiveContext* context)
{
    BitBuffer in{0, 0, context->inputBuffer + context->inputPos};
    Refill(in);
    Skip(in, context->bitPos);
    return in;
}

void StoreBits(const BitBuffer& in, ArchiveContext* context)
{
    const uint64_t position = BitPosition(in, context->inputBuffer);
    context->inputPos = static_cast<uint32_t>(position >> 3);
    context->bitPos = static_cast<uint32_t>(position & 7);
    context->peekedBits = Peek(in);
}

}  // namespace

void BuildDecodeTable(const uint8_t* lengths, DecodeTable* table, uint32_t size, const StepKind* steps)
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
        table->limits[length] = limit > LIMIT_CLAMP ? LIMIT_CLAMP : limit;
        table->firstIndex[length] = table->firstIndex[length - 1] + count[length - 1];
        next[length] = table->firstIndex[length];
    }

    for (uint32_t i = 0; i < size; i++) {
        const uint32_t length = lengths[i] & MAX_CODE_LENGTH;
        if (length != 0)
            table->symbols[next[length]++] = i;
    }
    table->symbolCount = size;
    if (steps != nullptr) {
        std::memset(table->quick, 0, sizeof table->quick);
        FillLookUp(table, count, table->entries, LONG_CODE_ENTRY,
                   [steps](uint32_t symbol, uint32_t length, uint32_t code) {
                       return StepEntry(*steps, symbol, length, code);
                   });
    } else {
        FillLookUp(table, count, table->quick, uint16_t{0}, [](uint32_t symbol, uint32_t length, uint32_t) {
            return static_cast<uint16_t>(symbol << QUICK_SYMBOL_SHIFT | length);
        });
    }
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
    const uint8_t* input = context->inputBuffer;
    BitBuffer in = LoadBits(context);
    uint32_t i = 0;
    while (i < size) {
        if (in.next > input + LENGTHS_REFILL_LIMIT) {
            StoreBits(in, context);
            FillInput(context, 0);
            in = LoadBits(context);
        }
        Refill(in);
        const uint32_t s = TakeSymbol(&context->bitLengthTable, &in.bits, &in.available);
        if (s < BIT_LENGTH_REPEAT) {
            lengths[i] = static_cast<uint8_t>((context->previousLengths[i] + s) & MAX_CODE_LENGTH);
            i++;
            continue;
        }
        uint32_t n;
        uint8_t repeated = 0;
        if (s == BIT_LENGTH_REPEAT) {
            n = Read(in, BIT_LENGTH_REPEAT_BITS) + BIT_LENGTH_REPEAT_MIN;
            repeated = i > 0 ? lengths[i - 1] : 0;
        } else if (s == BIT_LENGTH_ZEROS) {
            n = Read(in, BIT_LENGTH_ZEROS_BITS) + BIT_LENGTH_ZEROS_MIN;
        } else {
            n = Read(in, BIT_LENGTH_LONG_ZEROS_BITS) + BIT_LENGTH_LONG_ZEROS_MIN;
        }
        n = std::min(n, size - i);   // a run stops at the end of the read
        std::memset(lengths + i, repeated, n);
        i += n;
    }
    StoreBits(in, context);

    if (context->audioMode) {
        for (int32_t c = 0; c < context->channelCount; c++)
            BuildDecodeTable(lengths + c * AUDIO_SYMBOLS, &context->audioTables[c], AUDIO_SYMBOLS);
    } else {
        BuildDecodeTable(lengths + MAIN_LENGTHS_AT, &context->mainTable, MAIN_SYMBOLS, &MAIN_STEPS);
        BuildDecodeTable(lengths + DISTANCE_LENGTHS_AT, &context->distanceTable, DISTANCE_SYMBOLS,
                         &DISTANCE_STEPS);
        BuildDecodeTable(lengths + REPEAT_LENGTHS_AT, &context->repeatLengthTable, REPEAT_LENGTH_SYMBOLS,
                         &RECENT_LENGTH_STEPS);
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
