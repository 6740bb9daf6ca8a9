/*
 * Lays out the marker, main header and file headers as bytes, and converts host times and modes to
 * DOS form. Each header is built with two zero bytes in front, then its fields in fixed order, and
 * SealHeader fills those two bytes last because the check covers what follows them. No function
 * here keeps state, so a caller can build a header again with new values.
 */
#include "tools/archive_writer/archive_layout.h"

#include <sys/stat.h>

#include "archive/archive_headers.h"
#include "archive/checksum.h"

namespace writer {

namespace {

// Low byte first; bits above the sixteenth are dropped without notice.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The header check covers everything behind the two checksum bytes.
void SealHeader(const ArchiveContext* crcContext, std::vector<uint8_t>& header, size_t start)
{
    // start is where the header begins in the vector; of the 32-bit CRC the low half is stored.
    const uint32_t crc = ~Crc32Update(crcContext, CRC32_START, header.data() + start + 2,
                                      static_cast<uint32_t>(header.size() - start - 2));
    header[start] = static_cast<uint8_t>(crc);
    header[start + 1] = static_cast<uint8_t>(crc >> 8);
}

constexpr int DOS_FIRST_YEAR = 1980;
constexpr int DOS_LAST_YEAR = 2107;
// The date fills the upper 16 bits: years since 1980 from bit 9, month from bit 5, then the day.
constexpr uint32_t DOS_FIRST_MOMENT = (1u << 5 | 1u) << 16;   // 1980-01-01 00:00:00
constexpr uint32_t DOS_LAST_MOMENT = ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);

}  // namespace

std::vector<uint8_t> MarkerAndMainHeader(const ArchiveContext* crcContext, bool solid)
{
    std::vector<uint8_t> out(MARKER_BLOCK, MARKER_BLOCK + sizeof MARKER_BLOCK);
    // The header begins behind the marker, which the check must leave out.
    const size_t start = out.size();
    Put16(out, 0);
    out.push_back(BLOCK_MAIN);
    Put16(out, solid ? MHD_SOLID : 0);
    Put16(out, MAIN_HEADER_SIZE);
    Put16(out, 0);   // reserved
    Put32(out, 0);   // reserved
    SealHeader(crcContext, out, start);
    return out;
}

std::vector<uint8_t> FileHeaderBytes(const ArchiveContext* crcContext, const EntryHeader& h)
{
    std::vector<uint8_t> out;
    Put16(out, 0);
    out.push_back(BLOCK_FILE);
    Put16(out, h.flags | LONG_BLOCK);
    // Counts the name as well, and the total has to fit in 16 bits.
    Put16(out, static_cast<uint32_t>(FILE_HEADER_FIXED + h.name.size()));
    Put32(out, h.packSize);
    Put32(out, h.unpSize);
    out.push_back(HOST_MSDOS);
    Put32(out, h.dataCrc);
    Put32(out, h.fileTime);
    out.push_back(UNPACK_VERSION);
    out.push_back(h.method);
    Put16(out, static_cast<uint32_t>(h.name.size()));
    Put32(out, h.fileAttr);
    out.insert(out.end(), h.name.begin(), h.name.end());
    SealHeader(crcContext, out, 0);
    return out;
}

// Uses local time and clamps years outside the DOS range. 2024-03-05 14:30:07 gives date 0x5865
// and time 0x73C3, together 0x586573C3.
uint32_t DosDateTime(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr)
        return DOS_FIRST_MOMENT;
    const int year = local.tm_year + 1900;
    if (year < DOS_FIRST_YEAR)
        return DOS_FIRST_MOMENT;
    if (year > DOS_LAST_YEAR)
        return DOS_LAST_MOMENT;
    const uint32_t date = static_cast<uint32_t>((year - DOS_FIRST_YEAR) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // DOS counts seconds in twos; a leap second becomes the last even second.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
    return date << 16 | time;
}

uint32_t DosAttributes(uint32_t hostMode, bool directory)
{
    uint32_t attributes = directory ? ATTR_DIRECTORY : ATTR_ARCHIVED;
    // Only the owner's write bit counts: 0444 is read-only, 0644 is not.
    if ((hostMode & S_IWUSR) == 0)
        attributes |= ATTR_READONLY;
    return attributes;
}

}  // namespace writer
