// Codes blocks of tokens: decides for each block whether the code in force serves it or a new one
// pays for its table header, sends the change (symbol 269 and the header) and then the tokens. It
// tracks the code lengths the reader holds, which carry over from entry to entry in a solid stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/archive_writer/bit_writer.h"
#include "tools/archive_writer/code_lengths.h"
#include "tools/archive_writer/symbol_counts.h"
#include "tools/archive_writer/table_header.h"
#include "tools/archive_writer/token.h"

namespace writer {

// How a block goes out: under the code in force, or under its own code after a change, and the
// bits it then takes, its change and table header included.
struct BlockCodeChoice {
    bool change = false;
    CodeLengths lengths;    // the code the tokens go out under
    TableHeaderPlan plan;   // its header, when it is a change
    uint64_t bits = 0;
};
// The choice for `tokens` when the reader holds the code `current`; `headerDue`: it expects a bare
// table header first (a stream's start), so the block must send one.
BlockCodeChoice ChooseBlockCode(std::span<const Token> tokens, const CodeLengths& current, bool headerDue);

class BlockEncoder {
public:
    // A new stream (a non-solid entry): the reader has forgotten its previous lengths and reads a
    // table header before the first symbol, so the next block starts with one.
    void StartStream();
    // Codes `tokens` to `out`. With no tokens, sends only what the reader expects (the header at a
    // stream's start).
    void EncodeBlock(const std::vector<Token>& tokens, BitWriter& out);
    // EncodeBlock in two steps, so that a block can span entries: BeginBlock picks the block's code
    // and sends the change, if any; WriteTokens then sends tokens [begin, end) under it, a stretch
    // at a time, with entry ends (byte alignment) between the stretches.
    void BeginBlock(std::span<const Token> tokens, BitWriter& out);
    void WriteTokens(const std::vector<Token>& tokens, size_t begin, size_t end, BitWriter& out);

    // What BeginBlock would do with `tokens`.
    BlockCodeChoice ChooseCode(std::span<const Token> tokens) const
    {
        return ChooseBlockCode(tokens, current_, headerDue_);
    }

    const CodeLengths& Lengths() const { return current_; }
    bool HeaderDue() const { return headerDue_; }
    const SymbolCounts& Counts() const { return counts_; }

private:
    void UseLengths(const CodeLengths& lengths);
    void WriteToken(const Token& token, BitWriter& out);

    bool headerDue_ = true;   // the reader expects a bare table header next
    CodeLengths current_;     // the code in force, and the reader's previous lengths
    std::vector<uint16_t> mainCodes_, distanceCodes_, repeatCodes_;
    SymbolCounts counts_;
};

// Bits `tokens` take under `lengths`, or UINT64_MAX when a symbol they use has no code.
uint64_t TokenBits(const std::vector<Token>& tokens, const CodeLengths& lengths);

// The length-limited code for the symbols `tokens` use. The table-change symbol always gets a code,
// so that any later block or solid entry can announce a change with it.
CodeLengths CodeForTokens(const std::vector<Token>& tokens);

}  // namespace writer
