// Draws a fuzz input's parameters and contents from its bytes, front to back, so that a small
// change of the input changes one choice and leaves the others in place. Once the bytes run out,
// every draw gives its smallest value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }
    // A value in [low, high], from as few bytes as the span needs.
    uint32_t Range(uint32_t low, uint32_t high)
    {
        const uint64_t span = uint64_t{high} - low + 1;
        uint64_t value = 0;
        for (uint64_t reach = 1; reach < span; reach <<= 8)
            value = (value << 8) | Byte();
        return low + static_cast<uint32_t>(value % span);
    }
    // Up to `count` of the bytes not yet drawn.
    std::vector<uint8_t> Bytes(size_t count)
    {
        const size_t n = count < size_ - pos_ ? count : size_ - pos_;
        std::vector<uint8_t> bytes(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
