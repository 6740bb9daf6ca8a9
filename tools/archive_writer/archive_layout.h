// The bytes of the archive's blocks as the reader expects them: the marker, the main header and
// the file headers, little-endian, each with the low half of its CRC-32 in front; and the header
// fields taken from the host file (DOS date and time, MS-DOS attributes).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ArchiveContext;

namespace writer {

constexpr uint8_t UNPACK_VERSION = 20;
constexpr uint8_t METHOD_STORED = 0x30;
constexpr uint8_t METHOD_FASTEST = 0x31;        // level 1; level n is METHOD_FASTEST + n - 1
constexpr uint16_t DICTIONARY_1MB = 0x0080;     // dictionary bits of a file header
constexpr uint32_t FILE_HEADER_FIXED = 32;

struct EntryHeader {
    uint16_t flags = 0;       // without the long-block bit, which every file header gets
    uint32_t packSize = 0;
    uint32_t unpSize = 0;
    uint32_t dataCrc = 0;
    uint32_t fileTime = 0;
    uint8_t method = METHOD_STORED;
    uint32_t fileAttr = 0;
    std::string name;         // code page 850, backslashes
};

std::vector<uint8_t> MarkerAndMainHeader(const ArchiveContext* crcContext, bool solid);
std::vector<uint8_t> FileHeaderBytes(const ArchiveContext* crcContext, const EntryHeader& header);

// The local DOS date (high half) and time (low half) of `when`; times before 1980 or after 2107,
// which DOS cannot hold, become the first or last moment it can.
uint32_t DosDateTime(std::time_t when);
// MS-DOS attributes of a host file: archived, or directory; read-only when the owner cannot write.
uint32_t DosAttributes(uint32_t hostMode, bool directory);

}  // namespace writer
