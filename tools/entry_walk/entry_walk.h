// The walk over an archive's entries that the tools, the tests and the benches share: the
// archive located, its main header passed, every file header in archive order handed to the
// caller, who says whether the entry is decoded (through the solid stream, into the output it
// chose or none), passed over, or the walk stops. Subblocks are passed over.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/archive_context.h"

// OpenArchive on the context's archiveStream, then the rest of the main header passed over, so
// the stream is at the first block (a refused main header is walked from there too). The archive's kind, or 0 when the file holds none.
int32_t OpenArchiveAtFirstBlock(ArchiveContext* context);

enum class EntryAction {
    DECODE,      // decoded into context->outputStream (none: decoded without writing)
    PASS_OVER,   // the walk goes on at the next block, the data unread
    STOP,        // the walk ends here
};

// How one decoded entry came out.
struct EntryOutcome {
    bool written = false;         // it was decoded into an output, so its checksum was kept
    bool checksumHolds = false;   // written and its data checksum holds
    bool multimedia = false;      // the decoder read multimedia tables
};

struct EntryWalk {
    // The entry's header just read (attributes as stored). Sets context->outputStream for a
    // decode; the walk clears it afterwards.
    std::function<EntryAction(ArchiveContext& context)> onHeader;
    // After the decode, before the walk moves on: the decoder's state is the entry's end.
    std::function<void(ArchiveContext& context, const EntryOutcome& outcome)> onDecoded;
};

// Walks from the stream's position (OpenArchiveAtFirstBlock's) to the end of the chain or a
// STOP; `window` has WINDOW_SIZE bytes. Returns the context's walkStop; WALK_RUNNING after a STOP.
int32_t WalkEntries(ArchiveContext* context, uint8_t* window, const EntryWalk& walk);
