// Passing decoded bytes from the window to the entry's output and into its running checksum.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"

// Writes the decoded span from flushedPos up to writePos (across the wrap, at most two writes)
// and leaves flushedPos equal to writePos.
void FlushWindow(ArchiveContext* context);

// Writes `count` bytes from `data` to outputStream, when one is open, and folds the bytes that
// were actually written into fileCrc unless the entry is in test mode. Returns the bytes written.
int32_t WriteOutput(ArchiveContext* context, const uint8_t* data, uint32_t count);
