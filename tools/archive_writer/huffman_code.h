// Code lengths and canonical codes. Lengths are optimal under a length limit (package-merge), and
// the codes are the canonical ones the reader rebuilds from the lengths alone: codes of one length
// are consecutive, ordered by symbol value, and the first code of each length follows the last code
// of the length before it.
#pragma once

#include <cstdint>
#include <vector>

namespace writer {

// Optimal code lengths for `frequencies` with no length above `maxLength`. Symbols of frequency 0
// get length 0. When fewer than two symbols occur, every occurring symbol gets length 1 and the
// result is still a prefix code. Needs at most 2^maxLength symbols that occur.
std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& frequencies, uint32_t maxLength);

// The canonical code of each symbol (its `lengths[i]` low bits; 0 where the length is 0).
std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// Kraft sum scaled by 2^maxLength: equals 2^maxLength for a complete code.
uint64_t KraftSum(const std::vector<uint8_t>& lengths, uint32_t maxLength);

}  // namespace writer
