// Compresses entries one after another into the packed stream: reads an entry's bytes in chunks
// into the match finder's history, parses them into blocks of tokens and codes each block. In a
// solid stream the history, the match ring and the code carry over from one entry to the next,
// exactly as the reader carries them; a new stream forgets all three. A block of a solid stream
// runs on across entry ends: the reader starts a solid entry with the code in force, so a small
// file costs no code of its own, and an entry's packed data is complete only once the block that
// holds its end is coded, which may be several entries later.
//
// With the optimal parse a block waits whole before it is coded: it is parsed again under the
// code its parse chose, may be split where its data changes, and its parts parsed again under
// their own codes; each step is kept only when it makes the block smaller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/archive_writer/bit_writer.h"
#include "tools/archive_writer/block_encoder.h"
#include "tools/archive_writer/block_split.h"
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
    // Times a block of the optimal parse is parsed again under the code its last parse chose,
    // each kept only when it makes the block smaller.
    uint32_t reparses = 0;
    // Price of a symbol the code in force lacks, in bits.
    uint32_t missingSymbolBits = MISSING_SYMBOL_BITS;
    // Nonzero: a block may be coded as several, each with its own code, split where that saves
    // bits (at an entry's end or halfway), into parts of at least this many tokens.
    uint32_t splitTokens = 0;
};
CompressionSettings SettingsForLevel(int level);

struct EntryResult {
    uint64_t packedSize = 0;
    uint32_t dataCrc = 0;   // standard CRC-32 of the bytes read
};

// Where the packed data goes, in stream order: `bytes` belong to the oldest entry not yet ended,
// `entryEnd` ends it. Either returns false when it cannot take them (the compressor then fails).
struct PackedSink {
    std::function<bool(const uint8_t* bytes, size_t count)> bytes;
    std::function<bool(const EntryResult& result)> entryEnd;
};

class StreamCompressor {
public:
    // `streamBytes`: at most this many bytes will be compressed in all (the match finder sizes its
    // tables to them).
    StreamCompressor(const CompressionSettings& settings, const ArchiveContext* crcContext, PackedSink sink,
                     uint64_t streamBytes = UNKNOWN_STREAM_BYTES);

    // Compresses `size` bytes from `in`. `continueStream` makes the entry solid: it starts with
    // the state the previous entry left; otherwise every entry before it is ended first. The
    // entry's end reaches the sink later, by Finish at the latest. `onProgress` gets the bytes
    // read so far. False with `error` set when the input ends early or the sink fails.
    bool CompressEntry(FILE* in, uint64_t size, bool continueStream, std::string& error,
                       const std::function<void(uint64_t)>& onProgress = {});
    // Codes what waits and ends every entry given so far.
    bool Finish(std::string& error);

    const SymbolCounts& Counts() const { return encoder_.Counts(); }
    // Blocks that were to be parsed again but were not wholly recorded (none, unless positions
    // went astray), so were coded as first parsed.
    uint64_t UnrecordedBlocks() const { return unrecordedBlocks_; }

private:
    struct EntryCut {
        size_t tokenEnd;   // the entry's last token is the one before this in tokens_
        uint32_t dataCrc;
        uint32_t end;      // position after the entry's last byte
    };
    bool BlockOpen() const { return !tokens_.empty() || !cuts_.empty(); }
    // Codes tokens_ as one block, ending the entries cut inside it; the tokens after the last cut
    // belong to the entry being read.
    bool CodeBlock(std::string& error);
    // A parse of the open block made again.
    struct Reparsed {
        std::vector<Token> tokens;
        std::vector<uint32_t> tokenEnds;   // position after each token
        std::vector<size_t> cutEnds;       // tokenEnd of each of cuts_
        std::vector<size_t> partStarts;    // index of the first token of each part
        MatchHistory history;              // at the block's end
    };
    // Parses the open block again, entry by entry, each part (from partStarts[k], a position, to
    // the next) under codes[k]. False when the parser's recording does not hold the block.
    bool ParseAgain(const std::vector<uint32_t>& partStarts, const std::vector<CodeLengths>& codes, Reparsed& out);
    void Take(Reparsed& reparsed);
    // Parses the block again under the code of its cheapest parse so far, while that makes it
    // smaller; keeps the cheapest tokens and the history at their end. Returns their bits.
    uint64_t ReparseBlock();
    // Where the parse's matches cost more than they save (data that does not repeat, whose few
    // matches each need a code of their own), the block is coded as its bytes: a deep level is
    // then never larger there than the fast ones.
    void KeepLiteralsWhenSmaller(uint64_t parsedBits);
    bool MostlyLiterals() const;
    // The optimal parse's blocks keep their bytes until coded: to be parsed again, or coded as literals.
    bool KeepsBlock() const { return settings_.reparses != 0 || settings_.parser.optimalWhole != 0; }
    // The block cut where its parts cost less (one block when splitting is off).
    BlockSplit PlanBlocks() const;
    // Parses each block of the plan again under its own code; takes the result and its plan when smaller.
    void ReparseParts(BlockSplit& plan);
    bool Drain(std::string& error);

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
    std::vector<EntryCut> cuts_;
    std::vector<uint32_t> tokenEnds_;   // position after each token, once the block is parsed again
    uint32_t blockStart_ = 0;     // position of the open block's first byte
    uint32_t parsedEnd_ = 0;      // position after the open block's last byte
    MatchHistory blockHistory_;   // the reader's history at blockStart_
    uint64_t unrecordedBlocks_ = 0;
    PackedSink sink_;
    uint64_t packed_ = 0;   // bytes handed over for the oldest entry not yet ended
    std::vector<uint8_t> chunk_;
};

}  // namespace writer
