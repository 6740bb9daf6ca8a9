// A table header: how a new set of code lengths is sent. Each length goes out as a code-length
// symbol, either as the difference (mod 16) to the length the reader holds from its last table
// (keep flag set) or to 0, or as part of a run (16: copies of the length before, 17 and 18: zeros).
// The header is planned for both settings of the keep flag and the shorter one is sent.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/archive_writer/bit_writer.h"
#include "tools/archive_writer/code_lengths.h"

namespace writer {

struct BitLengthStep {
    uint8_t symbol;      // 0..18
    uint8_t extraBits;   // 0, 2, 3 or 7
    uint8_t extra;       // run count minus the run symbol's minimum
};

struct TableHeaderPlan {
    bool keep = false;                          // lengths sent as differences to `previous`
    uint8_t bitLengths[BIT_LENGTH_SYMBOLS] = {};
    std::vector<BitLengthStep> steps;
    uint64_t bits = 0;                          // size of the whole header
};

// Every header holds its two flags and the 19 four-bit lengths of the code-length code; its
// steps come on top.
constexpr uint64_t TABLE_HEADER_FIXED_BITS = 2 + BIT_LENGTH_SYMBOLS * BIT_LENGTH_FIELD_BITS;

// `previous` is what the reader holds as its previous lengths (all 0 at the start of a stream).
TableHeaderPlan PlanTableHeader(const CodeLengths& next, const CodeLengths& previous);
void WriteTableHeader(BitWriter& out, const TableHeaderPlan& plan);

}  // namespace writer
