#include "archive/archive_headers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/checksum.h"

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool HeaderCrcHolds(uint16_t stored, uint32_t runningCrc)
{
    return stored == static_cast<uint16_t>(~runningCrc & 0xFFFF);
}

// Stream positions are kept in signed 32 bits; anything the stream cannot express that way is
// reported as -1 so the caller treats it as damage rather than wrapping.
int64_t StreamPosition(FILE* stream)
{
    long pos = std::ftell(stream);
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return pos;
}

// At the end of the file: true when the block before, which should have ended at `expectedEnd`,
// runs past the file's end, meaning the archive was cut short.
bool EndsBeyondFile(FILE* stream, int64_t expectedEnd)
{
    const long here = std::ftell(stream);
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return size >= 0 && expectedEnd > size;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

int32_t ReadBlockHeader(ArchiveContext* context, uint8_t type)
{
    // A short read leaves the rest of the buffer zero, so no field is left undefined.
    uint8_t buffer[BLOCK_HEADER_SIZE] = {};
    const uint32_t size = type == BLOCK_MAIN ? MAIN_HEADER_SIZE : BLOCK_HEADER_SIZE;
    const size_t count = std::fread(buffer, 1, size, context->archiveStream);

    if (type == BLOCK_MAIN) {
        MainHeader& h = context->mainHeader;
        h.headCrc = Get16(buffer);
        h.headType = buffer[2];
        h.flags = Get16(buffer + 3);
        h.headSize = Get16(buffer + 5);
        h.reserved1 = Get16(buffer + 7);
        h.reserved2 = Get32(buffer + 9);
    } else {
        FileHeader& h = context->fileHeader;
        h.headCrc = Get16(buffer);
        h.headType = buffer[2];
        h.flags = Get16(buffer + 3);
        h.headSize = Get16(buffer + 5);
        h.packSize = Get32(buffer + 7);
        h.unpSize = Get32(buffer + 11);
        h.hostOs = buffer[15];
        h.dataCrc = Get32(buffer + 16);
        h.fileTime = Get32(buffer + 20);
        h.unpVer = buffer[24];
        h.method = buffer[25];
        h.nameSize = Get16(buffer + 26);
        h.fileAttr = Get32(buffer + 28);
    }
    context->headerCrc = Crc32Update(context, CRC32_START, buffer + 2, size - 2);
    return static_cast<int32_t>(count);
}

int32_t OpenArchive(ArchiveContext* context)
{
    context->archiveKind = 0;
    context->archiveOffset = 0;
    context->mainHeaderBroken = 0;
    context->archiveFormat = 0;

    if (std::fread(context->marker, 1, sizeof context->marker, context->archiveStream) != sizeof context->marker)
        return 0;

    if (std::memcmp(context->marker, MARKER_BLOCK, sizeof MARKER_BLOCK) == 0) {
        context->archiveFormat = 2;
        if (ReadBlockHeader(context, BLOCK_MAIN) != static_cast<int32_t>(MAIN_HEADER_SIZE))
            return 0;
        context->archiveKind = (context->mainHeader.flags & MHD_VOLUME) ? 2 : 1;
    } else {
        uint8_t* buffer = static_cast<uint8_t*>(std::calloc(SCAN_BUFFER_SIZE, 1));
        if (buffer == nullptr)
            return 0;
        const int64_t p0 = StreamPosition(context->archiveStream);
        const size_t n = p0 < 0 ? 0 : std::fread(buffer, 1, SCAN_READ_SIZE, context->archiveStream);
        // Buffer index i holds the file byte at offset p0 + i; p0 is 7, so the tag at offsets 28..31
        // lies at index 21.
        const bool sfxTagged = p0 >= 0 && p0 <= static_cast<int64_t>(OLD_SFX_TAG_OFFSET) &&
                               std::memcmp(buffer + (OLD_SFX_TAG_OFFSET - p0), OLD_SFX_TAG, 4) == 0;
        int32_t headerCount = 0;

        for (size_t i = 0; i < n; i++) {
            const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(buffer + i, 'R', n - i));
            if (hit == nullptr)
                break;
            i = static_cast<size_t>(hit - buffer);
            if (std::memcmp(hit + 1, OLD_SIGNATURE + 1, 3) == 0 && sfxTagged) {
                context->archiveFormat = 1;
                context->archiveOffset = static_cast<int32_t>(p0 + i);
                std::fseek(context->archiveStream, context->archiveOffset, SEEK_SET);
                headerCount = ReadBlockHeader(context, BLOCK_MAIN);
                context->archiveKind = 3;
                break;
            }
            if (std::memcmp(hit + 1, MARKER_BLOCK + 1, 6) == 0 && hit[9] == BLOCK_MAIN) {
                context->archiveFormat = 2;
                context->archiveOffset = static_cast<int32_t>(p0 + i);
                std::fseek(context->archiveStream, context->archiveOffset, SEEK_SET);
                std::fread(context->marker, 1, sizeof context->marker, context->archiveStream);
                headerCount = ReadBlockHeader(context, BLOCK_MAIN);
                context->archiveKind = (context->mainHeader.flags & MHD_VOLUME) ? 2 : 3;
                break;
            }
        }
        std::free(buffer);
        // A main header cut short by the end of the file is no archive.
        if (context->archiveKind != 0 && headerCount != static_cast<int32_t>(MAIN_HEADER_SIZE))
            context->archiveKind = 0;
        if (context->archiveKind == 0)
            return 0;
    }

    context->mainHeaderRead = MAIN_HEADER_SIZE;
    // The old format's main header is read from its signature on and carries no checksum: its
    // first bytes are the signature itself.
    if (context->archiveFormat == 2 && !HeaderCrcHolds(context->mainHeader.headCrc, context->headerCrc))
        context->mainHeaderBroken = 1;
    return context->archiveKind;
}

int32_t ReadNextHeader(ArchiveContext* context, uint32_t request)
{
    context->fileHeaderBroken = 0;
    const FileHeader saved = context->fileHeader;
    const bool alsoSubblocks = (request & REQUEST_SUBBLOCKS) != 0;
    const uint8_t wanted = static_cast<uint8_t>(request & 0xFF);
    FileHeader& h = context->fileHeader;
    int32_t count = 0;

    // Every way of ending without a header: the previous entry's header stays in place.
    auto stop = [&](int32_t why) {
        context->fileHeader = saved;
        context->walkStop = why;
        return 0;
    };

    for (;;) {
        const int64_t blockPos = StreamPosition(context->archiveStream);
        if (blockPos < 0)
            return stop(WALK_NO_PROGRESS);
        context->blockPos = static_cast<int32_t>(blockPos);
        count = ReadBlockHeader(context, BLOCK_FILE);
        if (count == 0) {
            const int64_t expectedEnd = std::max<int64_t>(blockPos, context->nextBlockPos);
            return stop(EndsBeyondFile(context->archiveStream, expectedEnd) ? WALK_TRUNCATED : WALK_END_OF_FILE);
        }
        // Every block is read as 32 bytes; one whose own header is shorter may end the file.
        if (count < static_cast<int32_t>(MIN_HEAD_SIZE))
            return stop(WALK_SHORT_HEADER);
        if (h.headSize < MIN_HEAD_SIZE)
            return stop(WALK_BAD_HEAD_SIZE);
        if (count < static_cast<int32_t>(BLOCK_HEADER_SIZE) && (count < h.headSize || h.headType == BLOCK_FILE))
            return stop(WALK_SHORT_HEADER);
        int64_t next = blockPos + h.headSize;
        if (h.flags & LONG_BLOCK)
            next += h.packSize;
        if (next <= blockPos || next > INT32_MAX)
            return stop(WALK_NO_PROGRESS);
        context->nextBlockPos = static_cast<int32_t>(next);

        if (wanted == 0 || h.headType == wanted || (h.headType == BLOCK_SUB && alsoSubblocks))
            break;
        // A stream that cannot reach the next block would read this one again and again.
        if (std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET) != 0)
            return stop(WALK_TRUNCATED);
    }

    context->lastBlock = {h.headCrc, h.headType, h.flags, h.headSize, h.packSize};

    if (h.headType == BLOCK_FILE && wanted == BLOCK_FILE) {
        if (h.nameSize >= MAX_NAME_LENGTH)
            h.nameSize = MAX_NAME_LENGTH;
        // A name cut short by the end of the file leaves the previous name in place.
        char name[NAME_BUFFER_SIZE];
        if (std::fread(name, 1, h.nameSize, context->archiveStream) != h.nameSize)
            return stop(WALK_SHORT_HEADER);
        std::memcpy(context->fileName, name, h.nameSize);
        context->fileName[h.nameSize] = '\0';
        if (context->archiveFormat == 2) {
            const uint32_t c = Crc32Update(context, context->headerCrc, context->fileName, h.nameSize);
            if (!HeaderCrcHolds(h.headCrc, c))
                context->fileHeaderBroken = 1;
        }
        count += h.nameSize;
        ConvertFileHeader(context);
        context->walkStop = WALK_RUNNING;
        return count;
    }

    context->fileHeader = saved;
    std::fseek(context->archiveStream, context->blockPos, SEEK_SET);
    context->walkStop = WALK_RUNNING;
    return count;
}

void ConvertFileHeader(ArchiveContext* context)
{
    FileHeader& h = context->fileHeader;
    if (h.hostOs > HOST_UNIX) {
        h.hostOs = HOST_MSDOS;
        h.fileAttr = (h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY ? ATTR_DIRECTORY : ATTR_ARCHIVED;
    }
    for (char* p = context->fileName; *p != '\0'; p++) {
        if (IsPathSeparator(*p))
            *p = '\\';
    }
}

void MapFileAttributes(ArchiveContext* context)
{
    FileHeader& h = context->fileHeader;
    if (h.hostOs == HOST_MSDOS || h.hostOs == HOST_OS2 || h.hostOs == HOST_WIN32)
        return;
    h.fileAttr = (h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY ? ATTR_DIRECTORY : ATTR_ARCHIVED;
}

const char* WalkStopText(int32_t walkStop)
{
    switch (walkStop) {
    case WALK_RUNNING: return "running";
    case WALK_END_OF_FILE: return "end of file";
    case WALK_SHORT_HEADER: return "header cut short by the end of the file";
    case WALK_BAD_HEAD_SIZE: return "header size below 7";
    case WALK_NO_PROGRESS: return "block does not end beyond its start";
    case WALK_TRUNCATED: return "last block runs past the end of the file";
    default: return "unknown";
    }
}
