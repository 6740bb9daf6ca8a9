// The search loop of MatchFinder, inline because the parser calls it at nearly every position.
#pragma once

#include <cstring>

#include "tools/archive_writer/format_symbols.h"
#include "tools/archive_writer/match_finder.h"

namespace writer {

// Chains are indexed modulo twice the window: every position a search may still reach keeps its link.
constexpr uint32_t CHAIN_SIZE = 2 * WINDOW_SIZE;
constexpr uint32_t CHAIN_MASK = CHAIN_SIZE - 1;
constexpr uint32_t HASH3_BITS = 16;
constexpr uint32_t MIN_CHAINED = 4;   // the chains hold four-byte prefixes
// A match of length 3 gains nothing once the distance costs more than its bytes do.
constexpr uint32_t NEAR_THREE_DISTANCE = MIDDLE_DISTANCE;

inline uint32_t MatchFinder::Hash4(uint32_t pos) const
{
    uint32_t v;
    std::memcpy(&v, buffer_.data() + pos, 4);
    return (v * 2654435761u) >> (32 - hashBits_);
}

inline uint32_t MatchFinder::Hash3(uint32_t pos) const
{
    uint32_t v;
    std::memcpy(&v, buffer_.data() + pos, 4);
    return ((v << 8) * 2654435761u) >> (32 - HASH3_BITS);
}

inline uint32_t MatchFinder::MatchLength(uint32_t pos, uint32_t distance, uint32_t limit) const
{
    const uint8_t* a = buffer_.data() + pos;
    const uint8_t* b = a - distance;
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y)) / 8;
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        n++;
    return n;
}

inline uint32_t MatchFinder::PairDistance(uint32_t pos) const
{
    if (pos + 2 > end_)
        return 0;
    const uint32_t latest = pairHead_[buffer_[pos] | (buffer_[pos + 1] << 8)];
    if (latest == 0 || latest - 1 < streamStart_)
        return 0;
    const uint32_t distance = pos - (latest - 1);
    return distance <= SHORT_DISTANCE_SPAN ? distance : 0;
}

inline void MatchFinder::UpdatePair(uint32_t pos)
{
    if (pos + 2 <= end_)
        pairHead_[buffer_[pos] | (buffer_[pos + 1] << 8)] = pos + 1;
}

inline void MatchFinder::PrefetchHeads(uint32_t pos) const
{
    if (pos + MIN_CHAINED <= end_) {
        __builtin_prefetch(&head_[Hash4(pos)]);
        __builtin_prefetch(&head3_[Hash3(pos)]);
    }
}

inline void MatchFinder::Insert(uint32_t pos)
{
    UpdatePair(pos);
    PrefetchHeads(pos + 2);
    if (pos + MIN_CHAINED > end_)
        return;
    head3_[Hash3(pos)] = pos + 1;
    const uint32_t h = Hash4(pos);
    chain_[pos & CHAIN_MASK] = head_[h];
    head_[h] = pos + 1;
}

inline void MatchFinder::InsertRun(uint32_t from, uint32_t end)
{
    // The heads the search at `end` reads load while the run is recorded.
    PrefetchHeads(end);
    for (uint32_t pos = from; pos < end; pos++) {
        UpdatePair(pos);
        if (pos + MIN_CHAINED > end_)
            continue;
        head3_[Hash3(pos)] = pos + 1;
        const uint32_t h = Hash4(pos);
        chain_[pos & CHAIN_MASK] = head_[h];
        head_[h] = pos + 1;
    }
}

template <typename OnCandidate>
void MatchFinder::Search(uint32_t pos, uint32_t limit, OnCandidate&& onCandidate)
{
    if (pos + MIN_CHAINED > end_ || limit < 3) {
        Insert(pos);
        return;
    }
    UpdatePair(pos);
    PrefetchHeads(pos + 1);
    const uint32_t oldest = pos - streamStart_ > WINDOW_SIZE ? pos - WINDOW_SIZE : streamStart_;
    const uint8_t* data = buffer_.data();
    uint32_t best = 2;

    const uint32_t h3 = Hash3(pos);
    const uint32_t near = head3_[h3];
    head3_[h3] = pos + 1;
    if (near != 0 && near - 1 >= oldest && pos - (near - 1) < NEAR_THREE_DISTANCE) {
        const uint32_t length = MatchLength(pos, pos - (near - 1), limit);
        if (length > best) {
            best = length;
            onCandidate(length, pos - (near - 1));
        }
    }

    const uint32_t h = Hash4(pos);
    uint32_t candidate = head_[h];
    chain_[pos & CHAIN_MASK] = candidate;
    head_[h] = pos + 1;
    if (best >= limit)
        return;
    uint32_t depth = settings_.chainDepth;
    while (candidate != 0 && depth-- > 0) {
        const uint32_t from = candidate - 1;
        if (from < oldest)
            break;
        // The walk waits on memory: start loading the next link while this candidate is compared.
        const uint32_t ahead = chain_[from & CHAIN_MASK];
        if (ahead != 0) {
            __builtin_prefetch(&chain_[(ahead - 1) & CHAIN_MASK]);
            __builtin_prefetch(data + (ahead - 1) + best);
        }
        // Only a candidate that could beat the best so far is measured.
        if (data[from + best] == data[pos + best] && data[from] == data[pos]) {
            const uint32_t length = MatchLength(pos, pos - from, limit);
            if (length > best) {
                best = length;
                onCandidate(length, pos - from);
                if (length >= settings_.niceLength || length >= limit)
                    break;
                if (length >= settings_.goodLength)
                    depth >>= 2;
            }
        }
        const uint32_t next = chain_[from & CHAIN_MASK];
        if (next >= candidate)   // a link older positions have overwritten
            break;
        candidate = next;
    }
}

}  // namespace writer
