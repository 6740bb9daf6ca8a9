#include "unpack/stored_copy.h"

#include "unpack/bit_input.h"
#include "unpack/window_output.h"

void UnpackStored(ArchiveContext* context)
{
    // The input buffer serves as the copy buffer: a stored entry reads no bits, and the next
    // entry starts its input afresh.
    for (;;) {
        const int32_t n = ReadPacked(context, context->inputBuffer, INPUT_BUFFER_SIZE);
        if (n <= 0)
            break;
        WriteOutput(context, context->inputBuffer, static_cast<uint32_t>(n));
    }
}
