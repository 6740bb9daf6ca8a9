// Turns bytes into tokens quickly, for the fast and default levels: at each position it asks the
// four recent distances and the match finder, prices only what they found (the first bytes'
// literals under the code in force, the rest at a fixed estimate), and takes the step that saves
// the most bits; a short match of length 2 is looked for only where nothing longer was found. With
// lazy evaluation it first asks whether starting one byte later saves more; beside a longer new
// match it asks only the recent distances one byte on.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/archive_writer/cost_model.h"
#include "tools/archive_writer/match_finder.h"
#include "tools/archive_writer/token.h"

namespace writer {

struct ParserSettings {
    uint32_t lazyBelow;     // look one position ahead before taking a match shorter than this
    uint32_t insertBelow;   // record every position inside a match shorter than this; of a longer
                            // one only the last few
    uint32_t skipShift;     // after 2^skipShift positions without a match, look only at every
                            // second position, then every third...; 0: look at every position
    uint32_t optimalWhole;  // nonzero: parse near-optimally (OptimalParser), taking matches at
                            // least this long whole
};

class LzParser {
public:
    LzParser(MatchFinder& finder, const ParserSettings& settings) : finder_(finder), settings_(settings) {}

    // Codes the bytes from `pos` until `stop` is reached (a match may end beyond it, never beyond
    // the finder's end) or `maxTokens` tokens are held. Returns the next position to code.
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

    // The best step at `pos`; records the position in the finder. Without `window` only the
    // recent distances are asked and nothing is recorded.
    Choice Find(uint32_t pos, const CostModel& costs, const MatchHistory& history, bool window = true);
    // Codes a match and enters it in the history.
    void Commit(const Choice& choice, MatchHistory& history, std::vector<Token>& tokens);
    // Copies the history's distances, newest first, each once.
    void TakeRing(const MatchHistory& history);
    // Records the positions of a match taken at `pos` from `from` on.
    void RecordInside(uint32_t from, uint32_t pos, uint32_t length);

    MatchFinder& finder_;
    ParserSettings settings_;
    uint32_t misses_ = 0;   // positions since the last match
    uint32_t ring_[RECENT_DISTANCES] = {};   // the history's distances newest first; 0 where a
                                             // younger entry holds the same
};

}  // namespace writer
