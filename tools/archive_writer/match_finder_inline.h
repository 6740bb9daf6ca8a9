// The search loop of MatchFinder, inline because the parser calls it at nearly every position.
#pragma once

#include <cstring>

#include "tools/archive_writer/format_symbols.h"
#include "tools/archive_writer/match_finder.h"

namespace writer {

inline uint32_t MatchFinder::Hash3(uint32_t pos) const
{
    const uint8_t* p = buffer_.data() + pos;
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> (32 - settings_.hashBits);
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

inline void MatchFinder::UpdatePair(uint32_t pos)
{
    if (pos + 2 <= end_)
        pairHead_[buffer_[pos] | (buffer_[pos + 1] << 8)] = pos + 1;
}

inline void MatchFinder::Insert(uint32_t pos)
{
    UpdatePair(pos);
    if (pos + 3 > end_)
        return;
    const uint32_t h = Hash3(pos);
    chain_[pos] = head_[h];
    head_[h] = pos + 1;
}

template <typename OnCandidate>
void MatchFinder::Search(uint32_t pos, uint32_t limit, OnCandidate&& onCandidate)
{
    if (pos + 3 > end_ || limit < 3) {
        Insert(pos);
        return;
    }
    UpdatePair(pos);
    const uint32_t h = Hash3(pos);
    uint32_t candidate = head_[h];
    chain_[pos] = candidate;
    head_[h] = pos + 1;

    const uint32_t oldest = pos - streamStart_ > MAX_DISTANCE ? pos - MAX_DISTANCE : streamStart_;
    const uint8_t* data = buffer_.data();
    uint32_t best = 2;
    uint32_t depth = settings_.chainDepth;
    while (candidate != 0 && depth-- > 0) {
        const uint32_t from = candidate - 1;
        if (from < oldest)
            break;
        // Only a candidate that could beat the best so far is measured.
        if (data[from + best] == data[pos + best] && data[from] == data[pos]) {
            const uint32_t length = MatchLength(pos, pos - from, limit);
            if (length > best) {
                best = length;
                onCandidate(length, pos - from);
                if (length >= settings_.niceLength || length >= limit)
                    break;
            }
        }
        candidate = chain_[from];
    }
}

}  // namespace writer
