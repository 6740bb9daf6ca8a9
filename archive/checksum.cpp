#include "archive/checksum.h"

#include "archive/archive_context.h"

void InitCrcTable(ArchiveContext* context)
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        context->crcTable[i] = c;
    }
}

namespace {

// Sixteen bytes per step: slice k gives the effect of a byte followed by k zero bytes, so one
// step equals sixteen steps of the byte loop. Built at compile time from the same polynomial;
// slice 0 is the context's table.
constexpr uint32_t CRC_SLICES = 16;
struct CrcSlices {
    uint32_t slice[CRC_SLICES][256];
};

constexpr CrcSlices MakeCrcSlices()
{
    CrcSlices s{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        s.slice[0][i] = c;
    }
    for (uint32_t k = 1; k < CRC_SLICES; k++) {
        for (uint32_t i = 0; i < 256; i++)
            s.slice[k][i] = (s.slice[k - 1][i] >> 8) ^ s.slice[0][s.slice[k - 1][i] & 0xFF];
    }
    return s;
}

constexpr CrcSlices CRC_TABLES = MakeCrcSlices();
static_assert(CRC_TABLES.slice[0][1] == 0x77073096 && CRC_TABLES.slice[0][255] == 0x2D02EF8D,
              "slice 0 is the CRC table");

uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t Crc32Update(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const auto& s = CRC_TABLES.slice;
    for (; count >= CRC_SLICES; count -= CRC_SLICES, bytes += CRC_SLICES) {
        const uint32_t w0 = Load32(bytes) ^ crc;
        const uint32_t w1 = Load32(bytes + 4);
        const uint32_t w2 = Load32(bytes + 8);
        const uint32_t w3 = Load32(bytes + 12);
        crc = s[15][w0 & 0xFF] ^ s[14][(w0 >> 8) & 0xFF] ^ s[13][(w0 >> 16) & 0xFF] ^ s[12][w0 >> 24] ^
              s[11][w1 & 0xFF] ^ s[10][(w1 >> 8) & 0xFF] ^ s[9][(w1 >> 16) & 0xFF] ^ s[8][w1 >> 24] ^
              s[7][w2 & 0xFF] ^ s[6][(w2 >> 8) & 0xFF] ^ s[5][(w2 >> 16) & 0xFF] ^ s[4][w2 >> 24] ^
              s[3][w3 & 0xFF] ^ s[2][(w3 >> 8) & 0xFF] ^ s[1][(w3 >> 16) & 0xFF] ^ s[0][w3 >> 24];
    }
    const uint32_t* table = context->crcTable;
    for (uint32_t i = 0; i < count; i++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

uint16_t Sum16Update(uint16_t sum, const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; i++) {
        sum = static_cast<uint16_t>(sum + bytes[i]);
        sum = static_cast<uint16_t>((sum << 1) | (sum >> 15));
    }
    return sum;
}

uint32_t UpdateChecksum(const ArchiveContext* context, uint32_t value, const void* data, uint32_t count,
                        int kind)
{
    if (kind == CHECKSUM_SUM16)
        return Sum16Update(static_cast<uint16_t>(value & 0xFFFF), data, count);
    return Crc32Update(context, value, data, count);
}
