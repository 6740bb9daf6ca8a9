// Where a run of tokens is cut into blocks, each sent under its own code: a block whose data
// changes on the way (text, then a program) costs less as parts when their codes save more than
// the parts' table headers cost. Cuts are weighed halfway and at entry ends, part by part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/archive_writer/block_encoder.h"
#include "tools/archive_writer/code_lengths.h"
#include "tools/archive_writer/token.h"

namespace writer {

struct BlockSplit {
    std::vector<size_t> starts;        // index of each block's first token, 0 first
    std::vector<CodeLengths> codes;    // the code each block is planned with
    uint64_t bits = 0;                 // of all blocks, changes and table headers included
};

// The reader holds the code `current` (`headerDue`: it expects a bare table header first).
// `entryEnds` are token indices, ascending; no part is shorter than `leastPart` tokens.
BlockSplit SplitBlock(std::span<const Token> tokens, const std::vector<size_t>& entryEnds, size_t leastPart,
                      const CodeLengths& current, bool headerDue);

// Bits of `tokens` sent as blocks that start at `starts` (0 first).
uint64_t SplitBits(std::span<const Token> tokens, const std::vector<size_t>& starts, const CodeLengths& current,
                   bool headerDue);

}  // namespace writer
