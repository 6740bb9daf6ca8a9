#include "tests/unpack/entry_walk.h"

#include <cstdio>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {
struct CountingOutput {
    uint64_t written;   // by the current entry
    uint64_t room;      // left in all
};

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
    result.archiveKind = OpenArchive(context);
    if (result.archiveKind == 0)
        return result;
    std::fseek(context->archiveStream, context->mainHeader.headSize - context->mainHeaderRead, SEEK_CUR);

    CountingOutput counter{0, outputRoom};
    cookie_io_functions_t io{};
    io.write = CountWrite;
    FILE* output = fopencookie(&counter, "wb", io);
    setvbuf(output, nullptr, _IONBF, 0);

    while (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) > 0) {
        if (context->lastBlock.headType == BLOCK_SUB) {
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
            continue;
        }
        MapFileAttributes(context);
        const FileHeader& h = context->fileHeader;
        if (h.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) {
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
            continue;
        }
        std::fseek(context->archiveStream, static_cast<long>(static_cast<int64_t>(context->nextBlockPos) - h.packSize),
                   SEEK_SET);
        context->testOnly = testOnly ? 1 : 0;
        context->outputStream = output;
        context->fileCrc = context->archiveFormat == 1 ? 0 : CRC32_START;
        context->packedLeft = h.packSize;
        context->unpackedLeft = h.unpSize;
        context->packedStream = context->archiveStream;
        counter.written = 0;
        if (h.method == METHOD_STORED)
            UnpackStored(context);
        else
            UnpackFile(context, window, h.flags & LHD_SOLID);
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);

        WalkedEntry entry;
        entry.name = context->fileName;
        entry.unpSize = h.unpSize;
        entry.written = counter.written;
        entry.sound = !testOnly && context->archiveFormat == 1 ? context->fileCrc == h.dataCrc : context->fileCrc == ~h.dataCrc;
        entry.multimedia = context->audioTablesRead != 0;
        result.entries.push_back(entry);
    }
    result.walkStop = context->walkStop;
    std::fclose(output);
    context->outputStream = nullptr;
    return result;
}
