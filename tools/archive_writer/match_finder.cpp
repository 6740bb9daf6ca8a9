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

static_assert(CHAIN_SIZE <= HISTORY_CAPACITY, "a history below the chains' size never wraps its links");

// The least room a history is given.
constexpr uint32_t SMALL_HISTORY = 16 * 1024;

// Room for a stream of `bytes`: below the chains' size, positions never wrap, so chains as long
// as the history serve it.
uint32_t CapacityFor(uint64_t bytes)
{
    return bytes >= CHAIN_SIZE ? HISTORY_CAPACITY : std::max(static_cast<uint32_t>(bytes), SMALL_HISTORY);
}

// A small stream's head table: twice as many heads as positions keeps collisions rare.
constexpr uint32_t MIN_HASH_BITS = 12;
uint32_t HashBitsFor(uint32_t wanted, uint32_t capacity)
{
    if (capacity >= HISTORY_CAPACITY)
        return wanted;
    const uint32_t bits = 33 - static_cast<uint32_t>(__builtin_clz(capacity - 1));   // 2 * capacity rounded up
    return std::clamp(bits, MIN_HASH_BITS, wanted);
}

template <typename Positions>
void ShiftPositions(Positions& positions, uint32_t shift)
{
    for (uint32_t& p : positions)
        p = p > shift ? p - shift : 0;
}
}  // namespace

MatchFinder::MatchFinder(const MatchFinderSettings& settings, uint64_t streamBytes)
    : settings_(settings),
      hashBits_(HashBitsFor(settings.hashBits, CapacityFor(streamBytes))),
      buffer_(CapacityFor(streamBytes) + COMPARE_SLACK),
      head_(size_t{1} << hashBits_),
      chain_(std::min(CapacityFor(streamBytes), CHAIN_SIZE)),
      head3_(size_t{1} << HASH3_BITS),
      pairHead_(PAIR_COUNT),
      capacity_(CapacityFor(streamBytes))
{
}

void MatchFinder::GrowToFull()
{
    ZeroedArray<uint8_t> buffer(HISTORY_CAPACITY + COMPARE_SLACK);
    std::copy(buffer_.begin(), buffer_.begin() + end_, buffer.begin());
    buffer_ = std::move(buffer);
    // Every position so far is below the old chains' size, so its link keeps its index.
    ZeroedArray<uint32_t> chain(CHAIN_SIZE);
    std::copy(chain_.begin(), chain_.end(), chain.begin());
    chain_ = std::move(chain);
    capacity_ = HISTORY_CAPACITY;
}

void MatchFinder::Reset()
{
    // Positions before streamStart_ are never matched, so the tables need no clearing.
    streamStart_ = end_;
}

void MatchFinder::Append(const uint8_t* bytes, uint32_t count, uint32_t keepFrom)
{
    lastShift_ = 0;
    if (end_ + count > capacity_ && capacity_ < HISTORY_CAPACITY)
        GrowToFull();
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
