/*
 * Holds the price in bits of each symbol in byte tables, first from fixed estimates, then from the
 * code lengths given to Update. Both paths end by rebuilding the two tables indexed by length
 * value, which are sums derived from the symbol prices.
 */
#include "tools/archive_writer/cost_model.h"

#include <algorithm>

#include "tools/archive_writer/code_lengths.h"

namespace writer {

namespace {
// Prices before any code exists, and for symbols the current code lacks: roughly what a fresh
// code gives such symbols on mixed data.
constexpr uint8_t ESTIMATE_LITERAL = 9;
constexpr uint8_t ESTIMATE_CONTROL = 7;
constexpr uint8_t ESTIMATE_DISTANCE_SLOT = 6;
constexpr uint8_t ESTIMATE_LENGTH_SLOT = 5;

// A length of 0 means no code, not a free symbol: with missingBits 12, lengths 0 and 5 become
// costs 12 and 5.
void Fill(uint8_t* costs, const uint8_t* lengths, uint32_t count, uint8_t missingBits)
{
    for (uint32_t i = 0; i < count; i++)
        costs[i] = lengths[i] != 0 ? lengths[i] : missingBits;
}
}  // namespace

CostModel::CostModel()
{
    for (uint32_t i = 0; i < MAIN_SYMBOLS; i++)
        main_[i] = i < REPEAT_MATCH ? ESTIMATE_LITERAL : ESTIMATE_CONTROL;
    for (uint8_t& c : distance_)
        c = ESTIMATE_DISTANCE_SLOT;
    for (uint8_t& c : repeat_)
        c = ESTIMATE_LENGTH_SLOT;
    FillLengths();
}

void CostModel::FillLengths()
{
    for (uint32_t value = 0; value < LENGTH_SLOT_SPAN; value++) {
        const uint32_t slot = LengthSlot(value);
        matchLength_[value] = static_cast<uint8_t>(main_[FIRST_LONG_MATCH + slot] + LENGTH_BITS[slot]);
        recentLength_[value] = static_cast<uint8_t>(repeat_[slot] + LENGTH_BITS[slot]);
    }
}

void CostModel::Update(const CodeLengths& lengths, uint32_t missingBits)
{
    const uint8_t missing = static_cast<uint8_t>(std::min<uint32_t>(missingBits, MAX_CODE_LENGTH));
    Fill(main_, lengths.Main(), MAIN_SYMBOLS, missing);
    Fill(distance_, lengths.Distance(), DISTANCE_SYMBOLS, missing);
    Fill(repeat_, lengths.Repeat(), REPEAT_LENGTH_SYMBOLS, missing);
    // Must come after the fills: it reads main_ and repeat_, and would otherwise leave match
    // lengths priced under the previous code.
    FillLengths();
}

}  // namespace writer
