#include "tools/archive_writer/match_finder.h"

#include <algorithm>

namespace writer {

namespace {
// Room for a window's length of history, the bytes being coded and one appended chunk; a slide
// moves the history down when an append would not fit.
constexpr uint32_t HISTORY_CAPACITY = 4 * WINDOW_SIZE;
constexpr uint32_t PAIR_COUNT = 1u << 16;
// Eight bytes of slack behind the data let MatchLength compare whole words.
constexpr uint32_t COMPARE_SLACK = 8;

static_assert(HISTORY_CAPACITY - MAX_APPEND - LONGEST_MATCH - WINDOW_SIZE >= CHAIN_SIZE,
              "a slide always frees room for the next append");

template <typename Positions>
void ShiftPositions(Positions& positions, uint32_t shift)
{
    for (uint32_t& p : positions)
        p = p > shift ? p - shift : 0;
}
}  // namespace

MatchFinder::MatchFinder(const MatchFinderSettings& settings)
    : settings_(settings),
      buffer_(HISTORY_CAPACITY + COMPARE_SLACK),
      head_(size_t{1} << settings.hashBits),
      chain_(CHAIN_SIZE),
      head3_(size_t{1} << HASH3_BITS),
      pairHead_(PAIR_COUNT)
{
}

void MatchFinder::Reset()
{
    // Positions before streamStart_ are never matched, so the tables need no clearing.
    streamStart_ = end_;
}

void MatchFinder::Append(const uint8_t* bytes, uint32_t count, uint32_t keepFrom)
{
    lastShift_ = 0;
    if (end_ + count > HISTORY_CAPACITY) {
        const uint32_t shift = keepFrom > WINDOW_SIZE ? (keepFrom - WINDOW_SIZE) & ~CHAIN_MASK : 0;
        std::copy(buffer_.begin() + shift, buffer_.begin() + end_, buffer_.begin());
        // Shifts are multiples of the chain's size, so links keep their index.
        ShiftPositions(chain_, shift);
        ShiftPositions(head3_, shift);
        ShiftPositions(head_, shift);
        ShiftPositions(pairHead_, shift);
        end_ -= shift;
        streamStart_ = streamStart_ > shift ? streamStart_ - shift : 0;
        lastShift_ = shift;
    }
    std::copy(bytes, bytes + count, buffer_.begin() + end_);
    end_ += count;
}

}  // namespace writer
