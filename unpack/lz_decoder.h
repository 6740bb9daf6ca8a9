// The LZ decoder: one entry's packed data turned back into its bytes in the 1 MB window, with the
// window, tables and recent distances carried from entry to entry in a solid stream.
#pragma once

#include <cstdint>

#include "archive/archive_context.h"

static_assert(LONGEST_MATCH < FLUSH_MARGIN, "one match never overwrites bytes not yet written out");

// Decodes one entry: packedLeft packed bytes from packedStream into unpackedLeft bytes, passed to
// the output through FlushWindow. `solid` continues from the state the previous entry left.
void UnpackFile(ArchiveContext* context, uint8_t* window, int32_t solid);

// Resets the decoder for a new entry (only the input position for a solid one).
void InitUnpack(ArchiveContext* context, int32_t solid);

// Carries out the match in matchLength and matchDistance: enters the distance into the ring,
// records it as the last match and copies it byte by byte, so a short distance repeats.
void CopyMatch(ArchiveContext* context);
