// Decodes every entry of an archive as the test command does: the block walk in archive order,
// through the solid stream, into an output that only counts bytes. Shared by the tests and the
// fuzz target.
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
