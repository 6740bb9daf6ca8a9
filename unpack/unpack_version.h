// The unpack versions the decoder handles: an entry that needs another cannot be decoded
// correctly, though it is still read through so the solid stream goes on.
#pragma once

#include <cstdint>

constexpr uint8_t UNPACK_VERSION_MIN = 13;
constexpr uint8_t UNPACK_VERSION_MAX = 20;

constexpr bool UnpackVersionKnown(uint8_t unpVer)
{
    return unpVer >= UNPACK_VERSION_MIN && unpVer <= UNPACK_VERSION_MAX;
}
