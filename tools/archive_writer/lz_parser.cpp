#include "tools/archive_writer/lz_parser.h"

#include <algorithm>
#include <cstring>

namespace writer {

namespace {
constexpr uint32_t MAX_SKIP = 15;   // positions passed over between two looks
// Literals priced one by one under the code in force. A match longer than this saves bits under
// any code; its further bytes count at an estimate, enough to weigh two long candidates.
constexpr uint32_t PRICED_LITERALS = 4;
constexpr int32_t UNPRICED_LITERAL_BITS = 6;
// Positions recorded at the end of a match too long to record whole: the four-byte prefixes that
// reach past it, where the next matches start.
constexpr uint32_t RECORDED_TAIL = 4;

uint16_t LoadPair(const uint8_t* bytes)
{
    uint16_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}
}  // namespace

LzParser::Choice LzParser::Find(uint32_t pos, const CostModel& costs, const MatchHistory& history, bool window)
{
    Choice best;
    const uint32_t limit = std::min(LONGEST_MATCH, finder_.End() - pos);
    if (limit < SHORTEST_MATCH) {
        if (window)
            finder_.Insert(pos);
        return best;
    }
    const uint8_t* data = finder_.Data() + pos;

    int32_t literalSum[PRICED_LITERALS + 1];
    uint32_t summed = 0;
    literalSum[0] = 0;
    auto literalBits = [&](uint32_t length) {
        const uint32_t priced = std::min(length, PRICED_LITERALS);
        while (summed < priced) {
            literalSum[summed + 1] = literalSum[summed] + static_cast<int32_t>(costs.Literal(data[summed]));
            summed++;
        }
        return literalSum[priced] + static_cast<int32_t>(length - priced) * UNPRICED_LITERAL_BITS;
    };
    auto consider = [&](Kind kind, uint32_t length, uint32_t distance, uint32_t age, uint32_t bits) {
        const int32_t gain = literalBits(length) - static_cast<int32_t>(bits);
        if (gain > best.gain || (gain == best.gain && gain > 0 && length > best.length))
            best = Choice{kind, length, distance, age, gain};
    };

    // A distance whose first two bytes differ is passed over before its length is measured.
    // A distance of 0 (none, or one the ring holds younger) wraps to one beyond every reach.
    const uint32_t reach = pos - finder_.StreamStart();
    const uint16_t pair = LoadPair(data);
#pragma GCC unroll 4
    for (uint32_t age = 0; age < RECENT_DISTANCES; age++) {
        const uint32_t distance = ring_[age];
        if (distance - 1 >= reach || LoadPair(data - distance) != pair)
            continue;
        const uint32_t length = finder_.MatchLength(pos, distance, limit);
        if (age == 0 && history.lastLength >= SHORTEST_MATCH && length >= history.lastLength)
            consider(Kind::REPEAT, history.lastLength, distance, 0, costs.Repeat());
        const uint32_t increase = RecentIncrease(distance);
        if (length >= RECENT_MATCH_MIN + increase) {
            const uint32_t coded = std::min(length, RECENT_MATCH_MIN + LENGTH_SLOT_SPAN - 1 + increase);
            consider(Kind::RECENT, coded, distance, age, costs.Recent(age, coded, distance));
        }
    }
    if (!window)
        return best;
    // Asked before the search, which records this position as the pair's latest.
    const uint32_t pairDistance = finder_.PairDistance(pos);
    finder_.Search(pos, limit, [&](uint32_t length, uint32_t distance) {
        const uint32_t increase = MatchIncrease(distance);
        if (length < LONG_MATCH_MIN + increase)
            return;
        const uint32_t coded = std::min(length, LONG_MATCH_MIN + LENGTH_SLOT_SPAN - 1 + increase);
        consider(Kind::MATCH, coded, distance, 0, costs.Match(coded, distance));
    });
    if (pairDistance != 0 && best.length <= SHORT_MATCH_LENGTH)
        consider(Kind::SHORT, SHORT_MATCH_LENGTH, pairDistance, 0, costs.Short(pairDistance));
    return best;
}

void LzParser::TakeRing(const MatchHistory& history)
{
    for (uint32_t age = 0; age < RECENT_DISTANCES; age++) {
        ring_[age] = history.Recent(age);
        for (uint32_t younger = 0; younger < age; younger++) {
            if (ring_[younger] == ring_[age])
                ring_[age] = 0;
        }
    }
}

void LzParser::Commit(const Choice& choice, MatchHistory& history, std::vector<Token>& tokens)
{
    switch (choice.kind) {
    case Kind::LITERAL:   // Parse codes literals itself
        return;
    case Kind::REPEAT:
        tokens.push_back(RepeatToken());
        break;
    case Kind::RECENT:
        tokens.push_back(RecentToken(choice.age, choice.length, choice.distance));
        break;
    case Kind::SHORT:
        tokens.push_back(ShortToken(choice.distance));
        break;
    case Kind::MATCH:
        tokens.push_back(MatchToken(choice.length, choice.distance));
        break;
    }
    history.Enter(choice.length, choice.distance);
    TakeRing(history);
}

void LzParser::RecordInside(uint32_t from, uint32_t pos, uint32_t length)
{
    const uint32_t end = pos + length;
    if (length >= settings_.insertBelow)
        from = std::max(from, end - std::min(length, RECORDED_TAIL));
    finder_.InsertRun(from, end);
}

uint32_t LzParser::Parse(uint32_t pos, uint32_t stop, const CostModel& costs, MatchHistory& history,
                         std::vector<Token>& tokens, size_t maxTokens)
{
    TakeRing(history);
    const uint8_t* data = finder_.Data();
    Choice current;
    bool found = false;   // `current` holds what Find gave for `pos`, already recorded
    for (;;) {
        if (!found) {
            if (pos >= stop || tokens.size() >= maxTokens)
                return pos;
            current = Find(pos, costs, history);
        }
        found = false;
        if (current.gain <= 0) {
            tokens.push_back(LiteralToken(data[pos]));
            pos++;
            // Data that does not repeat (packed files) is passed over faster and faster.
            if (settings_.skipShift != 0) {
                misses_++;
                const uint32_t skip = std::min(misses_ >> settings_.skipShift, MAX_SKIP);
                for (uint32_t i = 0; i < skip && pos < stop; i++, pos++)
                    tokens.push_back(LiteralToken(data[pos]));
            }
            continue;
        }
        misses_ = 0;
        uint32_t recorded = pos + 1;   // positions below this are in the finder
        if (current.length < settings_.lazyBelow && pos + 1 < stop) {
            // Literals leave the history as it is, so the next position is priced as it would be.
            const Choice next = Find(pos + 1, costs, history);
            recorded = pos + 2;
            if (next.gain > current.gain) {
                tokens.push_back(LiteralToken(data[pos]));
                pos++;
                current = next;
                found = true;
                continue;
            }
        } else if (current.kind == Kind::MATCH && pos + 1 < stop) {
            // A long new match may still lose to a literal and a match one byte on at a distance
            // of the ring, which costs a few bits to name.
            const Choice next = Find(pos + 1, costs, history, false);
            if (next.gain > current.gain) {
                tokens.push_back(LiteralToken(data[pos]));
                pos++;
                finder_.Insert(pos);
                current = next;
                found = true;
                continue;
            }
        }
        Commit(current, history, tokens);
        RecordInside(recorded, pos, current.length);
        pos += current.length;
    }
}

}  // namespace writer
