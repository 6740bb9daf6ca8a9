// Packed-data output: bits are put most significant first into each byte, and a multi-bit field
// goes out with its first bit as its most significant bit, the order in which the reader takes them.
#pragma once

#include <cstdint>
#include <vector>

namespace writer {

class BitWriter {
public:
    // Appends the low `count` bits of `value` (count 0..25).
    void Put(uint32_t value, uint32_t count)
    {
        pending_ = (pending_ << count) | (value & ((1u << count) - 1));
        pendingBits_ += count;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_.push_back(static_cast<uint8_t>(pending_ >> pendingBits_));
        }
        pending_ &= (1u << pendingBits_) - 1;
        totalBits_ += count;
    }

    // Pads with zero bits to the next byte boundary: an entry's packed data ends on one.
    void AlignToByte()
    {
        if (pendingBits_ != 0)
            Put(0, 8 - pendingBits_);
    }

    uint64_t BitCount() const { return totalBits_; }
    // Whole bytes written so far; DropBytes discards them once written out (a partial byte stays).
    std::vector<uint8_t>& Bytes() { return bytes_; }
    void DropBytes() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t pending_ = 0;       // bits not yet forming a whole byte, lowest bits the latest
    uint32_t pendingBits_ = 0;   // 0..7 between calls
    uint64_t totalBits_ = 0;
};

}  // namespace writer
