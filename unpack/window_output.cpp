/*
 * Moves decoded bytes from the circular window to the output stream; FlushWindow splits a wrapped
 * span, and WriteOutput checksums just what fwrite accepted.
 */
#include "unpack/window_output.h"

#include <cstdio>

#include "archive/checksum.h"

void FlushWindow(ArchiveContext* context)
{
    const uint32_t from = context->flushedPos;
    const uint32_t to = context->writePos;
    // Equal positions count as nothing pending, not as a full window.
    if (to < from) {
        // Bytes left before the window's end: from = WINDOW_SIZE - 5 gives 5.
        WriteOutput(context, context->window + from, (0u - from) & WINDOW_MASK);
        WriteOutput(context, context->window, to);
    } else {
        WriteOutput(context, context->window + from, to - from);
    }
    context->flushedPos = to;
}

int32_t WriteOutput(ArchiveContext* context, const uint8_t* data, uint32_t count)
{
    size_t n = 0;
    if (context->outputStream != nullptr && count != 0)
        n = std::fwrite(data, 1, count, context->outputStream);
    if (!context->testOnly) {
        const int kind = context->archiveFormat == 1 ? CHECKSUM_SUM16 : CHECKSUM_CRC32;
        context->fileCrc = UpdateChecksum(context, context->fileCrc, data, static_cast<uint32_t>(n), kind);
    }
    return static_cast<int32_t>(n);
}
