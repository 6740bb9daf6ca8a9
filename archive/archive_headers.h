// Finding the archive in the installer file and walking its blocks: the only code that knows the
// block header layouts. Names and attributes are brought into one form whatever host packed them.
#pragma once

#include <cstdint>

struct ArchiveContext;

constexpr uint8_t MARKER_BLOCK[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};  // "Rar!" 1A 07 00
constexpr uint8_t OLD_SIGNATURE[4] = {0x52, 0x45, 0x7E, 0x5E};                  // "RE~^"
constexpr uint8_t OLD_SFX_TAG[4] = {'R', 'S', 'F', 'X'};                         // at file offsets 28..31
constexpr uint32_t OLD_SFX_TAG_OFFSET = 28;

constexpr uint8_t BLOCK_MAIN = 0x73;
constexpr uint8_t BLOCK_FILE = 0x74;
constexpr uint8_t BLOCK_SUB = 0x77;
constexpr uint16_t REQUEST_SUBBLOCKS = 0x8000;   // ReadNextHeader: stop at subblocks too
constexpr uint16_t REQUEST_FILES_AND_SUBBLOCKS = REQUEST_SUBBLOCKS | BLOCK_FILE;

constexpr uint32_t MAIN_HEADER_SIZE = 13;
constexpr uint32_t BLOCK_HEADER_SIZE = 32;      // fixed part of a file header; every block is read so
constexpr uint32_t MIN_HEAD_SIZE = 7;
constexpr uint32_t SCAN_BUFFER_SIZE = 0x20000;
constexpr uint32_t SCAN_READ_SIZE = 0x1FFF0;    // the 16 zero bytes behind it let candidates be tested
constexpr uint32_t SCAN_LAST_MARKER = 0x1FFED;  // the last file offset at which the scan finds a marker

// Main header flags.
constexpr uint16_t MHD_VOLUME = 0x0001;
constexpr uint16_t MHD_SOLID = 0x0008;

// Block and file header flags.
constexpr uint16_t LHD_SPLIT_BEFORE = 0x0001;
constexpr uint16_t LHD_SPLIT_AFTER = 0x0002;
constexpr uint16_t LHD_SOLID = 0x0010;
constexpr uint16_t LHD_WINDOW_MASK = 0x00E0;
constexpr uint16_t LHD_DIRECTORY = 0x00E0;
constexpr uint16_t LONG_BLOCK = 0x8000;

// Host systems.
constexpr uint8_t HOST_MSDOS = 0;
constexpr uint8_t HOST_OS2 = 1;
constexpr uint8_t HOST_WIN32 = 2;
constexpr uint8_t HOST_UNIX = 3;

// File attributes in MS-DOS terms.
constexpr uint32_t ATTR_READONLY = 0x01;
constexpr uint32_t ATTR_HIDDEN = 0x02;
constexpr uint32_t ATTR_SYSTEM = 0x04;
constexpr uint32_t ATTR_VOLUME_LABEL = 0x08;
constexpr uint32_t ATTR_DIRECTORY = 0x10;
constexpr uint32_t ATTR_ARCHIVED = 0x20;

int32_t OpenArchive(ArchiveContext* context);
int32_t ReadBlockHeader(ArchiveContext* context, uint8_t type);
int32_t ReadNextHeader(ArchiveContext* context, uint32_t request);
void ConvertFileHeader(ArchiveContext* context);
void MapFileAttributes(ArchiveContext* context);
bool IsPathSeparator(char c);

// Text for a WalkStop value, for the tools' reports.
const char* WalkStopText(int32_t walkStop);
