/*
 * Builds packed test streams bit by bit, so a test can state exactly which symbols the decoder
 * will meet. The match calls turn a length or distance into a slot, send its canonical code and
 * then the extra bits, all through one BitWriter. Tables() sends the lengths the codes were made
 * from and belongs ahead of the symbols that use them. Nothing is searched or compressed here: a
 * value no slot holds, or a symbol of length zero, throws std::logic_error.
 */
#include "tests/unpack/stream_writer.h"

#include <stdexcept>

#include "unpack/lz_decoder.h"

void BitWriter::Put(uint32_t value, uint32_t n)
{
    for (uint32_t i = n; i > 0; i--) {
        // A byte is opened only when its first bit arrives, so Put(5, 3) on an empty writer leaves
        // one byte, 0xA0.
        if (bitCount % 8 == 0)
            bytes.push_back(0);
        if ((value >> (i - 1)) & 1)
            bytes.back() |= static_cast<uint8_t>(0x80 >> (bitCount % 8));
        bitCount++;
    }
}

void BitWriter::Align()
{
    while (bitCount % 8 != 0)
        Put(0, 1);
}

void BitWriter::PadTo(size_t size)
{
    Align();
    if (bytes.size() > size)
        throw std::logic_error("stream longer than its padded size");
    bytes.resize(size, 0);
    // Counting the padding too makes the next Put open a fresh byte after it.
    bitCount = size * 8;
}

CanonicalCode::CanonicalCode(const std::vector<uint8_t>& lengths) : lengths(lengths), codes(lengths.size(), 0)
{
    // Codes of one length count up by symbol, and the shift carries on to the next length: lengths
    // 1, 2, 3, 3 give 0, 10, 110 and 111.
    uint32_t code = 0;
    for (uint32_t length = 1; length <= MAX_CODE_LENGTH; length++) {
        for (size_t symbol = 0; symbol < lengths.size(); symbol++) {
            if (lengths[symbol] == length)
                codes[symbol] = code++;
        }
        code <<= 1;
    }
}

void CanonicalCode::Put(BitWriter& out, uint32_t symbol) const
{
    if (symbol >= lengths.size() || lengths[symbol] == 0)
        throw std::logic_error("symbol without a code");
    out.Put(codes[symbol], lengths[symbol]);
}

StreamWriter::StreamWriter(const StreamTables& tables)
    : mainCode(tables.mainLengths), distanceCode(tables.distanceLengths), repeatCode(tables.repeatLengths)
{
}

void StreamWriter::Tables()
{
    out.Put(0, 1);   // normal tables
    out.Put(0, 1);   // keep flag clear: lengths as sent
    for (uint32_t i = 0; i < BIT_LENGTH_SYMBOLS; i++)
        out.Put(5, 4);   // every code-length symbol 5 bits: symbol s is sent as s
    for (const auto* code : {&mainCode, &distanceCode, &repeatCode}) {
        for (uint8_t length : code->lengths)
            out.Put(length, 5);
    }
}

void StreamWriter::Literal(uint8_t byte) { mainCode.Put(out, byte); }

void StreamWriter::Literals(const std::string& text)
{
    for (char c : text)
        Literal(static_cast<uint8_t>(c));
}

namespace {
// Slots cover half-open ranges from base up to base + 2^bits. Callers pass values already lowered
// by their minimum, so distance 1 arrives as 0.
template <uint32_t N, typename Base, typename Bits>
uint32_t SlotOf(const Base (&base)[N], const Bits (&bits)[N], uint32_t value)
{
    for (uint32_t k = 0; k < N; k++) {
        if (value >= base[k] && value < base[k] + (1u << bits[k]))
            return k;
    }
    throw std::logic_error("value outside the slots");
}
}  // namespace

void StreamWriter::Match(uint32_t length, uint32_t distance)
{
    const uint32_t k = SlotOf(LENGTH_BASE, LENGTH_BITS, length - LONG_MATCH_MIN);
    mainCode.Put(out, FIRST_LONG_MATCH + k);
    if (LENGTH_BITS[k])
        out.Put(length - LONG_MATCH_MIN - LENGTH_BASE[k], LENGTH_BITS[k]);
    const uint32_t d = SlotOf(DISTANCE_BASE, DISTANCE_BITS, distance - 1);
    distanceCode.Put(out, d);
    if (DISTANCE_BITS[d])
        out.Put(distance - 1 - DISTANCE_BASE[d], DISTANCE_BITS[d]);
}

void StreamWriter::Recent(uint32_t which, uint32_t length)
{
    mainCode.Put(out, REPEAT_MATCH + which);
    const uint32_t k = SlotOf(LENGTH_BASE, LENGTH_BITS, length - RECENT_MATCH_MIN);
    repeatCode.Put(out, k);
    if (LENGTH_BITS[k])
        out.Put(length - RECENT_MATCH_MIN - LENGTH_BASE[k], LENGTH_BITS[k]);
}

void StreamWriter::Repeat() { mainCode.Put(out, REPEAT_MATCH); }

void StreamWriter::Short(uint32_t distance)
{
    const uint32_t k = SlotOf(SHORT_DISTANCE_BASE, SHORT_DISTANCE_BITS, distance - 1);
    mainCode.Put(out, FIRST_SHORT_MATCH + k);
    out.Put(distance - 1 - SHORT_DISTANCE_BASE[k], SHORT_DISTANCE_BITS[k]);
}

void StreamWriter::NewTables() { mainCode.Put(out, 269); }
