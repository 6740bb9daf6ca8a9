// Header and data checksums: the reflected CRC-32 (table in the context) and the old format's
// 16-bit add-and-rotate sum. Both are chunked: feeding bytes in pieces equals one call over all.
#pragma once

#include <cstdint>

struct ArchiveContext;

constexpr uint32_t CRC32_POLYNOMIAL = 0xEDB88320;  // reflected generator 0x04C11DB7
constexpr uint32_t CRC32_START = 0xFFFFFFFF;
constexpr int CHECKSUM_SUM16 = 1;                   // kind 1: the 16-bit sum
constexpr int CHECKSUM_CRC32 = 2;                   // kind 2 (and any other): CRC-32

void InitCrcTable(ArchiveContext* context);
uint32_t Crc32Update(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count);

// Crc32Update's two methods, the same function of their arguments: sixteen bytes a step through
// tables, on every machine, and folding with carry-less multiplication, which Crc32Update uses
// from CRC32_FOLDING_MIN bytes on. Without it on the processor, folding is the table method.
constexpr uint32_t CRC32_FOLDING_MIN = 64;
uint32_t Crc32UpdateByTable(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count);
uint32_t Crc32UpdateByFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count);
bool Crc32HasFolding();
// Folding two blocks per instruction, where the processor multiplies 32-byte registers: the same
// function again, which Crc32Update uses from CRC32_WIDE_FOLDING_MIN bytes on. Without it, folding.
constexpr uint32_t CRC32_WIDE_FOLDING_MIN = 256;
uint32_t Crc32UpdateByWideFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count);
bool Crc32HasWideFolding();
uint16_t Sum16Update(uint16_t sum, const void* data, uint32_t count);
uint32_t UpdateChecksum(const ArchiveContext* context, uint32_t value, const void* data, uint32_t count,
                        int kind);

// An entry's data checksum: where the running value starts for the archive's format, and
// whether the value the decoder reached matches the header's (an old-format archive keeps the
// sum as it is, the current format the CRC-32's complement).
uint32_t InitialDataChecksum(const ArchiveContext* context);
bool DataChecksumHolds(const ArchiveContext* context);
