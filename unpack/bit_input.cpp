/*
 * Moves an entry's packed bytes from its stream into the input buffer. FillInput decides where
 * they land and updates the positions that the bit readers and InputOverrun rely on, while
 * ReadPacked does the reading and charges it to packedLeft. A first fill must come before any
 * refill, since a refill carries over bytes already in the buffer.
 */
#include "unpack/bit_input.h"

#include <cstdio>
#include <cstring>

int32_t ReadPacked(ArchiveContext* context, uint8_t* destination, int32_t count)
{
    int32_t total = 0;
    // A negative count or budget reads nothing: it must never reach fread as a huge size.
    while (count > 0 && context->packedLeft > 0) {
        const int32_t chunk = context->packedLeft < count ? static_cast<int32_t>(context->packedLeft) : count;
        const size_t n = std::fread(destination, 1, static_cast<size_t>(chunk), context->packedStream);
        destination += n;
        total += static_cast<int32_t>(n);
        count -= static_cast<int32_t>(n);
        context->packedLeft -= static_cast<int64_t>(n);
        // End of file or a read error would otherwise loop forever; the caller sees a short count.
        if (n == 0)
            break;
    }
    return total;
}

void FillInput(ArchiveContext* context, int first)
{
    if (first) {
        const int32_t n = ReadPacked(context, context->inputBuffer, INPUT_BUFFER_SIZE);
        context->inputEnd = static_cast<uint32_t>(n);
        context->validEnd = context->inputEnd;
        // A full read leaves this clear even when packedLeft has just reached 0; the next refill
        // then reads nothing and sets it.
        context->inputExhausted = n < static_cast<int32_t>(INPUT_BUFFER_SIZE);
        context->inputPos = 0;
        return;
    }

    constexpr uint32_t keepFrom = INPUT_BUFFER_SIZE - INPUT_CARRY;
    std::memcpy(context->inputBuffer, context->inputBuffer + keepFrom, INPUT_CARRY);
    // Same byte, new place: 8165 becomes 5, as 8160 bytes were dropped.
    context->inputPos &= INPUT_CARRY - 1;
    // The carried-over bytes that were valid before the move stay valid after it.
    const uint32_t carriedValid = context->validEnd > keepFrom ? context->validEnd - keepFrom : 0;

    const int32_t n = ReadPacked(context, context->inputBuffer + INPUT_CARRY, keepFrom);
    if (n > 0) {
        context->inputEnd = static_cast<uint32_t>(n) + INPUT_CARRY;
        context->validEnd = context->inputEnd;
    } else {
        context->inputEnd = context->inputPos;
        context->validEnd = carriedValid;
    }
    if (n < static_cast<int32_t>(keepFrom))
        context->inputExhausted = 1;
}
