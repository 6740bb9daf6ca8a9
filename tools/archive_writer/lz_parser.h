// Turns bytes into tokens: at each position it prices every way to code what follows (a literal,
// the repeat of the last match, a match at one of the four recent distances, a short match of
// length 2, a match found in the window) with the code lengths in force and takes the step that
// saves the most bits; with lazy evaluation it first asks whether starting one byte later saves more.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/archive_writer/cost_model.h"
#include "tools/archive_writer/match_finder.h"
#include "tools/archive_writer/token.h"

namespace writer {

struct ParserSettings {
    uint32_t lazyBelow;     // look one position ahead before taking a match shorter than this
    uint32_t insertBelow;   // record the positions inside a match only when it is shorter than this
    uint32_t skipShift;     // after 2^skipShift positions without a match, look only at every
                            // second position, then every third...; 0: look at every position
    uint32_t optimalWhole;  // nonzero: parse near-optimally (OptimalParser), taking matches at
                            // least this long whole
};

class LzParser {
public:
    LzParser(MatchFinder& finder, const ParserSettings& settings) : finder_(finder), settings_(settings) {}

    // Codes the bytes from `pos` until `stop` is reached (a match may end beyond it, never beyond
    // the finder's end) or `maxTokens` tokens are held. Returns the next position to code. Every
    // position is recorded in the finder exactly once.
    uint32_t Parse(uint32_t pos, uint32_t stop, const CostModel& costs, MatchHistory& history,
                   std::vector<Token>& tokens, size_t maxTokens);

private:
    enum class Kind { LITERAL, REPEAT, RECENT, SHORT, MATCH };
    struct Choice {
        Kind kind = Kind::LITERAL;
        uint32_t length = 1;
        uint32_t distance = 0;
        uint32_t age = 0;       // ring entry of a RECENT match
        int32_t gain = 0;       // literal bits saved, less the step's own bits
    };

    Choice Evaluate(uint32_t pos, const CostModel& costs, const MatchHistory& history);
    void Commit(const Choice& choice, uint32_t pos, MatchHistory& history, std::vector<Token>& tokens);

    MatchFinder& finder_;
    ParserSettings settings_;
    uint32_t misses_ = 0;   // positions since the last match
};

}  // namespace writer
