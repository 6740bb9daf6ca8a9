#include "tools/archive_writer/stream_compressor.h"

#include <algorithm>
#include <utility>

#include "archive/checksum.h"

namespace writer {

namespace {
// Bytes read from the entry's file at a time.
constexpr uint32_t READ_CHUNK = MAX_APPEND;

constexpr CompressionSettings LEVELS[MAX_LEVEL] = {
    // chain depth, good length, nice length, hash bits; lazy below, insert below, skip shift,
    // optimal parse; block tokens
    // Blocks of 8192 tokens: with blocks running on across entries, shorter blocks follow the
    // changes of the data between files more closely than the code's header costs.
    // The fast levels look at few candidates, so building each block's code is a large share of
    // their time: their blocks are twice as long.
    {{4, 8, 24, 18}, {0, 16, 4, 0}, 16384},
    {{3, 12, 24, 18}, {6, 16, 4, 0}, 16384},
    {{4, 16, 32, 18}, {8, 16, 4, 0}, 16384},
    {{16, 16, 48, 19}, {0, 0, 6, 32}, 8192},
    {{128, 32, 128, 19}, {0, 0, 7, 64}, 8192},
};
}  // namespace

CompressionSettings SettingsForLevel(int level)
{
    return LEVELS[std::clamp(level, MIN_LEVEL, MAX_LEVEL) - 1];
}

StreamCompressor::StreamCompressor(const CompressionSettings& settings, const ArchiveContext* crcContext,
                                   PackedSink sink)
    : settings_(settings),
      crcContext_(crcContext),
      finder_(settings.finder),
      parser_(finder_, settings.parser),
      optimalParser_(finder_, settings.parser.optimalWhole, settings.parser.skipShift),
      sink_(std::move(sink)),
      chunk_(READ_CHUNK)
{
}

bool StreamCompressor::Drain(std::string& error)
{
    std::vector<uint8_t>& bytes = bits_.Bytes();
    if (!bytes.empty() && !sink_.bytes(bytes.data(), bytes.size())) {
        error = "cannot write the archive";
        return false;
    }
    packed_ += bytes.size();
    bits_.DropBytes();
    return true;
}

bool StreamCompressor::CodeBlock(std::string& error)
{
    encoder_.BeginBlock(tokens_, bits_);
    size_t begin = 0;
    for (const EntryCut& cut : cuts_) {
        encoder_.WriteTokens(tokens_, begin, cut.tokenEnd, bits_);
        begin = cut.tokenEnd;
        // Each entry's packed data starts on a byte boundary in the reader's fresh buffer.
        bits_.AlignToByte();
        if (!Drain(error))
            return false;
        EntryResult result;
        result.packedSize = packed_;
        result.dataCrc = cut.dataCrc;
        packed_ = 0;
        if (!sink_.entryEnd(result)) {
            error = "cannot write the archive";
            return false;
        }
    }
    encoder_.WriteTokens(tokens_, begin, tokens_.size(), bits_);
    costs_.Update(encoder_.Lengths());
    tokens_.clear();
    cuts_.clear();
    return Drain(error);
}

bool StreamCompressor::Finish(std::string& error)
{
    if (cuts_.empty())
        return true;
    return CodeBlock(error);
}

bool StreamCompressor::CompressEntry(FILE* in, uint64_t size, bool continueStream, std::string& error,
                                     const std::function<void(uint64_t)>& onProgress)
{
    if (!continueStream) {
        if (!Finish(error))
            return false;
        finder_.Reset();
        history_ = MatchHistory{};
        encoder_.StartStream();
        bits_ = BitWriter{};
    }
    uint32_t crc = CRC32_START;
    uint64_t remaining = size;
    uint32_t pos = finder_.End();
    for (;;) {
        // Keep more than a longest match of unparsed bytes ahead, so that matches are never cut.
        if (remaining > 0 && finder_.End() - pos <= MAX_MATCH) {
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(remaining, READ_CHUNK));
            const size_t got = std::fread(chunk_.data(), 1, want, in);
            if (got != want) {
                error = std::ferror(in) ? "cannot be read" : "ended before its size (changed while archiving?)";
                return false;
            }
            crc = Crc32Update(crcContext_, crc, chunk_.data(), want);
            finder_.Append(chunk_.data(), want, pos);
            pos -= finder_.LastShift();
            remaining -= want;
            if (onProgress)
                onProgress(size - remaining);
        }
        const bool lastChunk = remaining == 0;
        const uint32_t stop = lastChunk ? finder_.End() : finder_.End() - MAX_MATCH;
        pos = settings_.parser.optimalWhole != 0
                  ? optimalParser_.Parse(pos, stop, costs_, history_, tokens_, settings_.blockTokens)
                  : parser_.Parse(pos, stop, costs_, history_, tokens_, settings_.blockTokens);
        if (tokens_.size() >= settings_.blockTokens && !CodeBlock(error))
            return false;
        if (lastChunk && pos >= finder_.End())
            break;
    }
    cuts_.push_back({tokens_.size(), ~crc});
    return true;
}

}  // namespace writer
