#include "tools/archive_writer/block_encoder.h"

#include <cstdint>

#include "tools/archive_writer/huffman_code.h"
#include "tools/archive_writer/table_header.h"

namespace writer {

namespace {

bool HasDistanceSlot(uint32_t symbol) { return symbol >= SYM_MATCH_FIRST; }
bool HasRepeatSlot(uint32_t symbol) { return symbol >= SYM_RECENT_FIRST && symbol < SYM_SHORT_FIRST; }

std::vector<uint8_t> Limited(const std::vector<uint32_t>& frequencies)
{
    return LimitedCodeLengths(frequencies, MAX_CODE_BITS);
}

}  // namespace

CodeLengths CodeForTokens(const std::vector<Token>& tokens)
{
    std::vector<uint32_t> main(MAIN_ALPHABET, 0), distance(DISTANCE_ALPHABET, 0), repeat(REPEAT_LENGTH_ALPHABET, 0);
    for (const Token& t : tokens) {
        main[t.symbol]++;
        if (HasDistanceSlot(t.symbol))
            distance[t.subSymbol]++;
        else if (HasRepeatSlot(t.symbol))
            repeat[t.subSymbol]++;
    }
    main[SYM_NEW_TABLES]++;
    // A main code of one symbol would be a single 1-bit code; give it a partner so the code is
    // complete and every peek decodes to a symbol of the code.
    if (tokens.empty())
        main[0]++;
    CodeLengths lengths;
    const std::vector<uint8_t> m = Limited(main), d = Limited(distance), r = Limited(repeat);
    std::copy(m.begin(), m.end(), lengths.Main());
    std::copy(d.begin(), d.end(), lengths.Distance());
    std::copy(r.begin(), r.end(), lengths.Repeat());
    return lengths;
}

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

void BlockEncoder::StartStream()
{
    headerDue_ = true;
    current_ = CodeLengths{};
}

void BlockEncoder::UseLengths(const CodeLengths& lengths)
{
    current_ = lengths;
    mainCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Main(), lengths.Main() + MAIN_ALPHABET));
    distanceCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Distance(), lengths.Distance() + DISTANCE_ALPHABET));
    repeatCodes_ = CanonicalCodes(std::vector<uint8_t>(lengths.Repeat(), lengths.Repeat() + REPEAT_LENGTH_ALPHABET));
}

void BlockEncoder::EncodeBlock(const std::vector<Token>& tokens, BitWriter& out)
{
    if (tokens.empty() && !headerDue_)
        return;
    const CodeLengths next = CodeForTokens(tokens);
    // StartStream cleared current_, which is then also the reader's cleared previous lengths.
    const TableHeaderPlan plan = PlanTableHeader(next, current_);
    if (!headerDue_) {
        const uint64_t keepBits = TokenBits(tokens, current_);
        const uint64_t changeBits = current_.Main()[SYM_NEW_TABLES] + plan.bits + TokenBits(tokens, next);
        if (keepBits <= changeBits) {
            for (const Token& t : tokens)
                WriteToken(t, out);
            return;
        }
        out.Put(mainCodes_[SYM_NEW_TABLES], current_.Main()[SYM_NEW_TABLES]);
        counts_.newTables++;
    }
    WriteTableHeader(out, plan);
    counts_.tableHeaders++;
    if (plan.keep)
        counts_.keepFlag++;
    for (const BitLengthStep& step : plan.steps) {
        if (step.symbol == CL_REPEAT_PREVIOUS)
            counts_.repeatRuns++;
        else if (step.symbol == CL_ZEROS_SHORT)
            counts_.shortZeroRuns++;
        else if (step.symbol == CL_ZEROS_LONG)
            counts_.longZeroRuns++;
    }
    headerDue_ = false;
    UseLengths(next);
    for (const Token& t : tokens)
        WriteToken(t, out);
}

void BlockEncoder::WriteToken(const Token& t, BitWriter& out)
{
    out.Put(mainCodes_[t.symbol], current_.Main()[t.symbol]);
    if (t.symbol < SYM_REPEAT_LAST) {
        counts_.literals++;
    } else if (t.symbol == SYM_REPEAT_LAST) {
        counts_.repeatLast++;
    } else if (HasRepeatSlot(t.symbol)) {
        out.Put(repeatCodes_[t.subSymbol], current_.Repeat()[t.subSymbol]);
        out.Put(t.lengthExtra, t.lengthBits);
        counts_.recent++;
    } else if (t.symbol < SYM_NEW_TABLES) {
        out.Put(t.distanceExtra, t.distanceBits);
        counts_.shortMatches++;
    } else {
        out.Put(t.lengthExtra, t.lengthBits);
        out.Put(distanceCodes_[t.subSymbol], current_.Distance()[t.subSymbol]);
        out.Put(t.distanceExtra, t.distanceBits);
        counts_.matches++;
    }
}

}  // namespace writer
