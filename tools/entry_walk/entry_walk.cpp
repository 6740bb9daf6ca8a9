/*
 * Steps through an archive block by block, with the stream and the current header kept in one
 * shared ArchiveContext. OpenArchiveAtFirstBlock has to place the stream before WalkEntries
 * starts. For each file header the caller's onHeader picks the action, Decode unpacks the data if
 * asked, and onDecoded receives the outcome. A seek to nextBlockPos then prepares the next header
 * read, wherever the entry left the stream.
 */
#include "tools/entry_walk/entry_walk.h"

#include <cstdio>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

int32_t OpenArchiveAtFirstBlock(ArchiveContext* context)
{
    const int32_t kind = OpenArchive(context);
    if (kind != 0)
        PassRestOfMainHeader(context);
    return kind;
}

namespace {

// A stream already at the position is left as it is: a seek always asks the system for the
// position again and drops what is buffered, and the walk is at the next block's start after
// nearly every entry.
void SeekTo(ArchiveContext* context, int64_t position)
{
    FILE* stream = context->archiveStream;
    // At end of file the seek is made even when the position matches, because fseek also clears
    // the end-of-file mark. A failed ftell gives -1, which matches no block position, so it leads
    // to a seek too.
    if (std::ftell(stream) == position && !std::feof(stream) && !std::ferror(stream))
        return;
    std::fseek(stream, static_cast<long>(position), SEEK_SET);
}

EntryOutcome Decode(ArchiveContext* context, uint8_t* window)
{
    const FileHeader& h = context->fileHeader;
    // In 64 bits: nextBlockPos is signed 32 and packSize unsigned 32.
    SeekTo(context, static_cast<int64_t>(context->nextBlockPos) - h.packSize);
    EntryOutcome outcome;
    // The output chosen by onHeader decides the mode: with none, testOnly is 1 and the outcome can
    // report no checksum, since none was kept.
    outcome.written = context->outputStream != nullptr;
    context->testOnly = outcome.written ? 0 : 1;
    context->fileCrc = InitialDataChecksum(context);
    context->packedLeft = h.packSize;
    context->unpackedLeft = h.unpSize;
    context->packedStream = context->archiveStream;
    if (h.method == METHOD_STORED)
        UnpackStored(context);
    else
        UnpackFile(context, window, h.flags & LHD_SOLID);
    if (outcome.written)
        std::fflush(context->outputStream);
    // False here means a mismatch only when `written` is true; a caller has to look at both.
    outcome.checksumHolds = outcome.written && DataChecksumHolds(context);
    outcome.multimedia = context->audioTablesRead != 0;
    return outcome;
}

}  // namespace

int32_t WalkEntries(ArchiveContext* context, uint8_t* window, const EntryWalk& walk)
{
    while (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) > 0) {
        if (context->lastBlock.headType == BLOCK_SUB) {
            SeekTo(context, context->nextBlockPos);
            continue;
        }
        // Cleared before the callback, so an entry whose onHeader sets no output is decoded
        // without writing instead of into a leftover stream.
        context->outputStream = nullptr;
        const EntryAction action = walk.onHeader ? walk.onHeader(*context) : EntryAction::DECODE;
        if (action == EntryAction::STOP) {
            context->outputStream = nullptr;
            return WALK_RUNNING;
        }
        if (action == EntryAction::DECODE) {
            // The same window serves the whole walk, since a solid entry builds on data unpacked
            // before it.
            const EntryOutcome outcome = Decode(context, window);
            if (walk.onDecoded)
                walk.onDecoded(*context, outcome);
        }
        context->outputStream = nullptr;
        // Needed after a decode as well as a pass over: the decoder need not stop exactly at the
        // end of the packed data.
        SeekTo(context, context->nextBlockPos);
    }
    return context->walkStop;
}
