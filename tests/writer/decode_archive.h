// Reads an archive back the way the installer does: the marker found by the reader's scan, every
// header walked with its checksum, every entry decoded in archive order through the solid stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_context.h"

struct DecodedEntry {
    std::string name;          // as the reader delivers it: code page 850, backslashes
    FileHeader header{};
    bool headerBroken = false;
    bool crcHolds = false;
    uint32_t unreadBits = 0;   // packed bits the decoder left unread at the entry's end
    std::vector<uint8_t> bytes;
};

struct DecodedArchive {
    int32_t archiveKind = 0;   // 0: the reader finds no archive
    int32_t archiveOffset = 0;
    MainHeader mainHeader{};
    bool mainHeaderBroken = false;
    int32_t walkStop = WALK_RUNNING;
    std::vector<DecodedEntry> entries;
};

DecodedArchive DecodeArchive(const std::string& path);
