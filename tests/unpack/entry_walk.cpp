/*
 * Walks an archive and decodes its entries into a stdio stream that counts bytes and discards
 * them. WalkEntries drives two callbacks: onHeader chooses what to decode and restarts the count,
 * onDecoded records the count and the outcome. Both share one CountingOutput, whose room is spent
 * across the whole archive.
 */
#include "tests/unpack/entry_walk.h"

#include <cstdio>

#include "archive/archive_headers.h"
#include "archive/entry_verdict.h"
#include "tools/entry_walk/entry_walk.h"

namespace {
struct CountingOutput {
    uint64_t written;   // by the current entry
    uint64_t room;      // left in all
};

ssize_t CountWrite(void* cookie, const char*, size_t size)
{
    auto* output = static_cast<CountingOutput*>(cookie);
    // Takes only what still fits: with 4 bytes of room, a write of 10 counts 4.
    const uint64_t n = size < output->room ? size : output->room;
    if (n == 0)
        return -1;
    output->room -= n;
    output->written += n;
    return static_cast<ssize_t>(n);
}
}  // namespace

WalkResult DecodeEveryEntry(ArchiveContext* context, uint8_t* window, uint64_t outputRoom, bool testOnly)
{
    WalkResult result;
    result.archiveKind = OpenArchiveAtFirstBlock(context);
    if (result.archiveKind == 0)
        return result;

    CountingOutput counter{0, outputRoom};
    cookie_io_functions_t io{};
    io.write = CountWrite;
    FILE* output = fopencookie(&counter, "wb", io);
    // Without a buffer the bytes are counted before onDecoded reads the counter; buffered ones
    // could fall to a later entry.
    setvbuf(output, nullptr, _IONBF, 0);

    EntryWalk walk;
    walk.onHeader = [&](ArchiveContext& entry) {
        MapFileAttributes(&entry);
        if (IsPassedOver(&entry))
            return EntryAction::PASS_OVER;
        entry.outputStream = testOnly ? nullptr : output;
        counter.written = 0;
        return EntryAction::DECODE;
    };
    walk.onDecoded = [&](ArchiveContext& entry, const EntryOutcome& outcome) {
        WalkedEntry walked;
        walked.name = entry.fileName;
        walked.unpSize = entry.fileHeader.unpSize;
        walked.written = counter.written;
        walked.sound = outcome.checksumHolds;
        walked.multimedia = outcome.multimedia;
        result.entries.push_back(walked);
    };
    result.walkStop = WalkEntries(context, window, walk);
    std::fclose(output);
    return result;
}
