// The near-optimal parse of the highest levels: over a stretch of a few thousand positions it finds
// the cheapest way, in bits under the code in force, to code the whole stretch (literals, the
// repeat of the last match, the four recent distances, short matches, every length of every match
// the finder reports), carrying along each path the match history the reader would hold, and
// then codes that path.
//
// A block's first parse prices its steps with the code of the block before. While recording, the
// parser keeps what the finder offered at each position, so that the block can be parsed again
// under its own code without another search (Reparse), as often as that pays.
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

    // Forgets what was recorded and records from `pos` on: every position Parse passes from then
    // on, in order, with what the finder offered there.
    void StartRecording(uint32_t pos);
    // The finder slid its history down by `shift`: the recorded positions move with it.
    void Slide(uint32_t shift);
    // Parses the recorded positions [start, end) again under `costs`, in one piece, ending exactly
    // at `end` with no match reaching past it; the finder is not touched. `tokenEnds` gets the
    // position after each token. False, with nothing added, when the recording does not hold them all.
    bool Reparse(uint32_t start, uint32_t end, const CostModel& costs, MatchHistory& history,
                 std::vector<Token>& tokens, std::vector<uint32_t>& tokenEnds);

private:
    enum Kind : uint8_t { LITERAL, REPEAT, RECENT, SHORT, MATCH };
    struct Node {
        uint32_t cost;          // bits from the stretch's start to here
        uint32_t distance;      // of the step that arrives here
        uint16_t length;        // of that step (1 for a literal)
        uint8_t kind;
        uint8_t age;            // ring entry of a RECENT step
        MatchHistory history;   // what the reader remembers here, along the cheapest path (once settled)
    };
    // What the first parse learnt at a position: whether it looked for matches there at all, the
    // byte pair's distance and the finder's matches, finds_[firstFind, next position's firstFind).
    struct Visit {
        uint32_t firstFind;
        uint16_t pairDistance;
        uint8_t looked;
    };
    struct Find {
        uint32_t length;
        uint32_t distance;
    };

    uint32_t ParseStretch(uint32_t start, uint32_t end, const CostModel& costs, MatchHistory& history,
                          std::vector<Token>& tokens);
    // Every step from `p` but the literal: the recent distances, the pair and the finder's matches,
    // which `forEachFind(offer)` hands to `offer(length, distance)` longest last. Returns the
    // longest length offered.
    template <typename ForEachFind>
    uint32_t RelaxMatches(uint32_t p, uint32_t limit, const CostModel& costs, uint32_t pairDistance,
                          ForEachFind&& forEachFind);
    void Relax(uint32_t to, uint32_t cost, Kind kind, uint32_t length, uint32_t distance, uint32_t age);
    // A node's history follows from its step and the history where the step starts: it is
    // derived once, when the parse reaches the node, rather than at every cheaper way found to it.
    void SettleHistory(uint32_t p);
    void Record(bool looked, uint32_t pairDistance);
    void ClearNodes(uint32_t start, uint32_t reachEnd);
    // Codes the cheapest path to `last` and hands back the history at its end.
    void Trace(uint32_t start, uint32_t last, MatchHistory& history, std::vector<Token>& tokens);

    MatchFinder& finder_;
    uint32_t takeWhole_;
    uint32_t skipShift_;
    uint32_t misses_ = 0;   // positions looked at since the last one with a match
    std::vector<Node> nodes_;
    std::vector<uint32_t> path_;
    uint32_t base_ = 0;   // position of nodes_[0]

    bool recording_ = false;
    uint32_t recordStart_ = 0;   // position of visits_[0]
    std::vector<Visit> visits_;
    std::vector<Find> finds_;
};

}  // namespace writer
