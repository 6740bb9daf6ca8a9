#include "tools/archive_writer/lz_parser.h"

#include <algorithm>

namespace writer {

namespace {
constexpr uint32_t MAX_SKIP = 15;   // positions passed over between two looks
}  // namespace

LzParser::Choice LzParser::Evaluate(uint32_t pos, const CostModel& costs, const MatchHistory& history)
{
    Choice best;
    const uint32_t end = finder_.End();
    const uint32_t limit = std::min(MAX_MATCH, end - pos);
    if (limit < MIN_MATCH) {
        finder_.Insert(pos);
        return best;
    }
    const uint8_t* data = finder_.Data() + pos;

    // Literal bits of the bytes a step would cover, summed as far as a candidate needs.
    uint32_t literalSum[MAX_MATCH + 1];
    uint32_t summed = 0;
    literalSum[0] = 0;
    auto literalBits = [&](uint32_t length) {
        while (summed < length) {
            literalSum[summed + 1] = literalSum[summed] + costs.Literal(data[summed]);
            summed++;
        }
        return literalSum[length];
    };
    auto consider = [&](Kind kind, uint32_t length, uint32_t distance, uint32_t age, uint32_t bits) {
        const int32_t gain = static_cast<int32_t>(literalBits(length)) - static_cast<int32_t>(bits);
        if (gain > best.gain || (gain == best.gain && gain > 0 && length > best.length))
            best = Choice{kind, length, distance, age, gain};
    };

    const uint32_t reach = pos - finder_.StreamStart();
    for (uint32_t age = 0; age < RECENT_DISTANCES; age++) {
        const uint32_t distance = history.Recent(age);
        if (distance == 0 || distance > reach)
            continue;
        bool seen = false;
        for (uint32_t younger = 0; younger < age; younger++)
            seen = seen || history.Recent(younger) == distance;
        if (seen)
            continue;
        const uint32_t length = finder_.MatchLength(pos, distance, limit);
        if (age == 0 && history.lastLength >= MIN_MATCH && length >= history.lastLength)
            consider(Kind::REPEAT, history.lastLength, distance, 0, costs.Repeat());
        const uint32_t increase = RecentIncrease(distance);
        if (length >= RECENT_LENGTH_OFFSET + increase) {
            const uint32_t coded = std::min(length, RECENT_LENGTH_OFFSET + SLOT_LENGTH_SPAN - 1 + increase);
            consider(Kind::RECENT, coded, distance, age, costs.Recent(age, coded, distance));
        }
    }
    const uint32_t pairDistance = finder_.PairDistance(pos);
    if (pairDistance != 0)
        consider(Kind::SHORT, SHORT_MATCH_LENGTH, pairDistance, 0, costs.Short(pairDistance));
    finder_.Search(pos, limit, [&](uint32_t length, uint32_t distance) {
        const uint32_t increase = MatchIncrease(distance);
        if (length < MATCH_LENGTH_OFFSET + increase)
            return;
        const uint32_t coded = std::min(length, MATCH_LENGTH_OFFSET + SLOT_LENGTH_SPAN - 1 + increase);
        consider(Kind::MATCH, coded, distance, 0, costs.Match(coded, distance));
    });
    return best;
}

void LzParser::Commit(const Choice& choice, uint32_t pos, MatchHistory& history, std::vector<Token>& tokens)
{
    switch (choice.kind) {
    case Kind::LITERAL:
        tokens.push_back(LiteralToken(finder_.Data()[pos]));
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
}

uint32_t LzParser::Parse(uint32_t pos, uint32_t stop, const CostModel& costs, MatchHistory& history,
                         std::vector<Token>& tokens, size_t maxTokens)
{
    Choice current;
    bool evaluated = false;   // `current` holds the evaluation of `pos`, already recorded
    for (;;) {
        if (!evaluated) {
            if (pos >= stop || tokens.size() >= maxTokens)
                return pos;
            current = Evaluate(pos, costs, history);
        }
        evaluated = false;
        if (current.gain <= 0) {
            Commit(Choice{}, pos, history, tokens);
            pos++;
            // Data that does not repeat (packed files) is passed over faster and faster.
            if (settings_.skipShift != 0) {
                misses_++;
                const uint32_t skip = std::min(misses_ >> settings_.skipShift, MAX_SKIP);
                for (uint32_t i = 0; i < skip && pos < stop; i++, pos++)
                    Commit(Choice{}, pos, history, tokens);
            }
            continue;
        }
        misses_ = 0;
        uint32_t recorded = pos + 1;   // positions below this are in the finder
        if (current.length < settings_.lazyBelow && pos + 1 < stop) {
            // Literals leave the history as it is, so the next position is priced as it would be.
            const Choice next = Evaluate(pos + 1, costs, history);
            recorded = pos + 2;
            if (next.gain > current.gain) {
                Commit(Choice{}, pos, history, tokens);
                pos++;
                current = next;
                evaluated = true;
                continue;
            }
        }
        Commit(current, pos, history, tokens);
        if (current.length < settings_.insertBelow) {
            for (uint32_t p = recorded; p < pos + current.length; p++)
                finder_.Insert(p);
        }
        pos += current.length;
    }
}

}  // namespace writer
