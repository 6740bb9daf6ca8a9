#include "tools/archive_writer/cost_model.h"

#include "tools/archive_writer/code_lengths.h"

namespace writer {

namespace {
// Prices before any code exists, and for symbols the current code lacks: roughly what a fresh
// code gives such symbols on mixed data.
constexpr uint8_t ESTIMATE_LITERAL = 9;
constexpr uint8_t ESTIMATE_CONTROL = 7;
constexpr uint8_t ESTIMATE_DISTANCE_SLOT = 6;
constexpr uint8_t ESTIMATE_LENGTH_SLOT = 5;
// A symbol missing from the code is used rarely: price it above what the code gives the rest.
constexpr uint8_t MISSING_SYMBOL = 12;

void Fill(uint8_t* costs, const uint8_t* lengths, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        costs[i] = lengths[i] != 0 ? lengths[i] : MISSING_SYMBOL;
}
}  // namespace

CostModel::CostModel()
{
    for (uint32_t i = 0; i < MAIN_ALPHABET; i++)
        main_[i] = i < SYM_REPEAT_LAST ? ESTIMATE_LITERAL : ESTIMATE_CONTROL;
    for (uint8_t& c : distance_)
        c = ESTIMATE_DISTANCE_SLOT;
    for (uint8_t& c : repeat_)
        c = ESTIMATE_LENGTH_SLOT;
}

void CostModel::Update(const CodeLengths& lengths)
{
    Fill(main_, lengths.Main(), MAIN_ALPHABET);
    Fill(distance_, lengths.Distance(), DISTANCE_ALPHABET);
    Fill(repeat_, lengths.Repeat(), REPEAT_LENGTH_ALPHABET);
}

}  // namespace writer
