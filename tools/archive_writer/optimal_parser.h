// The near-optimal parse of the highest levels: over a stretch of a few thousand positions it finds
// the cheapest way, in bits under the code in force, to code the whole stretch (literals, the
// repeat of the last match, the four recent distances, short matches, every length of every match
// the finder reports), carrying along each path the match history the reader would hold, and
// then codes that path.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/archive_writer/cost_model.h"
#include "tools/archive_writer/match_finder.h"
#include "tools/archive_writer/token.h"

namespace writer {

class OptimalParser {
public:
    // A match at least `takeWhole` long is taken as it is, without weighing its parts. After
    // 2^skipShift positions without any match, positions are passed over as LzParser does (0: never).
    OptimalParser(MatchFinder& finder, uint32_t takeWhole, uint32_t skipShift);

    // As LzParser::Parse; tokens may pass maxTokens by one stretch.
    uint32_t Parse(uint32_t pos, uint32_t stop, const CostModel& costs, MatchHistory& history,
                   std::vector<Token>& tokens, size_t maxTokens);

private:
    enum Kind : uint8_t { LITERAL, REPEAT, RECENT, SHORT, MATCH };
    struct Node {
        uint32_t cost;          // bits from the stretch's start to here
        uint32_t distance;      // of the step that arrives here
        uint16_t length;        // of that step (1 for a literal)
        uint8_t kind;
        uint8_t age;            // ring entry of a RECENT step
        MatchHistory history;   // what the reader remembers here, along the cheapest path
    };

    uint32_t ParseStretch(uint32_t start, uint32_t end, const CostModel& costs, MatchHistory& history,
                          std::vector<Token>& tokens);
    void Relax(uint32_t to, const Node& from, uint32_t cost, Kind kind, uint32_t length, uint32_t distance,
               uint32_t age);

    MatchFinder& finder_;
    uint32_t takeWhole_;
    uint32_t skipShift_;
    uint32_t misses_ = 0;   // positions looked at since the last one with a match
    std::vector<Node> nodes_;
    std::vector<uint32_t> path_;
    uint32_t base_ = 0;   // position of nodes_[0]
};

}  // namespace writer
