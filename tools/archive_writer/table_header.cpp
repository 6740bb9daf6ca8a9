#include "tools/archive_writer/table_header.h"

#include <algorithm>
#include <array>

#include "tools/archive_writer/huffman_code.h"

namespace writer {

namespace {

constexpr uint32_t REPEAT_MIN = 3, REPEAT_MAX = 6, REPEAT_EXTRA_BITS = 2;
constexpr uint32_t ZEROS_SHORT_MIN = 3, ZEROS_SHORT_MAX = 10, ZEROS_SHORT_EXTRA_BITS = 3;
constexpr uint32_t ZEROS_LONG_MIN = 11, ZEROS_LONG_MAX = 138, ZEROS_LONG_EXTRA_BITS = 7;
constexpr uint32_t NO_CODE = 1000;          // price of a symbol the code-length code lacks
constexpr uint32_t FIRST_GUESS_BITS = 4;    // price of every symbol before a code exists
constexpr int PLANNING_ROUNDS = 2;

// Cheapest steps for `next` with symbol prices `price`, by dynamic programming from the end.
std::vector<BitLengthStep> CheapestSteps(const CodeLengths& next, const uint8_t* base, const uint32_t* price)
{
    constexpr uint32_t n = NORMAL_LENGTHS;
    std::array<uint64_t, n + 1> cost{};
    std::array<BitLengthStep, n> choice{};
    // zeroRun[i]: positions from i on that hold 0; sameRun[i]: positions from i on (at most a
    // run's worth) that hold the length of position i - 1, which a run of 16 copies.
    std::array<uint32_t, n + 1> zeroRun{};
    std::array<uint32_t, n> sameRun{};
    for (uint32_t i = n; i-- > 0;)
        zeroRun[i] = next.all[i] == 0 ? zeroRun[i + 1] + 1 : 0;
    // A run of one length from i on, counted from the end, gives each sameRun at once.
    uint32_t equal = 0;
    for (uint32_t i = n; i-- > 0;) {
        equal = i + 1 < n && next.all[i + 1] == next.all[i] ? equal + 1 : 1;
        const uint8_t before = i > 0 ? next.all[i - 1] : 0;
        sameRun[i] = next.all[i] == before ? std::min(equal, REPEAT_MAX) : 0;
    }
    // Ends of a long zero run, ends[first..last), lowest first, each cheaper than every lower one
    // (the cheapest last; of equal costs the lower end, which the window keeps longer, stays).
    // Ends only move down, so they fill the array from its top.
    std::array<uint32_t, n + 1> ends;
    uint32_t first = n + 1, last = n + 1;
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t symbol = static_cast<uint8_t>((next.all[i] - base[i]) & 15);
        uint64_t best = price[symbol] + cost[i + 1];
        BitLengthStep step{symbol, 0, 0};
        for (uint32_t count = REPEAT_MIN; count <= sameRun[i]; count++) {
            const uint64_t c = price[BIT_LENGTH_REPEAT] + REPEAT_EXTRA_BITS + cost[i + count];
            if (c < best) {
                best = c;
                step = {static_cast<uint8_t>(BIT_LENGTH_REPEAT), REPEAT_EXTRA_BITS, static_cast<uint8_t>(count - REPEAT_MIN)};
            }
        }
        const uint32_t zeros = zeroRun[i];
        for (uint32_t count = ZEROS_SHORT_MIN; count <= zeros && count <= ZEROS_SHORT_MAX; count++) {
            const uint64_t c = price[BIT_LENGTH_ZEROS] + ZEROS_SHORT_EXTRA_BITS + cost[i + count];
            if (c < best) {
                best = c;
                step = {static_cast<uint8_t>(BIT_LENGTH_ZEROS), ZEROS_SHORT_EXTRA_BITS,
                        static_cast<uint8_t>(count - ZEROS_SHORT_MIN)};
            }
        }
        // A long run of zeros may end anywhere in [i + 11, i + min(zeros, 138)]: the cheapest end
        // is kept in `ends` as i moves down, so each position costs a few steps, not 128.
        if (zeros == 0)
            first = last = n + 1;
        if (zeros >= ZEROS_LONG_MIN) {
            const uint32_t low = i + ZEROS_LONG_MIN;
            while (first < last && cost[ends[first]] >= cost[low])
                first++;
            ends[--first] = low;
            while (ends[last - 1] > i + ZEROS_LONG_MAX)
                last--;
            const uint32_t count = ends[last - 1] - i;
            const uint64_t c = price[BIT_LENGTH_LONG_ZEROS] + ZEROS_LONG_EXTRA_BITS + cost[i + count];
            if (c < best) {
                best = c;
                step = {static_cast<uint8_t>(BIT_LENGTH_LONG_ZEROS), ZEROS_LONG_EXTRA_BITS,
                        static_cast<uint8_t>(count - ZEROS_LONG_MIN)};
            }
        }
        cost[i] = best;
        choice[i] = step;
    }
    std::vector<BitLengthStep> steps;
    for (uint32_t i = 0; i < n;) {
        const BitLengthStep& step = choice[i];
        steps.push_back(step);
        if (step.symbol == BIT_LENGTH_REPEAT)
            i += step.extra + REPEAT_MIN;
        else if (step.symbol == BIT_LENGTH_ZEROS)
            i += step.extra + ZEROS_SHORT_MIN;
        else if (step.symbol == BIT_LENGTH_LONG_ZEROS)
            i += step.extra + ZEROS_LONG_MIN;
        else
            i++;
    }
    return steps;
}

TableHeaderPlan Plan(const CodeLengths& next, const uint8_t* base, bool keep)
{
    uint32_t price[BIT_LENGTH_SYMBOLS];
    for (uint32_t& p : price)
        p = FIRST_GUESS_BITS;
    TableHeaderPlan plan;
    plan.keep = keep;
    for (int round = 0; round < PLANNING_ROUNDS; round++) {
        plan.steps = CheapestSteps(next, base, price);
        std::vector<uint32_t> frequencies(BIT_LENGTH_SYMBOLS, 0);
        for (const BitLengthStep& step : plan.steps)
            frequencies[step.symbol]++;
        const std::vector<uint8_t> lengths = LimitedCodeLengths(frequencies, MAX_CODE_LENGTH);
        for (uint32_t s = 0; s < BIT_LENGTH_SYMBOLS; s++) {
            plan.bitLengths[s] = lengths[s];
            price[s] = lengths[s] != 0 ? lengths[s] : NO_CODE;
        }
    }
    plan.bits = TABLE_HEADER_FIXED_BITS;
    for (const BitLengthStep& step : plan.steps)
        plan.bits += plan.bitLengths[step.symbol] + step.extraBits;
    return plan;
}

}  // namespace

TableHeaderPlan PlanTableHeader(const CodeLengths& next, const CodeLengths& previous)
{
    const CodeLengths zeros{};
    TableHeaderPlan fresh = Plan(next, zeros.all.data(), false);
    // Differences to no lengths at all are the lengths themselves: the same plan, and a fresh
    // one is preferred at equal cost.
    if (previous.all == zeros.all)
        return fresh;
    TableHeaderPlan kept = Plan(next, previous.all.data(), true);
    return kept.bits < fresh.bits ? kept : fresh;
}

void WriteTableHeader(BitWriter& out, const TableHeaderPlan& plan)
{
    out.Put(0, 1);   // not multimedia
    out.Put(plan.keep ? 1 : 0, 1);
    for (uint8_t length : plan.bitLengths)
        out.Put(length, BIT_LENGTH_FIELD_BITS);
    std::vector<uint8_t> lengths(plan.bitLengths, plan.bitLengths + BIT_LENGTH_SYMBOLS);
    const std::vector<uint16_t> codes = CanonicalCodes(lengths);
    for (const BitLengthStep& step : plan.steps) {
        out.Put(codes[step.symbol], plan.bitLengths[step.symbol]);
        if (step.extraBits != 0)
            out.Put(step.extra, step.extraBits);
    }
}

}  // namespace writer
