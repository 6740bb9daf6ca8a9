// A fuzz input's parameters, taken from its end so that the front stays the file the target
// reads: each parameter consumes the bytes it needs, and an input that has run out gives 0.
// Replaying a plain file under chosen parameters appends them with AppendParameter, last first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ParameterProducer {
    const uint8_t* data;
    size_t size;   // bytes not yet taken: the file is data[0, size)

    // A value below `range` (at least 1), from as many trailing bytes as the range needs.
    uint32_t TakeBelow(uint32_t range)
    {
        uint64_t value = 0;
        for (uint64_t span = 1; span < range && size > 0; span <<= 8)
            value = value << 8 | data[--size];
        return static_cast<uint32_t>(value % range);
    }
    bool TakeFlag() { return TakeBelow(2) != 0; }
};

// Adds the bytes from which TakeBelow(range) gives `value`: parameters are appended in the
// reverse of the order in which the target takes them.
inline void AppendParameter(std::vector<uint8_t>& input, uint32_t value, uint32_t range)
{
    std::vector<uint8_t> bytes;
    for (uint64_t span = 1; span < range; span <<= 8) {
        bytes.push_back(static_cast<uint8_t>(value));
        value >>= 8;
    }
    // TakeBelow reads the last byte first as the most significant.
    input.insert(input.end(), bytes.begin(), bytes.end());
}
