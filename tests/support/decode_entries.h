// Archives decoded back for the tests, the fuzz targets and the benches, the way the installer
// reads them: DecodeEveryEntry walks every entry through the solid stream into an output that
// only counts bytes (as the test command does); DecodeArchive reads an archive file back whole,
// every header with its checksum and every entry's bytes (for the writer's round trips).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_context.h"

struct WalkedEntry {
    std::string name;
    uint32_t unpSize = 0;
    uint64_t written = 0;      // bytes that reached the output
    bool sound = false;        // the data checksum holds
    bool multimedia = false;   // the entry read multimedia tables
};

struct WalkResult {
    int32_t archiveKind = 0;
    int32_t walkStop = WALK_RUNNING;
    std::vector<WalkedEntry> entries;
};

// The context has its CRC table built and archiveStream open at offset 0; `window` has
// WINDOW_SIZE bytes. The output accepts `outputRoom` bytes in all and refuses the rest, as a
// full disk would. With `testOnly` the entries are decoded in test mode: no checksum, none sound.
WalkResult DecodeEveryEntry(ArchiveContext* context, uint8_t* window, uint64_t outputRoom = UINT64_MAX,
                            bool testOnly = false);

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
