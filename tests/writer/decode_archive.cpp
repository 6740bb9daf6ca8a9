/*
 * Decodes a whole archive into memory with the reader's own block scan, entry walk and decoder.
 * Once the first block is found, WalkEntries drives two callbacks that share one output stream:
 * the first appends an entry and opens a temporary file, the second completes that same entry and
 * closes the file. If no archive is found, the kind stays 0 and the entry list empty.
 */
#include "tests/writer/decode_archive.h"

#include <cstdio>
#include <cstdlib>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tools/entry_walk/entry_walk.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {

// The rewind also makes it legal to read from a stream just written to. The caller still owns f
// and closes it.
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
            result.entries.push_back(std::move(decoded));
            // A directory has no contents to decode, so no temporary file is opened for it.
            if ((entry.fileHeader.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY)
                return EntryAction::PASS_OVER;
            output = std::tmpfile();
            entry.outputStream = output;
            return EntryAction::DECODE;
        };
        walk.onDecoded = [&](ArchiveContext& entry, const EntryOutcome& outcome) {
            DecodedEntry& decoded = result.entries.back();
            if (entry.fileHeader.method != METHOD_STORED) {
                // Counted in bits: with validEnd 100, inputPos 98 and bitPos 3, 800 - 787 = 13 are
                // unread. The comparison below keeps a position past the end from wrapping around
                // to a huge count.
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
