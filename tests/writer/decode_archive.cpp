#include "tests/writer/decode_archive.h"

#include <cstdio>
#include <cstdlib>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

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
    auto* window = static_cast<uint8_t*>(std::calloc(1, WINDOW_SIZE));
    InitCrcTable(context);
    context->archiveStream = std::fopen(path.c_str(), "rb");
    if (context->archiveStream != nullptr && (result.archiveKind = OpenArchive(context)) != 0) {
        result.archiveOffset = context->archiveOffset;
        result.mainHeader = context->mainHeader;
        result.mainHeaderBroken = context->mainHeaderBroken != 0;
        std::fseek(context->archiveStream, context->mainHeader.headSize - context->mainHeaderRead, SEEK_CUR);
        while (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) > 0) {
            DecodedEntry entry;
            entry.name = context->fileName;
            entry.header = context->fileHeader;
            entry.headerBroken = context->fileHeaderBroken != 0;
            if ((context->fileHeader.flags & LHD_WINDOW_MASK) != LHD_DIRECTORY) {
                FILE* output = std::tmpfile();
                context->outputStream = output;
                context->testOnly = 0;
                context->fileCrc = CRC32_START;
                context->packedLeft = context->fileHeader.packSize;
                context->unpackedLeft = context->fileHeader.unpSize;
                context->packedStream = context->archiveStream;
                if (context->fileHeader.method == METHOD_STORED) {
                    UnpackStored(context);
                } else {
                    UnpackFile(context, window, context->fileHeader.flags & LHD_SOLID);
                    const uint32_t consumed = context->inputPos * 8 + context->bitPos;
                    entry.unreadBits = context->validEnd * 8 > consumed ? context->validEnd * 8 - consumed : 0;
                }
                entry.crcHolds = context->fileCrc == ~context->fileHeader.dataCrc;
                entry.bytes = ReadBack(output);
                std::fclose(output);
                context->outputStream = nullptr;
            }
            result.entries.push_back(std::move(entry));
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
        }
        result.walkStop = context->walkStop;
    }
    if (context->archiveStream != nullptr)
        std::fclose(context->archiveStream);
    std::free(window);
    std::free(context);
    return result;
}
