/*
 * Prices a block under the code in force and under a code built from its own symbol counts, then
 * writes it under the cheaper one. The choice is a pure function of the tokens, the current
 * lengths and whether a header is due, so it can be asked for without sending anything. BeginBlock
 * acts on the choice and updates the lengths and codes that WriteToken then reads, so it has to
 * run before the tokens it was given are written.
 */
#include "tools/archive_writer/block_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tools/archive_writer/huffman_code.h"

namespace writer {

namespace {

// A token's subSymbol indexes the distance code in this range and the repeat code in the next one;
// for other symbols it is neither counted nor written.
bool HasDistanceSlot(uint32_t symbol) { return symbol >= FIRST_LONG_MATCH; }
bool HasRepeatSlot(uint32_t symbol) { return symbol >= FIRST_RECENT_MATCH && symbol < FIRST_SHORT_MATCH; }

std::vector<uint8_t> Limited(const std::vector<uint32_t>& frequencies)
{
    return LimitedCodeLengths(frequencies, MAX_CODE_LENGTH);
}

// How often a block uses each symbol, and the extra bits it carries whatever the code: enough to
// price the block under any code without another pass over its tokens.
struct BlockHistogram {
    std::vector<uint32_t> main = std::vector<uint32_t>(MAIN_SYMBOLS, 0);
    std::vector<uint32_t> distance = std::vector<uint32_t>(DISTANCE_SYMBOLS, 0);
    std::vector<uint32_t> repeat = std::vector<uint32_t>(REPEAT_LENGTH_SYMBOLS, 0);
    uint64_t extraBits = 0;
    size_t tokens = 0;
};

BlockHistogram HistogramOf(std::span<const Token> tokens)
{
    BlockHistogram h;
    h.tokens = tokens.size();
    for (const Token& t : tokens) {
        h.main[t.symbol]++;
        if (HasDistanceSlot(t.symbol))
            h.distance[t.subSymbol]++;
        else if (HasRepeatSlot(t.symbol))
            h.repeat[t.subSymbol]++;
        h.extraBits += t.lengthBits + t.distanceBits;
    }
    return h;
}

// Adds to `bits` instead of setting it, so one total runs through the three alphabets. False means
// a symbol in use has no code; a symbol without a code does no harm while its count is zero.
bool CodedBits(const std::vector<uint32_t>& counts, const uint8_t* lengths, uint64_t& bits)
{
    for (size_t s = 0; s < counts.size(); s++) {
        if (counts[s] == 0)
            continue;
        if (lengths[s] == 0)
            return false;
        bits += uint64_t{counts[s]} * lengths[s];
    }
    return true;
}

// UINT64_MAX stands for "cannot be coded" and loses every comparison against a real price.
uint64_t HistogramBits(const BlockHistogram& h, const CodeLengths& lengths)
{
    uint64_t bits = h.extraBits;
    if (!CodedBits(h.main, lengths.Main(), bits) || !CodedBits(h.distance, lengths.Distance(), bits) ||
        !CodedBits(h.repeat, lengths.Repeat(), bits))
        return UINT64_MAX;
    return bits;
}

CodeLengths CodeForHistogram(const BlockHistogram& h)
{
    // The table-change symbol is counted on a copy, so it gets a code but HistogramBits does not
    // charge the block for sending it.
    std::vector<uint32_t> main = h.main;
    main[MAIN_NEW_TABLES]++;
    // A main code of one symbol would be a single 1-bit code; give it a partner so the code is
    // complete and every peek decodes to a symbol of the code.
    if (h.tokens == 0)
        main[0]++;
    CodeLengths lengths;
    const std::vector<uint8_t> m = Limited(main), d = Limited(h.distance), r = Limited(h.repeat);
    std::copy(m.begin(), m.end(), lengths.Main());
    std::copy(d.begin(), d.end(), lengths.Distance());
    std::copy(r.begin(), r.end(), lengths.Repeat());
    return lengths;
}

}  // namespace

CodeLengths CodeForTokens(const std::vector<Token>& tokens) { return CodeForHistogram(HistogramOf(tokens)); }

// A long match with a 7-bit main code, a 5-bit distance code, 2 extra length bits and 9 extra
// distance bits costs 7 + 5 + 2 + 9 = 23. The sum matches WriteToken's output only if tokens carry
// zero counts for extra bits their kind does not send.
uint64_t TokenBits(const std::vector<Token>& tokens, const CodeLengths& lengths)
{
    uint64_t bits = 0;
    for (const Token& t : tokens) {
        uint32_t length = lengths.Main()[t.symbol];
        if (length == 0)
            return UINT64_MAX;
        if (HasDistanceSlot(t.symbol)) {
            const uint32_t slot = lengths.Distance()[t.subSymbol];
            if (slot == 0)
                return UINT64_MAX;
            length += slot;
        } else if (HasRepeatSlot(t.symbol)) {
            const uint32_t slot = lengths.Repeat()[t.subSymbol];
            if (slot == 0)
                return UINT64_MAX;
            length += slot;
        }
        bits += length + t.lengthBits + t.distanceBits;
    }
    return bits;
}

// The code tables stay stale until the next BeginBlock, which must send a header while the flag is
// set and so rebuilds them before any token is written.
void BlockEncoder::StartStream()
{
    headerDue_ = true;
    current_ = CodeLengths{};
}

// Lengths and codes change together: each Put pairs a code with its length, and a mismatch would
// garble the stream.
void BlockEncoder::UseLengths(const CodeLengths& lengths)
{
    current_ = lengths;
    mainCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Main(), lengths.Main() + MAIN_SYMBOLS));
    distanceCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Distance(), lengths.Distance() + DISTANCE_SYMBOLS));
    repeatCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Repeat(), lengths.Repeat() + REPEAT_LENGTH_SYMBOLS));
}

void BlockEncoder::EncodeBlock(const std::vector<Token>& tokens, BitWriter& out)
{
    BeginBlock(tokens, out);
    WriteTokens(tokens, 0, tokens.size(), out);
}

// Tokens must come from the block given to BeginBlock. A symbol outside it may have length 0, and
// Put would then write nothing for it.
void BlockEncoder::WriteTokens(const std::vector<Token>& tokens, size_t begin, size_t end, BitWriter& out)
{
    for (size_t i = begin; i < end; i++)
        WriteToken(tokens[i], out);
}

// Say keeping costs 10000 bits, the new code 9400 and the change symbol 12. A 500-bit header makes
// the change 9912, so it is taken; a 600-bit one makes it 10012, so the current code stays.
BlockCodeChoice ChooseBlockCode(std::span<const Token> tokens, const CodeLengths& current, bool headerDue)
{
    BlockCodeChoice choice;
    choice.lengths = current;
    if (tokens.empty() && !headerDue)
        return choice;
    const BlockHistogram histogram = HistogramOf(tokens);
    const CodeLengths next = CodeForHistogram(histogram);
    const uint64_t nextBits = HistogramBits(histogram, next);
    uint64_t changeBits = nextBits;
    if (!headerDue) {
        const uint64_t keepBits = HistogramBits(histogram, current);
        choice.bits = keepBits;
        // Planning a header costs more than the rest of the block; when even the smallest header
        // could not pay, the code in force serves and the plan is not needed.
        if (keepBits <= current.Main()[MAIN_NEW_TABLES] + TABLE_HEADER_FIXED_BITS + nextBits)
            return choice;
        // The change symbol still goes out under the old code, so it is priced with the old
        // length.
        changeBits += current.Main()[MAIN_NEW_TABLES];
    }
    // StartStream cleared current, which is then also the reader's cleared previous lengths.
    choice.plan = PlanTableHeader(next, current);
    changeBits += choice.plan.bits;
    // A tie keeps the code in force. When that code lacks a symbol the block needs, its price is
    // UINT64_MAX and the change goes through.
    if (!headerDue && choice.bits <= changeBits)
        return choice;
    choice.change = true;
    choice.lengths = next;
    choice.bits = changeBits;
    return choice;
}

void BlockEncoder::BeginBlock(std::span<const Token> tokens, BitWriter& out)
{
    const BlockCodeChoice choice = ChooseCode(tokens);
    if (!choice.change)
        return;
    if (!headerDue_) {
        // Has to precede UseLengths, since the reader decodes this symbol with the code it still
        // holds. At a stream's start there is no such code, and the header goes out bare.
        out.Put(mainCodes_[MAIN_NEW_TABLES], current_.Main()[MAIN_NEW_TABLES]);
        counts_.newTables++;
    }
    const TableHeaderPlan& plan = choice.plan;
    WriteTableHeader(out, plan);
    counts_.tableHeaders++;
    if (plan.keep)
        counts_.keepFlag++;
    for (const BitLengthStep& step : plan.steps) {
        if (step.symbol == BIT_LENGTH_REPEAT)
            counts_.repeatRuns++;
        else if (step.symbol == BIT_LENGTH_ZEROS)
            counts_.shortZeroRuns++;
        else if (step.symbol == BIT_LENGTH_LONG_ZEROS)
            counts_.longZeroRuns++;
    }
    headerDue_ = false;
    // Comes last because both the change symbol and the header plan depend on the previous
    // lengths.
    UseLengths(choice.lengths);
}

void BlockEncoder::WriteToken(const Token& t, BitWriter& out)
{
    // The branches below test ascending symbol ranges, so their order matters. MAIN_NEW_TABLES
    // must not occur as a token: it would fall into the long-match branch, and BeginBlock is what
    // sends it.
    out.Put(mainCodes_[t.symbol], current_.Main()[t.symbol]);
    if (t.symbol < REPEAT_MATCH) {
        counts_.literals++;
    } else if (t.symbol == REPEAT_MATCH) {
        counts_.repeatLast++;
    } else if (HasRepeatSlot(t.symbol)) {
        out.Put(repeatCodes_[t.subSymbol], current_.Repeat()[t.subSymbol]);
        out.Put(t.lengthExtra, t.lengthBits);
        counts_.recent++;
    } else if (t.symbol < MAIN_NEW_TABLES) {
        out.Put(t.distanceExtra, t.distanceBits);
        counts_.shortMatches++;
    } else {
        // The length is completed before the distance code starts; the reader has to take the
        // fields in this same order.
        out.Put(t.lengthExtra, t.lengthBits);
        out.Put(distanceCodes_[t.subSymbol], current_.Distance()[t.subSymbol]);
        out.Put(t.distanceExtra, t.distanceBits);
        counts_.matches++;
    }
}

}  // namespace writer
