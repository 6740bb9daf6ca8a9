// Entries whose packed bytes are the file's bytes (method 0x30): copied to the output as they
// are, without touching the decoder's window, tables or distances.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"

constexpr uint8_t METHOD_STORED = 0x30;

// Copies the entry's packedLeft packed bytes from packedStream through WriteOutput, so they reach
// outputStream and fileCrc exactly as decoded bytes would.
void UnpackStored(ArchiveContext* context);
