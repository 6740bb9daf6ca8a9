/*
 * Decodes archives by running WalkEntries with two callbacks and collecting what they see. For an
 * entry, onHeader decides whether it is decoded and where its bytes go, and onDecoded then records
 * the outcome, relying on state that onHeader set up. DecodeEveryEntry sends all output to one
 * stream that counts bytes against a fixed room, while DecodeArchive gives each decoded entry a
 * temporary file and reads it back. Both first need OpenArchiveAtFirstBlock to return a nonzero
 * kind.
 */
#include "tests/support/decode_entries.h"

#include <cstdio>
#include <cstdlib>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
#include "tools/entry_walk/entry_walk.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {
// Shared between the stream's write callback and the walk's callbacks. `written` restarts at 0 for
// each decoded entry, but `room` only shrinks over the whole walk.
struct CountingOutput {
    uint64_t written;   // by the current entry
    uint64_t room;      // left in all
};

// Accepts no more than the room left: a write of 64 bytes with 10 left takes 10 and brings the
// room to 0.
ssize_t CountWrite(void* cookie, const char*, size_t size)
{
    auto* output = static_cast<CountingOutput*>(cookie);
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
    // Without buffering, bytes are counted as they are written. With a buffer, onDecoded could
    // read `written` too early and the rest would be counted for a later entry.
    setvbuf(output, nullptr, _IONBF, 0);

    EntryWalk walk;
    walk.onHeader = [&](ArchiveContext& entry) {
        MapFileAttributes(&entry);
        if (IsPassedOver(&entry))
            return EntryAction::PASS_OVER;
        // In test mode nothing goes through the counting stream, so `written` stays 0 for every
        // entry.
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

namespace {

std::vector<uint8_t> ReadBack(FILE* f)
{
    std::vector<uint8_t> bytes;
    std::rewind(f);
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

}  // namespace

DecodedArchive DecodeArchive(const std::string& path)
{
    DecodedArchive result;
    auto* context = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    // One window for the process's life: decoding archive after archive (the round-trip fuzz
    // target) then maps and releases no megabyte each time.
    static uint8_t* const window = static_cast<uint8_t*>(std::calloc(1, WINDOW_SIZE));
    InitCrcTable(context);
    context->archiveStream = std::fopen(path.c_str(), "rb");
    // The kind is set only when the file opens, so an unreadable path and a file without an
    // archive both leave archiveKind at 0.
    if (context->archiveStream != nullptr && (result.archiveKind = OpenArchiveAtFirstBlock(context)) != 0) {
        result.archiveOffset = context->archiveOffset;
        result.mainHeader = context->mainHeader;
        result.mainHeaderBroken = context->mainHeaderBroken != 0;
        FILE* output = nullptr;
        EntryWalk walk;
        walk.onHeader = [&](ArchiveContext& entry) {
            DecodedEntry decoded;
            decoded.name = entry.fileName;
            decoded.header = entry.fileHeader;
            decoded.headerBroken = entry.fileHeaderBroken != 0;
            // Added before the folder test, so folders are listed too, with no bytes and crcHolds
            // false. onDecoded relies on the entry being decoded as the last one in the list.
            result.entries.push_back(std::move(decoded));
            if ((entry.fileHeader.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY)
                return EntryAction::PASS_OVER;
            output = std::tmpfile();
            entry.outputStream = output;
            return EntryAction::DECODE;
        };
        walk.onDecoded = [&](ArchiveContext& entry, const EntryOutcome& outcome) {
            DecodedEntry& decoded = result.entries.back();
            if (entry.fileHeader.method != METHOD_STORED) {
                // Position in bits: whole bytes read plus the bits used of the current one. With
                // validEnd 100, inputPos 97 and bitPos 3, 800 - 779 = 21 bits are unread. A
                // decoder that went past the end gives 0 instead of a wrapped unsigned number.
                const uint32_t consumed = entry.inputPos * 8 + entry.bitPos;
                decoded.unreadBits = entry.validEnd * 8 > consumed ? entry.validEnd * 8 - consumed : 0;
            }
            decoded.crcHolds = outcome.checksumHolds;
            decoded.bytes = ReadBack(output);
            std::fclose(output);
        };
        result.walkStop = WalkEntries(context, window, walk);
    }
    if (context->archiveStream != nullptr)
        std::fclose(context->archiveStream);
    std::free(context);
    return result;
}
