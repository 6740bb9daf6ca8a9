#include "tools/archive_writer/stream_compressor.h"

#include <algorithm>
#include <utility>

#include "archive/checksum.h"
#include "tools/archive_writer/match_finder_inline.h"

namespace writer {

namespace {
// Bytes read from the entry's file at a time.
constexpr uint32_t READ_CHUNK = MAX_APPEND;

// The optimal parse prices a symbol the code lacks lower than the greedy one: the code it is
// parsed under is the block's own once parsed again, and a symbol that first parse did not use
// must stay within reach of the next.
constexpr uint32_t OPTIMAL_MISSING_SYMBOL_BITS = 8;

// A parse whose matches cover less than 1 / this of its bytes is weighed against its bytes as literals.
constexpr uint32_t MOSTLY_LITERALS = 8;

constexpr CompressionSettings LEVELS[MAX_LEVEL] = {
    // chain depth, good length, nice length, hash bits; lazy below, insert below, skip shift,
    // optimal parse; block tokens; times parsed again, price of a missing symbol, least part of
    // a split block
    // Blocks of 16,384 tokens: the fast levels look at few candidates, so building each block's
    // code is a large share of their time. The default searches deeper, waits longer for a
    // better match and records more of each match (text gains most). Level 4 parses
    // near-optimally over shallow searches, taking what they find whole from 16 bytes on; level
    // 5 searches deepest, parses each block again and splits it where the data changes.
    {{4, 8, 24, 18}, {0, 16, 4, 0}, 16384},
    {{3, 12, 24, 18}, {6, 16, 4, 0}, 16384},
    {{8, 16, 64, 18}, {16, 32, 4, 0}, 16384},
    {{4, 16, 32, 18}, {0, 0, 5, 16}, 16384, 0, OPTIMAL_MISSING_SYMBOL_BITS},
    {{256, 32, 258, 19}, {0, 0, 7, 258}, 16384, 2, OPTIMAL_MISSING_SYMBOL_BITS, 512},
};

// Longest stretch of bytes a block that is parsed again may span: the finder then keeps a
// window's length before the block's start, and with its four windows of history a slide
// still frees room for the next chunk while the block spans no more than this.
constexpr uint32_t MAX_BLOCK_SPAN = WINDOW_SIZE / 4;
static_assert(MAX_BLOCK_SPAN + 2 * LONGEST_MATCH + READ_CHUNK + WINDOW_SIZE + CHAIN_SIZE <= 4 * WINDOW_SIZE,
              "a slide that keeps the open block frees room for a chunk");
}  // namespace

CompressionSettings SettingsForLevel(int level)
{
    return LEVELS[std::clamp(level, MIN_LEVEL, MAX_LEVEL) - 1];
}

StreamCompressor::StreamCompressor(const CompressionSettings& settings, const ArchiveContext* crcContext,
                                   PackedSink sink, uint64_t streamBytes)
    : settings_(settings),
      crcContext_(crcContext),
      finder_(settings.finder, streamBytes),
      parser_(finder_, settings.parser),
      optimalParser_(finder_, settings.parser.optimalWhole, settings.parser.skipShift),
      sink_(std::move(sink))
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

bool StreamCompressor::ParseAgain(const std::vector<uint32_t>& partStarts, const std::vector<CodeLengths>& codes,
                                  Reparsed& out)
{
    out.tokens.clear();
    out.tokenEnds.clear();
    out.cutEnds.assign(cuts_.size(), 0);
    out.partStarts.assign(partStarts.size(), 0);
    out.history = blockHistory_;
    CostModel costs;
    uint32_t from = blockStart_;
    size_t cut = 0, part = 0;
    // Stretches end at every entry end and part start; a part start at an entry end comes after it.
    for (;;) {
        while (part < partStarts.size() && partStarts[part] == from) {
            out.partStarts[part] = out.tokens.size();
            costs.Update(codes[part], settings_.missingSymbolBits);
            part++;
        }
        uint32_t to = parsedEnd_;
        if (cut < cuts_.size())
            to = std::min(to, cuts_[cut].end);
        if (part < partStarts.size())
            to = std::min(to, partStarts[part]);
        if (!optimalParser_.Reparse(from, to, costs, out.history, out.tokens, out.tokenEnds)) {
            unrecordedBlocks_++;
            return false;
        }
        from = to;
        for (; cut < cuts_.size() && cuts_[cut].end == from; cut++)
            out.cutEnds[cut] = out.tokens.size();
        if (from == parsedEnd_ && cut == cuts_.size() && part == partStarts.size())
            return true;
    }
}

void StreamCompressor::Take(Reparsed& reparsed)
{
    tokens_.swap(reparsed.tokens);
    tokenEnds_.swap(reparsed.tokenEnds);
    for (size_t i = 0; i < cuts_.size(); i++)
        cuts_[i].tokenEnd = reparsed.cutEnds[i];
    history_ = reparsed.history;
}

uint64_t StreamCompressor::ReparseBlock()
{
    BlockCodeChoice best = encoder_.ChooseCode(tokens_);
    Reparsed trial;
    for (uint32_t pass = 0; pass < settings_.reparses; pass++) {
        if (!ParseAgain({blockStart_}, {best.lengths}, trial))
            break;
        const BlockCodeChoice choice = encoder_.ChooseCode(trial.tokens);
        if (choice.bits >= best.bits)
            break;
        best = choice;
        Take(trial);
    }
    return best.bits;
}

bool StreamCompressor::MostlyLiterals() const
{
    const uint32_t bytes = parsedEnd_ - blockStart_;
    return tokens_.size() >= bytes - bytes / MOSTLY_LITERALS;
}

void StreamCompressor::KeepLiteralsWhenSmaller(uint64_t parsedBits)
{
    Reparsed literals;
    const uint8_t* data = finder_.Data();
    for (uint32_t pos = blockStart_; pos < parsedEnd_; pos++) {
        literals.tokens.push_back(LiteralToken(data[pos]));
        literals.tokenEnds.push_back(pos + 1);
    }
    if (encoder_.ChooseCode(literals.tokens).bits >= parsedBits)
        return;
    for (const EntryCut& cut : cuts_)
        literals.cutEnds.push_back(cut.end - blockStart_);
    // Literals leave the match history as the block found it.
    literals.history = blockHistory_;
    Take(literals);
}

void StreamCompressor::ReparseParts(BlockSplit& plan)
{
    std::vector<uint32_t> partStarts;
    for (const size_t start : plan.starts)
        partStarts.push_back(start == 0 ? blockStart_ : tokenEnds_[start - 1]);
    Reparsed trial;
    if (!ParseAgain(partStarts, plan.codes, trial))
        return;
    // A part may now be empty: it is left out.
    std::vector<size_t> starts;
    for (size_t k = 0; k < trial.partStarts.size(); k++) {
        const size_t end = k + 1 < trial.partStarts.size() ? trial.partStarts[k + 1] : trial.tokens.size();
        if (trial.partStarts[k] < end || (k == 0 && trial.tokens.empty()))
            starts.push_back(trial.partStarts[k]);
    }
    if (starts.empty() || starts[0] != 0)
        return;
    const uint64_t bits = SplitBits(trial.tokens, starts, encoder_.Lengths(), encoder_.HeaderDue());
    if (bits >= plan.bits)
        return;
    Take(trial);
    plan.starts = starts;
    plan.bits = bits;
}

BlockSplit StreamCompressor::PlanBlocks() const
{
    if (settings_.splitTokens == 0 || tokens_.empty()) {
        BlockSplit whole;
        whole.starts.push_back(0);
        return whole;
    }
    std::vector<size_t> entryEnds;
    for (const EntryCut& cut : cuts_)
        entryEnds.push_back(cut.tokenEnd);
    return SplitBlock(tokens_, entryEnds, settings_.splitTokens, encoder_.Lengths(), encoder_.HeaderDue());
}

bool StreamCompressor::CodeBlock(std::string& error)
{
    const bool reparsing = settings_.reparses != 0 && !tokens_.empty();
    tokenEnds_.clear();
    const uint64_t parsedBits = reparsing ? ReparseBlock() : 0;
    // Only a parse of nearly all literals can lose to its bytes.
    if (KeepsBlock() && !tokens_.empty() && MostlyLiterals())
        KeepLiteralsWhenSmaller(reparsing ? parsedBits : encoder_.ChooseCode(tokens_).bits);
    BlockSplit plan = PlanBlocks();
    // The parts' tokens were parsed under one code for the whole block: parse them again under their own.
    if (reparsing && plan.starts.size() > 1 && tokenEnds_.size() == tokens_.size())
        ReparseParts(plan);
    const std::vector<size_t>& starts = plan.starts;
    size_t written = 0, nextStart = 0;
    // Writes the tokens up to `end`, beginning each block that starts there or before.
    const auto writeUpTo = [&](size_t end) {
        for (; nextStart < starts.size() && starts[nextStart] <= end; nextStart++) {
            encoder_.WriteTokens(tokens_, written, starts[nextStart], bits_);
            written = starts[nextStart];
            const size_t blockEnd = nextStart + 1 < starts.size() ? starts[nextStart + 1] : tokens_.size();
            encoder_.BeginBlock(std::span<const Token>(tokens_).subspan(written, blockEnd - written), bits_);
        }
        encoder_.WriteTokens(tokens_, written, end, bits_);
        written = end;
    };
    for (const EntryCut& cut : cuts_) {
        writeUpTo(cut.tokenEnd);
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
    writeUpTo(tokens_.size());
    costs_.Update(encoder_.Lengths(), settings_.missingSymbolBits);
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
    const bool reparsing = settings_.reparses != 0;
    const bool keepsBlock = KeepsBlock();
    for (;;) {
        // Keep more than a longest match of unparsed bytes ahead, so that matches are never cut.
        if (remaining > 0 && finder_.End() - pos <= LONGEST_MATCH) {
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(remaining, READ_CHUNK));
            // Grown as entries need it: a small archive never clears a whole chunk.
            if (chunk_.size() < want)
                chunk_.resize(want);
            const size_t got = std::fread(chunk_.data(), 1, want, in);
            if (got != want) {
                error = std::ferror(in) ? "cannot be read" : "ended before its size (changed while archiving?)";
                return false;
            }
            crc = Crc32Update(crcContext_, crc, chunk_.data(), want);
            // A block to be parsed again, or weighed against its bytes, keeps them and the window before them.
            finder_.Append(chunk_.data(), want, keepsBlock && BlockOpen() ? blockStart_ : pos);
            const uint32_t shift = finder_.LastShift();
            pos -= shift;
            if (keepsBlock) {
                blockStart_ -= shift;
                for (EntryCut& cut : cuts_)
                    cut.end -= shift;
                optimalParser_.Slide(shift);
            }
            remaining -= want;
            if (onProgress)
                onProgress(size - remaining);
        }
        const bool lastChunk = remaining == 0;
        uint32_t stop = lastChunk ? finder_.End() : finder_.End() - LONGEST_MATCH;
        if (!BlockOpen()) {
            blockStart_ = pos;
            blockHistory_ = history_;
            if (reparsing)
                optimalParser_.StartRecording(pos);
        }
        if (keepsBlock)
            stop = std::min(stop, blockStart_ + MAX_BLOCK_SPAN);
        pos = settings_.parser.optimalWhole != 0
                  ? optimalParser_.Parse(pos, stop, costs_, history_, tokens_, settings_.blockTokens)
                  : parser_.Parse(pos, stop, costs_, history_, tokens_, settings_.blockTokens);
        parsedEnd_ = pos;
        const bool blockFull =
            tokens_.size() >= settings_.blockTokens || (keepsBlock && pos >= blockStart_ + MAX_BLOCK_SPAN);
        if (blockFull && !CodeBlock(error))
            return false;
        if (lastChunk && pos >= finder_.End())
            break;
    }
    cuts_.push_back({tokens_.size(), ~crc, pos});
    return true;
}

}  // namespace writer
