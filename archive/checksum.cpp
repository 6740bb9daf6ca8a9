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

uint32_t Crc32Update(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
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
