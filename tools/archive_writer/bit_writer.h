// Packed-data output: bits are put most significant first into each byte, and a multi-bit field
// goes out with its first bit as its most significant bit, the order in which the reader takes them.
#pragma once

#include <cstdint>
#include <vector>

namespace writer {

class BitWriter {
public:
    // Appends the low `count` bits of `value` (count 0..25). Whole bytes wait in the accumulator
    // until it holds at least FLUSH_BITS, so most calls touch no memory.
    void Put(uint32_t value, uint32_t count)
    {
        pending_ = (pending_ << count) | (value & ((1u << count) - 1));
        pendingBits_ += count;
        totalBits_ += count;
        if (pendingBits_ >= FLUSH_BITS)
            FlushWord();
    }

    // Pads with zero bits to the next byte boundary: an entry's packed data ends on one.
    void AlignToByte()
    {
        if (pendingBits_ % 8 != 0)
            Put(0, 8 - pendingBits_ % 8);
    }

    uint64_t BitCount() const { return totalBits_; }
    // Whole bytes written so far; DropBytes discards them once written out (a partial byte stays).
    std::vector<uint8_t>& Bytes()
    {
        FlushWholeBytes();
        return bytes_;
    }
    void DropBytes()
    {
        FlushWholeBytes();
        bytes_.clear();
    }

private:
    // Below 64 - 25, so that a field always fits beside what waits.
    static constexpr uint32_t FLUSH_BITS = 32;

    // The oldest 32 waiting bits as four bytes in one append.
    void FlushWord()
    {
        pendingBits_ -= FLUSH_BITS;
        const uint32_t word = static_cast<uint32_t>(pending_ >> pendingBits_);
        const uint8_t four[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                 static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        bytes_.insert(bytes_.end(), four, four + 4);
        pending_ &= (uint64_t{1} << pendingBits_) - 1;
    }

    void FlushWholeBytes()
    {
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_.push_back(static_cast<uint8_t>(pending_ >> pendingBits_));
        }
        pending_ &= (uint64_t{1} << pendingBits_) - 1;
    }

    std::vector<uint8_t> bytes_;
    uint64_t pending_ = 0;       // bits not yet written out, lowest bits the latest
    uint32_t pendingBits_ = 0;   // below FLUSH_BITS between calls
    uint64_t totalBits_ = 0;
};

}  // namespace writer
