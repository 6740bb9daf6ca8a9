/*
 * Runs a shortest-path search over byte positions: every node holds the lowest cost found so far
 * and the step that gives it, and steps lead only forwards, so a node is final once all positions
 * before it are done. ParseStretch relaxes steps out of its positions in rising order, picks an
 * end and has Trace turn the path back to the start into tokens. Reparse runs the same search with
 * the recorded visits and finds in the finder's place. Both reuse nodes_, base_ and path_, so each
 * search overwrites the one before.
 */
#include "tools/archive_writer/optimal_parser.h"

#include <algorithm>

namespace writer {

namespace {
constexpr uint32_t STRETCH = 4096;
// Higher than any real cost, so the first step into a node wins the comparison in Relax.
constexpr uint32_t UNREACHED = UINT32_MAX;
constexpr uint32_t MAX_SKIP = 15;   // positions passed over between two looks
}  // namespace

OptimalParser::OptimalParser(MatchFinder& finder, uint32_t takeWhole, uint32_t skipShift)
    : finder_(finder), takeWhole_(takeWhole), skipShift_(skipShift)
{
}

inline void OptimalParser::Relax(uint32_t to, uint32_t cost, Kind kind, uint32_t length,
                                 uint32_t distance, uint32_t age)
{
    Node& node = nodes_[to - base_];
    // On equal cost the step found first stays. Positions are relaxed in rising order, so a tie
    // goes to the step that starts earlier.
    if (cost >= node.cost)
        return;
    node.cost = cost;
    node.kind = kind;
    node.length = static_cast<uint16_t>(length);
    node.distance = distance;
    node.age = static_cast<uint8_t>(age);
}

// Needs the node's step to be final and the node where that step starts to be settled already,
// hence the calls in rising order of position.
inline void OptimalParser::SettleHistory(uint32_t p)
{
    // The first node has no step leading to it; its history is set by the caller.
    if (p == base_)
        return;
    Node& node = nodes_[p - base_];
    node.history = nodes_[p - node.length - base_].history;
    if (node.kind != LITERAL)
        node.history.Enter(node.length, node.distance);
}

// Makes the nodes for start up to and including reachEnd ready. Only the costs are reset: the
// other fields keep stale values until Relax writes them, so they mean nothing while a node is
// unreached.
void OptimalParser::ClearNodes(uint32_t start, uint32_t reachEnd)
{
    base_ = start;
    if (nodes_.size() <= reachEnd - start)
        nodes_.resize(reachEnd - start + 1);
    for (uint32_t p = start; p <= reachEnd; p++)
        nodes_[p - start].cost = UNREACHED;
    nodes_[0].cost = 0;
}

void OptimalParser::StartRecording(uint32_t pos)
{
    recording_ = true;
    recordStart_ = pos;
    visits_.clear();
    finds_.clear();
}

// Visits are found by their offset from recordStart_ and finds hold distances, so nothing else has
// to move.
void OptimalParser::Slide(uint32_t shift) { recordStart_ -= shift; }

// Adds exactly one visit per position, even where nothing was looked for, because Reparse indexes
// visits_ by position. It must run before the position's finds are added, as firstFind is the
// current size of finds_.
inline void OptimalParser::Record(bool looked, uint32_t pairDistance)
{
    if (recording_)
        visits_.push_back({static_cast<uint32_t>(finds_.size()), static_cast<uint16_t>(pairDistance),
                           static_cast<uint8_t>(looked ? 1 : 0)});
}

template <typename ForEachFind>
inline uint32_t OptimalParser::RelaxMatches(uint32_t p, uint32_t limit, const CostModel& costs, uint32_t pairDistance,
                                            ForEachFind&& forEachFind)
{
    const Node& here = nodes_[p - base_];
    // A distance beyond this would read from before the stream's start.
    const uint32_t reach = p - finder_.StreamStart();
    uint32_t longest = 0;
    for (uint32_t age = 0; age < RECENT_DISTANCES; age++) {
        const uint32_t distance = here.history.Recent(age);
        if (distance == 0 || distance > reach)
            continue;
        const uint32_t length = finder_.MatchLength(p, distance, limit);
        // A repeat carries neither length nor distance of its own, so it fits only if the whole
        // last length matches here.
        if (age == 0 && here.history.lastLength >= SHORTEST_MATCH && length >= here.history.lastLength)
            Relax(p + here.history.lastLength, here.cost + costs.Repeat(), REPEAT, here.history.lastLength,
                  distance, 0);
        // The shortest and longest lengths that can be coded both move up by the increase. A match
        // too short for its distance is passed over and does not count towards longest.
        const uint32_t increase = RecentIncrease(distance);
        const uint32_t top = std::min(length, RECENT_MATCH_MIN + LENGTH_SLOT_SPAN - 1 + increase);
        if (top < RECENT_MATCH_MIN + increase)
            continue;
        for (uint32_t l = RECENT_MATCH_MIN + increase; l <= top; l++)
            Relax(p + l, here.cost + costs.Recent(age, l, distance), RECENT, l, distance, age);
        longest = std::max(longest, top);
    }
    // Not counted in longest; ParseStretch tests pairDistance separately.
    if (pairDistance != 0)
        Relax(p + SHORT_MATCH_LENGTH, here.cost + costs.Short(pairDistance), SHORT, SHORT_MATCH_LENGTH,
              pairDistance, 0);
    // Finds come with rising lengths, so each prices only what the earlier ones did not reach:
    // after lengths 5 and then 9, with no increase, the second is relaxed for 6 to 9.
    uint32_t covered = LONG_MATCH_MIN - 1;   // lengths below this have a nearer candidate
    forEachFind([&](uint32_t length, uint32_t distance) {
        const uint32_t increase = MatchIncrease(distance);
        const uint32_t top = std::min({length, limit, LONG_MATCH_MIN + LENGTH_SLOT_SPAN - 1 + increase});
        const uint32_t atDistance = here.cost + costs.MatchDistance(distance);
        const uint32_t offset = LONG_MATCH_MIN + increase;
        for (uint32_t l = std::max(covered + 1, offset); l <= top; l++)
            Relax(p + l, atDistance + costs.MatchLength(l - offset), MATCH, l, distance, 0);
        covered = std::max(covered, top);
        longest = std::max(longest, top);
    });
    return longest;
}

// The nodes link backwards, so the step ends are collected from last and then read in reverse.
// With start 100, a literal and a match of 5, path_ holds 106, 101 and the tokens come out for
// 101, then 106.
void OptimalParser::Trace(uint32_t start, uint32_t last, MatchHistory& history, std::vector<Token>& tokens)
{
    const uint8_t* data = finder_.Data();
    path_.clear();
    for (uint32_t p = last; p > start; p -= nodes_[p - start].length)
        path_.push_back(p);
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        const Node& node = nodes_[*it - start];
        const uint32_t from = *it - node.length;
        switch (node.kind) {
        case LITERAL: tokens.push_back(LiteralToken(data[from])); break;
        case REPEAT: tokens.push_back(RepeatToken()); break;
        case RECENT: tokens.push_back(RecentToken(node.age, node.length, node.distance)); break;
        case SHORT: tokens.push_back(ShortToken(node.distance)); break;
        case MATCH: tokens.push_back(MatchToken(node.length, node.distance)); break;
        }
    }
    // The search loops settle only positions before their end, so last may still lack its history.
    SettleHistory(last);
    history = nodes_[last - start].history;
}

uint32_t OptimalParser::ParseStretch(uint32_t start, uint32_t end, const CostModel& costs, MatchHistory& history,
                                     std::vector<Token>& tokens)
{
    const uint32_t dataEnd = finder_.End();
    ClearNodes(start, std::min(end + LONGEST_MATCH, dataEnd));
    nodes_[0].history = history;
    const uint8_t* data = finder_.Data();

    uint32_t skipUntil = start;   // positions inside a match taken whole are only recorded
    uint32_t nextLook = start;    // in data that does not repeat, positions before this are passed over
    for (uint32_t p = start; p < end; p++) {
        // No step starts in here, but the finder still needs these positions for later searches.
        if (p < skipUntil) {
            finder_.Insert(p);
            Record(false, 0);
            continue;
        }
        SettleHistory(p);
        const Node& here = nodes_[p - start];
        const uint32_t limit = std::min(LONGEST_MATCH, dataEnd - p);
        Relax(p + 1, here.cost + costs.Literal(data[p]), LITERAL, 1, 0, 0);
        if (p < nextLook) {
            Record(false, 0);
            continue;
        }
        if (limit < SHORTEST_MATCH) {
            finder_.Insert(p);
            Record(false, 0);
            continue;
        }
        // Read before Search, which enters p itself as the latest place of this pair.
        const uint32_t pairDistance = finder_.PairDistance(p);
        Record(true, pairDistance);
        const uint32_t longest = RelaxMatches(p, limit, costs, pairDistance, [&](auto&& offer) {
            finder_.Search(p, limit, [&](uint32_t length, uint32_t distance) {
                if (recording_)
                    finds_.push_back({length, distance});
                offer(length, distance);
            });
        });
        if (longest >= takeWhole_)
            skipUntil = p + longest;
        if (longest != 0 || pairDistance != 0) {
            misses_ = 0;
        } else if (skipShift_ != 0) {
            misses_++;
            // With skipShift_ 5, the 64th miss in a row gives 64 >> 5 = 2, so the next look is at
            // p + 3. Passed-over positions still relax their literal, which keeps the path
            // connected, but are not entered in the finder.
            nextLook = p + 1 + std::min(misses_ >> skipShift_, MAX_SKIP);
        }
    }

    // Back from the stretch's end along the cheapest path, then code it forwards. The path may end
    // past the stretch, where a match crossing its end lands: the end that costs fewest bits per
    // byte, so that a long run is not cut into a shorter match at every stretch.
    const uint32_t reachEnd = std::min(end + LONGEST_MATCH, dataEnd);
    uint32_t last = end;
    // A match taken whole across the end can leave the end itself without a step into it.
    while (nodes_[last - start].cost == UNREACHED)
        last++;
    for (uint32_t p = last + 1; p <= reachEnd; p++) {
        const uint64_t cost = nodes_[p - start].cost;
        // Compares bits per byte without dividing: 8300 bits over 4200 bytes beats 8192 over 4096,
        // as 8300 * 4096 is less than 8192 * 4200.
        if (cost != UNREACHED && cost * (last - start) < uint64_t{nodes_[last - start].cost} * (p - start))
            last = p;
    }
    // The last match covers these positions and the next stretch starts after them, so they are
    // entered and recorded here to leave no gap.
    for (uint32_t p = end; p < last; p++) {
        finder_.Insert(p);
        Record(false, 0);
    }
    Trace(start, last, history, tokens);
    return last;
}

// The result can lie past stop, when the last match crosses it; the caller must go on from there.
uint32_t OptimalParser::Parse(uint32_t pos, uint32_t stop, const CostModel& costs, MatchHistory& history,
                              std::vector<Token>& tokens, size_t maxTokens)
{
    // A recording with a gap could not be parsed again.
    if (recording_ && pos != recordStart_ + visits_.size())
        recording_ = false;
    while (pos < stop && tokens.size() < maxTokens)
        pos = ParseStretch(pos, std::min(stop, pos + STRETCH), costs, history, tokens);
    return pos;
}

bool OptimalParser::Reparse(uint32_t start, uint32_t end, const CostModel& costs, MatchHistory& history,
                            std::vector<Token>& tokens, std::vector<uint32_t>& tokenEnds)
{
    if (!recording_ || start < recordStart_ || end > recordStart_ + visits_.size() || start > end)
        return false;
    ClearNodes(start, end);
    nodes_[0].history = history;
    const uint8_t* data = finder_.Data();
    for (uint32_t p = start; p < end; p++) {
        // Every position is reached: each one relaxes its literal.
        SettleHistory(p);
        const Node& here = nodes_[p - start];
        // Cuts recorded finds at the end: one of length 40 found 10 bytes before it is relaxed up
        // to 10 at most.
        const uint32_t limit = std::min(LONGEST_MATCH, end - p);
        Relax(p + 1, here.cost + costs.Literal(data[p]), LITERAL, 1, 0, 0);
        const uint32_t index = p - recordStart_;
        const Visit& visit = visits_[index];
        if (visit.looked == 0 || limit < SHORTEST_MATCH)
            continue;
        const uint32_t findEnd = index + 1 < visits_.size() ? visits_[index + 1].firstFind
                                                            : static_cast<uint32_t>(finds_.size());
        RelaxMatches(p, limit, costs, visit.pairDistance, [&](auto&& offer) {
            // Offered in the order they were found, which keeps the rising lengths RelaxMatches
            // counts on.
            for (uint32_t f = visit.firstFind; f < findEnd; f++)
                offer(finds_[f].length, finds_[f].distance);
        });
    }
    Trace(start, end, history, tokens);
    // Trace leaves the step ends in path_ in falling order, so reversed they match the tokens one
    // to one.
    tokenEnds.insert(tokenEnds.end(), path_.rbegin(), path_.rend());
    return true;
}

}  // namespace writer
