// Compresses entries one after another into the packed stream: reads an entry's bytes in chunks
// into the match finder's history, parses them into blocks of tokens and codes each block. In a
// solid stream the history, the match ring and the code carry over from one entry to the next,
// exactly as the reader carries them; a new stream forgets all three.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/archive_writer/bit_writer.h"
#include "tools/archive_writer/block_encoder.h"
#include "tools/archive_writer/cost_model.h"
#include "tools/archive_writer/lz_parser.h"
#include "tools/archive_writer/match_finder.h"
#include "tools/archive_writer/optimal_parser.h"

struct ArchiveContext;

namespace writer {

constexpr int MIN_LEVEL = 1;
constexpr int MAX_LEVEL = 5;
constexpr int DEFAULT_LEVEL = 3;

struct CompressionSettings {
    MatchFinderSettings finder;
    ParserSettings parser;
    uint32_t blockTokens;   // tokens per block: each block may change the code
};
CompressionSettings SettingsForLevel(int level);

struct EntryResult {
    uint64_t packedSize = 0;
    uint32_t dataCrc = 0;   // standard CRC-32 of the bytes read
};

class StreamCompressor {
public:
    StreamCompressor(const CompressionSettings& settings, const ArchiveContext* crcContext);

    // Compresses `size` bytes from `in` to `out`. `continueStream` makes the entry solid: it
    // starts with the state the previous entry left. `onProgress` gets the bytes read so far.
    // False with `error` set when the input ends early or a read or write fails.
    bool CompressEntry(FILE* in, uint64_t size, bool continueStream, FILE* out, EntryResult& result,
                       std::string& error, const std::function<void(uint64_t)>& onProgress = {});

    const SymbolCounts& Counts() const { return encoder_.Counts(); }

private:
    bool Drain(FILE* out, EntryResult& result, std::string& error);

    CompressionSettings settings_;
    const ArchiveContext* crcContext_;
    MatchFinder finder_;
    LzParser parser_;
    OptimalParser optimalParser_;
    BlockEncoder encoder_;
    CostModel costs_;
    MatchHistory history_;
    BitWriter bits_;
    std::vector<Token> tokens_;
    std::vector<uint8_t> chunk_;
};

}  // namespace writer
