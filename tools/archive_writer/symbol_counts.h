// How often the writer used each kind of symbol and table feature, so tests can show that a
// corpus exercises every path of the reader.
#pragma once

#include <cstdint>

namespace writer {

struct SymbolCounts {
    uint64_t literals = 0;        // 0..255
    uint64_t repeatLast = 0;      // 256
    uint64_t recent = 0;          // 257..260
    uint64_t shortMatches = 0;    // 261..268
    uint64_t newTables = 0;       // 269
    uint64_t matches = 0;         // 270..297
    uint64_t tableHeaders = 0;    // every table header, the bare ones at a stream's start included
    uint64_t keepFlag = 0;        // headers sent as differences to the previous lengths
    uint64_t repeatRuns = 0;      // code-length symbol 16
    uint64_t shortZeroRuns = 0;   // 17
    uint64_t longZeroRuns = 0;    // 18

    void Add(const SymbolCounts& o)
    {
        literals += o.literals;
        repeatLast += o.repeatLast;
        recent += o.recent;
        shortMatches += o.shortMatches;
        newTables += o.newTables;
        matches += o.matches;
        tableHeaders += o.tableHeaders;
        keepFlag += o.keepFlag;
        repeatRuns += o.repeatRuns;
        shortZeroRuns += o.shortZeroRuns;
        longZeroRuns += o.longZeroRuns;
    }
};

}  // namespace writer
