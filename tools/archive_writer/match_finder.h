// Where earlier bytes repeat: hash chains of four-byte prefixes over the last window's length of the
// stream (1 MB back), the latest position of each three-byte prefix (a length-3 match is worth
// coding only when near), and the latest position of every byte pair for the short matches. The
// finder owns the history buffer; the caller appends an entry's bytes and asks position by position.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/archive_writer/zeroed_array.h"

namespace writer {

struct MatchFinderSettings {
    uint32_t chainDepth;   // candidates looked at per search
    uint32_t goodLength;   // once a match this long is found, a quarter of the rest are looked at
    uint32_t niceLength;   // a match this long ends the search
    uint32_t hashBits;     // size of the head table of four-byte hashes
};

// Most bytes one Append may bring.
constexpr uint32_t MAX_APPEND = 256 * 1024;

// No limit on the bytes a finder will be given.
constexpr uint64_t UNKNOWN_STREAM_BYTES = UINT64_MAX;

class MatchFinder {
public:
    // `streamBytes`: at most this many bytes will be appended in all. A small archive's history,
    // chains and heads then take only the room its bytes need (history and chains grow when the
    // bytes do not fit; the heads stay).
    explicit MatchFinder(const MatchFinderSettings& settings, uint64_t streamBytes = UNKNOWN_STREAM_BYTES);

    // Forgets the history: the next byte starts a fresh stream that no match reaches before.
    void Reset();
    // Appends at most MAX_APPEND bytes at End(). Keeps at least a window's length before `keepFrom` (a position not
    // yet coded); positions of the buffer may move, so callers re-read Data() after each call.
    void Append(const uint8_t* bytes, uint32_t count, uint32_t keepFrom);
    // Distance of the slide done by the last Append: every held position moved down by it.
    uint32_t LastShift() const { return lastShift_; }

    const uint8_t* Data() const { return buffer_.data(); }
    uint32_t End() const { return end_; }
    uint32_t StreamStart() const { return streamStart_; }

    // Longest match at `pos` of at most `limit` bytes, at a distance the format allows; records the
    // position in the chains. Each time a longer match is found, `onCandidate(length, distance)` runs.
    template <typename OnCandidate>
    void Search(uint32_t pos, uint32_t limit, OnCandidate&& onCandidate);
    // Records `pos` without searching (a position inside a match).
    void Insert(uint32_t pos);
    // Records the positions from `from` to before `end`, where the next search will be.
    void InsertRun(uint32_t from, uint32_t end);
    // Distance (1..256) of the latest earlier occurrence of the byte pair at `pos`, or 0.
    uint32_t PairDistance(uint32_t pos) const;
    // Length of the common run of `pos` and `pos - distance`, at most `limit`.
    uint32_t MatchLength(uint32_t pos, uint32_t distance, uint32_t limit) const;

private:
    uint32_t Hash4(uint32_t pos) const;
    uint32_t Hash3(uint32_t pos) const;
    void UpdatePair(uint32_t pos);
    // The heads a coming position will touch: loading them early hides the wait for memory.
    void PrefetchHeads(uint32_t pos) const;
    // Takes the full history and chains in place of the room a small stream was given.
    void GrowToFull();

    MatchFinderSettings settings_;
    uint32_t hashBits_;              // settings_.hashBits, or fewer for a small stream
    ZeroedArray<uint8_t> buffer_;
    ZeroedArray<uint32_t> head_;     // position + 1 of the latest occurrence of a hash, 0 for none
    ZeroedArray<uint32_t> chain_;    // per position (modulo its size): position + 1 of the previous one
    ZeroedArray<uint32_t> head3_;    // per three-byte hash: position + 1 of its latest occurrence
    ZeroedArray<uint32_t> pairHead_; // per byte pair: position + 1 of its latest occurrence
    uint32_t capacity_;   // bytes the history holds before it slides (or grows)
    uint32_t end_ = 0;
    uint32_t streamStart_ = 0;
    uint32_t lastShift_ = 0;
};

}  // namespace writer

#include "tools/archive_writer/match_finder_inline.h"
