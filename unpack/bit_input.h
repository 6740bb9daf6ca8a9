// Packed-data input: the entry's packed bytes, never more than its packed size, read into one
// fixed buffer that is refilled keeping its last 32 bytes, and read MSB-first a few bits at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "archive/archive_context.h"

// Refill thresholds: each caller refills when inputPos is above its value.
constexpr uint32_t MAIN_LOOP_REFILL = INPUT_BUFFER_SIZE - 30;      // 8162, before each main symbol
constexpr uint32_t TABLE_HEADER_REFILL = INPUT_BUFFER_SIZE - 25;   // 8167, before a table header

// The longest main-loop step reads 15 + 5 + 15 + 16 bits; a peek reads 3 bytes from inputPos.
constexpr uint32_t LONGEST_STEP_BITS = 15 + 5 + 15 + 16;
static_assert(MAIN_LOOP_REFILL + (7 + LONGEST_STEP_BITS) / 8 + 2 < INPUT_BUFFER_SIZE + 1,
              "a main-loop step after the refill test stays inside the input buffer");
static_assert(INPUT_BUFFER_SIZE % INPUT_CARRY == 0 && MAIN_LOOP_REFILL >= INPUT_BUFFER_SIZE - INPUT_CARRY,
              "a refill addresses the same byte after moving the last 32 bytes");

int32_t ReadPacked(ArchiveContext* context, uint8_t* destination, int32_t count);
void FillInput(ArchiveContext* context, int first);

inline uint32_t PeekBits(ArchiveContext* context)
{
    const uint8_t* p = context->inputBuffer + context->inputPos;
    const uint32_t v = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    context->peekedBits = (v >> (8 - context->bitPos)) & 0xFFFF;
    return context->peekedBits;
}

inline void SkipBits(ArchiveContext* context, uint32_t n)
{
    const uint32_t bits = context->bitPos + n;
    context->inputPos += bits >> 3;
    context->bitPos = bits & 7;
}

inline uint32_t ReadBits(ArchiveContext* context, uint32_t n)
{
    const uint32_t v = PeekBits(context) >> (16 - n);
    SkipBits(context, n);
    return v;
}

// True once the reader has gone past the last valid packed byte and nothing more can be read:
// from here on every bit is stale buffer content, so the decoder ends the entry.
inline bool InputOverrun(const ArchiveContext* context)
{
    return context->inputExhausted &&
           (context->inputPos > context->validEnd ||
            (context->inputPos == context->validEnd && context->bitPos != 0));
}

// The decoding loop's 64-bit bit reader: `bits` holds the next bits from its most significant
// end, the first ValidBits of them valid, taken from inputBuffer up to `next`. Its bit
// position is 8 * (next - inputBuffer) - ValidBits. The low six bits of `available` count the valid bits;
// the bits above them are junk that the loop leaves by subtracting a whole step entry, whose low
// six bits are the bits it takes: the count stays right without masking the entry each symbol.
struct BitBuffer {
    uint64_t bits;
    uint32_t available;
    const uint8_t* next;   // a pointer, not an index: the loop's refill needs no base
};

constexpr uint32_t AVAILABLE_MASK = 63;   // a buffer never holds 64 valid bits

inline uint32_t ValidBits(const BitBuffer& b) { return b.available & AVAILABLE_MASK; }

// A refill keeps at least this many bits in the buffer.
constexpr uint32_t BUFFER_MIN_BITS = 56;

// Tops the buffer up to 56..63 valid bits, reading 8 bytes from `next`. The bits below the
// valid ones already hold the stream's next bits, so OR-ing the same bits in again changes
// nothing: a refill of a buffer that holds 56 bits or more changes nothing at all.
inline void Refill(BitBuffer& b)
{
    uint64_t chunk;
    std::memcpy(&chunk, b.next, sizeof chunk);
    const uint32_t valid = ValidBits(b);
    b.bits |= __builtin_bswap64(chunk) >> valid;
    b.next += (AVAILABLE_MASK - valid) >> 3;
    b.available |= BUFFER_MIN_BITS;
}

inline uint64_t BitPosition(const BitBuffer& b, const uint8_t* input)
{
    return 8ull * static_cast<uint64_t>(b.next - input) - ValidBits(b);
}

inline uint32_t Peek(const BitBuffer& b) { return static_cast<uint32_t>(b.bits >> 48); }

inline void Skip(BitBuffer& b, uint32_t n)
{
    b.bits <<= n;
    b.available -= n;
}

inline uint32_t Read(BitBuffer& b, uint32_t n)
{
    const uint32_t v = static_cast<uint32_t>(b.bits >> (64 - n));
    Skip(b, n);
    return v;
}
