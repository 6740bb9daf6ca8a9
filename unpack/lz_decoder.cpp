#include "unpack/lz_decoder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "unpack/bit_input.h"
#include "unpack/code_tables.h"
#include "unpack/step_entries.h"
#include "unpack/window_output.h"

namespace {

// The longest main-loop step: main symbol, length bits, distance symbol, distance bits.
static_assert(MAX_CODE_LENGTH + 5 + MAX_CODE_LENGTH + 16 == LONGEST_STEP_BITS,
              "the refill threshold of the main loop covers its longest step");

template <typename Word>
inline void CopyWord(uint8_t* to, const uint8_t* from)
{
    Word w;
    std::memcpy(&w, from, sizeof w);
    std::memcpy(to, &w, sizeof w);
}

// Copies `length` bytes with word moves, the last word ending at the last byte (it may cover
// bytes copied already). Equal to the byte loop when the source lies wholly apart from the
// destination, or at least 8 bytes behind it: every word then reads bytes that are final.
inline void CopyApartOrFarBehind(uint8_t* to, const uint8_t* from, uint32_t length)
{
    if (length > 16) {
        uint32_t n = 0;
        for (; n + 8 < length; n += 8)
            CopyWord<uint64_t>(to + n, from + n);
        CopyWord<uint64_t>(to + length - 8, from + length - 8);
    } else if (length >= 8) {
        // The loop's two words, without the loop: the commonest match lengths.
        CopyWord<uint64_t>(to, from);
        CopyWord<uint64_t>(to + length - 8, from + length - 8);
    } else if (length >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else if (length >= 2) {
        uint16_t head;
        uint16_t tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + length - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + length - 2, &tail, 2);
    } else if (length == 1) {
        *to = *from;
    }
}

constexpr uint32_t BLOCK = 16;   // one vector move

#if defined(__SSE2__)

// Byte masks: the first n bytes set, for n = 0..16.
struct BlockMasks {
    uint8_t bytes[BLOCK + 1][BLOCK];
    constexpr BlockMasks() : bytes()
    {
        for (uint32_t n = 0; n <= BLOCK; n++)
            for (uint32_t i = 0; i < n; i++)
                bytes[n][i] = 0xFF;
    }
};
inline constexpr BlockMasks BLOCK_MASKS{};

// A match of at most 16 bytes in one vector move: the source's 16 bytes and the destination's
// 16 are both loaded before the store, which keeps the destination's bytes past the match. Equal
// to the byte loop when no byte the match reads is one it writes before reading: the source
// lies `length` or more behind, or ahead of the destination.
inline void CopyBlock(uint8_t* to, const uint8_t* from, uint32_t length)
{
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(BLOCK_MASKS.bytes[length]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_or_si128(_mm_and_si128(mask, source), _mm_andnot_si128(mask, old)));
}
#endif

// Copies a match whose source lies `distance` (1..7) bytes behind it and overlaps it: a
// repeated pattern of `distance` bytes. Once the first bytes are in place, every byte equals the
// one a whole number of patterns (8 bytes or more) before it, which word moves can read.
inline void CopyPattern(uint8_t* to, const uint8_t* from, uint32_t distance, uint32_t length)
{
    const uint32_t period = (8 + distance - 1) / distance * distance;
    const uint32_t head = period < length ? period : length;
    for (uint32_t n = 0; n < head; n++)
        to[n] = from[n];
    if (length > period)
        CopyApartOrFarBehind(to + period, to, length - period);
}

// The bytes CopyLinear may touch from where it writes: the match rounded up to whole vectors, and
// one vector at least.
constexpr uint32_t LinearCopyReach(uint32_t length) { return length + BLOCK; }

// Copies a match whose source lies wholly behind it inside the window (`distance` at most the
// write position), exactly as the byte loop would, with no index to reduce. It touches up to
// LinearCopyReach(length) bytes from `to`, leaving those past the match as they were: that much
// room must be left before the window's end.
inline void CopyLinear(uint8_t* to, uint32_t distance, uint32_t length)
{
    const uint8_t* from = to - distance;
#if defined(__SSE2__)
    if (length <= BLOCK && distance >= length) {
        CopyBlock(to, from, length);
        return;
    }
    // At least a vector behind: whole vector moves, each reading bytes that are final, then one
    // move of the rest.
    if (distance >= BLOCK) {
        for (; length > BLOCK; length -= BLOCK, to += BLOCK, from += BLOCK)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        CopyBlock(to, from, length);
        return;
    }
#endif
    if (distance >= 8 || distance >= length) {
        CopyApartOrFarBehind(to, from, length);
        return;
    }
    if (distance == 0)   // every byte copied onto itself
        return;
    CopyPattern(to, from, distance, length);
}

// Copies a match in the window exactly as a byte-by-byte copy in increasing order would: a
// distance below the length repeats the last `distance` bytes. Returns the new write position.
inline uint32_t CopyInWindow(uint8_t* window, uint32_t writePos, uint32_t distance, uint32_t length)
{
    if (distance <= writePos && LinearCopyReach(length) <= WINDOW_SIZE - writePos) {
        CopyLinear(window + writePos, distance, length);
        return (writePos + length) & WINDOW_MASK;
    }
    const uint32_t from = (writePos - distance) & WINDOW_MASK;
#if defined(__SSE2__)
    // Short, apart from what they write, away from the window's end.
    if (length <= BLOCK && (distance >= length || from > writePos) && writePos <= WINDOW_SIZE - BLOCK &&
        from <= WINDOW_SIZE - BLOCK) {
        CopyBlock(window + writePos, window + from, length);
        return (writePos + length) & WINDOW_MASK;
    }
#endif
    if (from + length <= WINDOW_SIZE && writePos + length <= WINDOW_SIZE) {
        const bool behind = from < writePos;
        const uint32_t gap = behind ? writePos - from : from - writePos;
        if (gap >= length || (behind && gap >= 8)) {
            CopyApartOrFarBehind(window + writePos, window + from, length);
            return (writePos + length) & WINDOW_MASK;
        }
        if (behind && gap > 0) {
            CopyPattern(window + writePos, window + from, gap, length);
            return (writePos + length) & WINDOW_MASK;
        }
        if (!behind) {
            // A source just ahead (a distance near the window size): in forward word steps,
            // each loaded before it is stored, no byte is read after the copy has changed it.
            uint32_t n = 0;
            for (; n + 8 <= length; n += 8)
                CopyWord<uint64_t>(window + writePos + n, window + from + n);
            for (; n < length; n++)
                window[writePos + n] = window[from + n];
            return (writePos + length) & WINDOW_MASK;
        }
    }
    for (uint32_t n = length; n > 0; n--) {
        window[writePos] = window[(writePos - distance) & WINDOW_MASK];
        writePos = (writePos + 1) & WINDOW_MASK;
    }
    return writePos;
}

// The decoder's working state, held in locals while the loop runs: the window stores alias the
// context, and reloading these after each byte written costs more than the decoding. The last
// match lives here too; Store and Load convert to and from the context. The ring stays in the
// context: as an array here it would keep the whole state out of registers.
struct LoopState {
    uint8_t* window;
    BitBuffer in;
    uint32_t writePos;
    uint32_t flushedPos;
    int64_t unpackedLeft;
    uint32_t* recent;   // the context's ring
    uint32_t recentIndex;
    uint32_t lastLength;
    uint32_t lastDistance;
};

static_assert(LONGEST_STEP_BITS <= BUFFER_MIN_BITS, "one refill per main-loop step serves the whole step");
// A refill loads 8 bytes from at most 8 bytes past inputPos, which the loop keeps at or below
// MAIN_LOOP_REFILL: the load stays inside the input buffer.
static_assert(MAIN_LOOP_REFILL + 8 + 8 <= INPUT_BUFFER_SIZE, "a refill of the bit buffer stays inside the input");

// Every step leaves at least QUICK_BITS valid bits, so the next main symbol is looked up in the
// buffer as it was before that step's refill. A long match refills again after its length, so
// after a refill a step reads at most a long match's distance part or a whole recent match.
constexpr uint32_t LONG_MATCH_HEAD_BITS = MAX_CODE_LENGTH + 5;                  // symbol, length bits
constexpr uint32_t LONG_MATCH_TAIL_BITS = LONGEST_STEP_BITS - LONG_MATCH_HEAD_BITS;   // distance
constexpr uint32_t RECENT_MATCH_BITS = MAX_CODE_LENGTH + MAX_CODE_LENGTH + 5;   // symbol, length, bits
static_assert(LONG_MATCH_TAIL_BITS + QUICK_BITS <= BUFFER_MIN_BITS &&
                  RECENT_MATCH_BITS + QUICK_BITS <= BUFFER_MIN_BITS,
              "a step leaves QUICK_BITS valid bits after its refill");
static_assert(LONG_MATCH_HEAD_BITS + QUICK_BITS <= BUFFER_MIN_BITS,
              "after a long match's length, QUICK_BITS are left for the distance look-up");
static_assert(MAIN_LOOP_REFILL + (LONG_MATCH_HEAD_BITS + 7) / 8 + 8 + 8 <= INPUT_BUFFER_SIZE,
              "the refill after a long match's length stays inside the input");

LoopState Load(ArchiveContext* context)
{
    LoopState s;
    s.window = context->window;
    s.in.bits = 0;
    s.in.available = 0;
    s.in.next = context->inputBuffer + context->inputPos;
    if (context->inputPos + sizeof(uint64_t) <= INPUT_BUFFER_SIZE) {
        Refill(s.in);
    } else {
        // Past the refill threshold (after a table read): the loop refills the input before it
        // reads a bit, so only the position matters here; load what the buffer holds.
        uint8_t tail[sizeof(uint64_t)] = {};
        if (context->inputPos < INPUT_BUFFER_SIZE)
            std::memcpy(tail, s.in.next, INPUT_BUFFER_SIZE - context->inputPos);
        uint64_t chunk;
        std::memcpy(&chunk, tail, sizeof chunk);
        s.in.bits = __builtin_bswap64(chunk);
        // As a refill of an empty buffer leaves it.
        static_assert(AVAILABLE_MASK >> 3 == BUFFER_MIN_BITS / 8, "an empty buffer's refill takes 7 bytes");
        s.in.next += BUFFER_MIN_BITS / 8;
        s.in.available = BUFFER_MIN_BITS;
    }
    Skip(s.in, context->bitPos);
    s.writePos = context->writePos;
    s.flushedPos = context->flushedPos;
    s.unpackedLeft = context->unpackedLeft;
    s.recent = context->recentDistances;
    s.recentIndex = context->recentIndex;
    s.lastLength = context->lastMatchLength;
    s.lastDistance = context->lastMatchDistance;
    return s;
}

void Store(const LoopState& s, ArchiveContext* context)
{
    const uint64_t position = BitPosition(s.in, context->inputBuffer);
    context->inputPos = static_cast<uint32_t>(position >> 3);
    context->bitPos = static_cast<uint32_t>(position & 7);
    context->peekedBits = Peek(s.in);
    context->writePos = s.writePos;
    context->flushedPos = s.flushedPos;
    context->unpackedLeft = s.unpackedLeft;
    context->recentIndex = s.recentIndex;
    context->lastMatchLength = s.lastLength;
    context->lastMatchDistance = s.lastDistance;
    // CopyMatch leaves the last match in matchLength and matchDistance as well.
    context->matchLength = s.lastLength;
    context->matchDistance = s.lastDistance;
}

// The rare steps that need the context in step with the loop: flushing the window, reading new
// tables. Out of line and by value, so the loop's state stays in registers.
enum ContextStep { STEP_FLUSH_WINDOW, STEP_READ_TABLES };

[[gnu::noinline]] LoopState WithContext(ArchiveContext* context, LoopState s, ContextStep step)
{
    Store(s, context);
    switch (step) {
    case STEP_FLUSH_WINDOW: FlushWindow(context); break;
    case STEP_READ_TABLES: ReadCodeTables(context); break;
    }
    return Load(context);
}

// CopyMatch on the loop's state, in its order: the distance into the ring, the match as the
// last, then the copy.
inline void EnterMatch(LoopState& s, uint32_t length, uint32_t distance)
{
    s.recent[s.recentIndex & (RECENT_DISTANCES - 1)] = distance;
    s.recentIndex++;
    s.lastDistance = distance;
    s.lastLength = length;
}

inline void Match(LoopState& s, uint32_t length, uint32_t distance)
{
    EnterMatch(s, length, distance);
    s.unpackedLeft -= length;
    s.writePos = CopyInWindow(s.window, s.writePos, distance, length);
}

// The bit position from which the loop must look at the input before it decodes: the refill
// threshold, or, once nothing is left to read, the first bit past the valid bytes if that comes
// first. inputExhausted and validEnd change only when the input is filled.
inline uint64_t InputCheckAt(const ArchiveContext* context)
{
    constexpr uint64_t refillAt = 8ull * (MAIN_LOOP_REFILL + 1);
    const uint64_t overrunAt = 8ull * context->validEnd + 1;
    return context->inputExhausted && overrunAt < refillAt ? overrunAt : refillAt;
}

// Takes the entry's bits from the buffer; returns the buffer as it was, for the entry's extra bits.
// The whole entry comes off `available`: only its low six bits, the bits taken, reach the count.
static_assert(ENTRY_TAKE_MASK == AVAILABLE_MASK, "an entry's take is what the count of valid bits holds");
inline uint64_t Take(BitBuffer& in, uint32_t entry)
{
    const uint64_t before = in.bits;
    in.bits <<= EntryTake(entry);
    in.available -= entry;
    return before;
}

inline void PutLiteral(LoopState& s, uint32_t entry)
{
    s.window[s.writePos] = EntryLiteral(entry);
    s.writePos = (s.writePos + 1) & WINDOW_MASK;
    s.unpackedLeft--;
}

// A pass of the loop that begins with a literal goes on with up to RUN_LITERALS literals in all,
// while the next symbol is a literal and the entry is not complete, refilling the buffer after
// each RUN_LITERALS_PER_REFILL. Every literal of a run comes from the quick look-up (a long code
// ends it, or goes the long way alone), so each reads at most QUICK_BITS bits. Long runs are the
// data that does not compress: there the pass's own tests and refill cost more than its literals.
constexpr uint32_t RUN_LITERALS_PER_REFILL = 4;
constexpr uint32_t RUN_LITERALS = 3 * RUN_LITERALS_PER_REFILL;
static_assert(RUN_LITERALS_PER_REFILL * QUICK_BITS <= LONGEST_STEP_BITS && RUN_LITERALS <= LONGEST_MATCH,
              "a run's refill reads no further than one after a whole step, and a run writes no more than "
              "one pass may");
static_assert(RUN_LITERALS_PER_REFILL * QUICK_BITS + QUICK_BITS <= BUFFER_MIN_BITS,
              "after the literals of one refill, QUICK_BITS are left for the next look-up");

// When a long match's distance part gets its refill: before it, in a checked step (whose one
// refill came before the main symbol), or only where needed after it, in a test-free pass (whose
// refill holds the whole match).
enum MatchRefill { REFILL_BEFORE_DISTANCE, REFILL_AFTER_DISTANCE };

// The match a main symbol's entry stands for, read from the bits that follow it: its length with
// the far-distance increases, and its distance. `bits` is the buffer as it was before the symbol
// was taken, for its extra bits. False when the symbol asks for new tables instead.
template <MatchRefill refill>
inline bool ReadMatch(const ArchiveContext* context, const LoopState& s, BitBuffer& in, uint32_t entry, uint64_t bits,
                      uint32_t& length, uint32_t& distance)
{
    if (entry & LONG_MATCH_FLAG) {
        length = MainValue(entry, bits);
        uint32_t d;
        if constexpr (refill == REFILL_BEFORE_DISTANCE) {
            // As for the main symbol, the distance look-up need not wait for the refill.
            const uint64_t head = in.bits;
            Refill(in);
            d = EntryAt(&context->distanceTable, DISTANCE_STEPS, head, in.bits);
        } else {
            d = EntryAt(&context->distanceTable, DISTANCE_STEPS, in.bits, in.bits);
        }
        distance = SlotValue(d, Take(in, d));
        if constexpr (refill == REFILL_AFTER_DISTANCE) {
            if (__builtin_expect(ValidBits(in) < QUICK_BITS, 0))
                Refill(in);
        }
        // Added without branches: far distances come and go unpredictably.
        length += MatchIncrease(distance);
        return true;
    }
    const uint32_t symbol = EntrySymbol(entry);
    if (symbol >= FIRST_SHORT_MATCH) {
        if (symbol == MAIN_NEW_TABLES)
            return false;
        length = SHORT_MATCH_LENGTH;
        distance = MainValue(entry, bits);
    } else if (symbol == REPEAT_MATCH) {
        length = s.lastLength;
        distance = s.lastDistance;
    } else {
        distance = s.recent[(s.recentIndex - (symbol - REPEAT_MATCH)) & (RECENT_DISTANCES - 1)];
        const uint32_t e = EntryAt(&context->repeatLengthTable, RECENT_LENGTH_STEPS, in.bits, in.bits);
        length = SlotValue(e, Take(in, e)) + RecentIncrease(distance);
    }
    return true;
}

// One symbol of the loop, after its tests. Returns true when it read new tables: the input and
// the tables have changed under the loop.
inline bool DecodeStep(ArchiveContext* context, LoopState& s)
{
    // The refill adds bits only below the valid ones: the look-up need not wait for it.
    const uint64_t top = s.in.bits;
    Refill(s.in);
    uint32_t entry = QuickEntry(&context->mainTable, top);
    uint64_t bits = Take(s.in, entry);
    if (IsLiteral(entry)) {
        PutLiteral(s, entry);
        return false;
    }
    if (entry == LONG_CODE_ENTRY) {   // it took no bits
        entry = LongCodeEntry(&context->mainTable, MAIN_STEPS, s.in.bits);
        bits = Take(s.in, entry);
        if (IsLiteral(entry)) {
            PutLiteral(s, entry);
            return false;
        }
    }
    uint32_t length;
    uint32_t distance;
    if (!ReadMatch<REFILL_BEFORE_DISTANCE>(context, s, s.in, entry, bits, length, distance)) {
        s = WithContext(context, s, STEP_READ_TABLES);
        return true;
    }
    Match(s, length, distance);
    return false;
}

// The passes of the loop that are sure to find its input, flush and size tests false, at each
// pass's start and before each literal of a run: one pass reads at most LONGEST_STEP_BITS bits and
// writes at most LONGEST_MATCH bytes, and the literals of a run before the last at most
// RUN_EXTRA_BITS bits and RUN_EXTRA_BYTES bytes. Those passes skip the tests and behave exactly as
// if they had made them. They also stay FAST_WINDOW_MARGIN bytes clear of the window's end, so they
// write through a pointer that never wraps, and the entry's size is counted once, when they stop.
constexpr uint32_t RUN_EXTRA_BITS = (RUN_LITERALS - 1) * QUICK_BITS;
constexpr uint32_t RUN_EXTRA_BYTES = RUN_LITERALS - 1;
constexpr uint32_t FAST_WINDOW_MARGIN = LinearCopyReach(LONGEST_MATCH);
static_assert(LONGEST_MATCH >= BLOCK && LONGEST_MATCH >= RUN_LITERALS,
              "a pass started FAST_WINDOW_MARGIN before the window's end leaves CopyLinear its room and ends "
              "before the end: the write position needs no reducing");

// Where the test-free passes must stop: the pass may start while out <= outLast and
// next <= inLast (8 bits a byte up to `next` are never fewer than the bit position).
struct FastBounds {
    uint8_t* outLast;
    const uint8_t* inLast;
};

// True when a test-free pass may start at `out` with the buffer `in`.
inline bool WithinBounds(const uint8_t* out, const BitBuffer& in, const FastBounds& bounds)
{
    return out <= bounds.outLast && in.next <= bounds.inLast;
}

inline bool FastPassBounds(const LoopState& s, const uint8_t* input, uint64_t checkAt, FastBounds* bounds)
{
    if (checkAt <= RUN_EXTRA_BITS || s.unpackedLeft < RUN_EXTRA_BYTES || s.writePos > WINDOW_SIZE - FAST_WINDOW_MARGIN)
        return false;
    const uint32_t room = s.flushedPos == s.writePos ? WINDOW_SIZE : (s.flushedPos - s.writePos) & WINDOW_MASK;
    if (room < FLUSH_MARGIN + RUN_EXTRA_BYTES)
        return false;
    uint64_t span = room - FLUSH_MARGIN - RUN_EXTRA_BYTES;
    span = std::min<uint64_t>(span, static_cast<uint64_t>(s.unpackedLeft) - RUN_EXTRA_BYTES);
    span = std::min<uint64_t>(span, WINDOW_SIZE - FAST_WINDOW_MARGIN - s.writePos);
    bounds->outLast = s.window + s.writePos + span;
    bounds->inLast = input + (checkAt - RUN_EXTRA_BITS - 1) / 8;
    return s.in.next <= bounds->inLast;
}

static_assert(MAIN_LOOP_REFILL + (LONGEST_STEP_BITS + 7) / 8 + 8 + 8 <= INPUT_BUFFER_SIZE,
              "a test-free pass's refill after a whole long match stays inside the input");

// A match of a test-free pass: the ring and the last match as CopyMatch enters them, then the
// copy; one whose source crosses the window's start goes the general way.
inline uint8_t* FastMatch(LoopState& s, uint8_t* out, uint32_t length, uint32_t distance)
{
    EnterMatch(s, length, distance);
    const uint32_t at = static_cast<uint32_t>(out - s.window);
    if (__builtin_expect(distance <= at, 1))
        CopyLinear(out, distance, length);
    else
        CopyInWindow(s.window, at, distance, length);
    return out + length;
}

// Runs test-free passes while the bounds hold. Returns true when it read new tables: the input and
// the tables have changed under the loop.
[[gnu::noinline]] bool FastPasses(ArchiveContext* context, LoopState& loop, const FastBounds& bounds)
{
    // A copy that the window's stores cannot alias: it stays in registers.
    LoopState s = loop;
    BitBuffer in = s.in;
    uint8_t* out = s.window + s.writePos;
    uint8_t* const outStart = out;
    const DecodeTable* mainTable = &context->mainTable;
    bool newTables = false;
    // The next symbol's entry is looked up as soon as its bits are known, before the step that
    // precedes it has finished: every step leaves at least QUICK_BITS valid bits, and the refill
    // adds bits only below them.
    uint32_t entry = QuickEntry(mainTable, in.bits);
    while (__builtin_expect(WithinBounds(out, in, bounds), 1)) {
        Refill(in);
        uint64_t bits = Take(in, entry);
        if (IsLiteral(entry)) {
            *out++ = EntryLiteral(entry);
            // A literal with a long code ends the run: the next pass decodes it.
            entry = QuickEntry(mainTable, in.bits);
            for (uint32_t i = 1; i < RUN_LITERALS && IsLiteral(entry); i++) {
                if (i % RUN_LITERALS_PER_REFILL == 0)
                    Refill(in);   // as at a pass's start, after the look-up
                Take(in, entry);
                *out++ = EntryLiteral(entry);
                entry = QuickEntry(mainTable, in.bits);
            }
            // A run that ends at an entry that is no literal goes on with it in a pass of its own
            // (bounds and refill as at a pass's start), without the literal test.
            if (IsLiteral(entry) || !WithinBounds(out, in, bounds))
                continue;
            Refill(in);
            bits = Take(in, entry);
        }
        if (__builtin_expect(entry == LONG_CODE_ENTRY, 0)) {   // it took no bits
            entry = LongCodeEntry(mainTable, MAIN_STEPS, in.bits);
            bits = Take(in, entry);
            if (IsLiteral(entry)) {
                *out++ = EntryLiteral(entry);
                entry = QuickEntry(mainTable, in.bits);
                continue;
            }
        }
        uint32_t length;
        uint32_t distance;
        if (!ReadMatch<REFILL_AFTER_DISTANCE>(context, s, in, entry, bits, length, distance)) {
            newTables = true;
            break;
        }
        entry = QuickEntry(mainTable, in.bits);
        out = FastMatch(s, out, length, distance);
    }
    s.in = in;
    s.unpackedLeft -= out - outStart;
    s.writePos = static_cast<uint32_t>(out - s.window);
    loop = newTables ? WithContext(context, s, STEP_READ_TABLES) : s;
    return newTables;
}

void DecodeLoop(ArchiveContext* context)
{
    LoopState s = Load(context);
    const uint8_t* input = context->inputBuffer;
    uint64_t checkAt = InputCheckAt(context);

    while (s.unpackedLeft >= 0) {
        if (BitPosition(s.in, input) >= checkAt) {
            Store(s, context);
            // Damaged data must not keep the loop going on stale buffer bytes: once the bits
            // consumed run past the last valid byte with nothing left to read, the entry ends
            // and fails its checksum.
            if (InputOverrun(context))
                break;
            if (context->inputPos > MAIN_LOOP_REFILL) {
                FillInput(context, 0);
                checkAt = InputCheckAt(context);
            }
            s = Load(context);
        }
        if (((s.flushedPos - s.writePos) & WINDOW_MASK) < FLUSH_MARGIN && s.flushedPos != s.writePos)
            s = WithContext(context, s, STEP_FLUSH_WINDOW);
        if (DecodeStep(context, s)) {
            checkAt = InputCheckAt(context);
            continue;
        }
        FastBounds bounds;
        if (FastPassBounds(s, input, checkAt, &bounds) && FastPasses(context, s, bounds))
            checkAt = InputCheckAt(context);
    }
    Store(s, context);
}

}  // namespace

void CopyMatch(ArchiveContext* context)
{
    context->recentDistances[context->recentIndex & (RECENT_DISTANCES - 1)] = context->matchDistance;
    context->recentIndex++;
    context->lastMatchDistance = context->matchDistance;
    context->lastMatchLength = context->matchLength;
    context->unpackedLeft -= context->matchLength;
    context->writePos = CopyInWindow(context->window, context->writePos, context->matchDistance, context->matchLength);
}

namespace {

// An entry writes at most its size plus one match past it (the loop runs while bytes are left);
// the margin also covers the step that ends it.
constexpr uint32_t WINDOW_DIRTY_MARGIN = 2 * LONGEST_MATCH;

// A new stream starts from a zeroed window, so that a match reaching before its start reads
// zeros. Clearing 1 MB for each small entry of a non-solid archive dominated its decoding; only
// the stretch written since the last clear is cleared again.
void ClearWindow(ArchiveContext* context)
{
    const bool known = context->windowZeroed == context->window && context->windowDirtyEnd <= WINDOW_SIZE;
    std::memset(context->window, 0, known ? context->windowDirtyEnd : WINDOW_SIZE);
    context->windowZeroed = context->window;
    context->windowDirtyEnd = 0;
}

// Before an entry is decoded: how far its bytes can reach from where it starts writing.
void MarkWindowWritten(ArchiveContext* context)
{
    if (context->windowZeroed != context->window)
        return;
    const uint64_t reach = static_cast<uint64_t>(context->writePos) +
                           static_cast<uint64_t>(std::max<int64_t>(context->unpackedLeft, 0)) + WINDOW_DIRTY_MARGIN;
    if (reach >= WINDOW_SIZE)
        context->windowZeroed = nullptr;   // it may wrap: the whole window is written
    else
        context->windowDirtyEnd = std::max(context->windowDirtyEnd, static_cast<uint32_t>(reach));
}

}  // namespace

void InitUnpack(ArchiveContext* context, int32_t solid)
{
    context->inputPos = 0;
    context->bitPos = 0;
    if (solid)
        return;
    context->currentChannel = 0;
    std::memset(context->recentDistances, 0, sizeof context->recentDistances);
    context->recentIndex = 0;
    context->lastMatchLength = 0;
    context->lastMatchDistance = 0;
    ClearWindow(context);
    std::memset(context->previousLengths, 0, sizeof context->previousLengths);
    context->flushedPos = 0;
    context->writePos = 0;
}

void UnpackFile(ArchiveContext* context, uint8_t* window, int32_t solid)
{
    context->window = window;
    // A solid entry that starts with multimedia tables in force has read them as much as one
    // that reads them itself.
    context->audioTablesRead = solid && context->audioMode ? 1 : 0;
    InitUnpack(context, solid);
    MarkWindowWritten(context);
    FillInput(context, 1);
    if (!solid)
        ReadCodeTables(context);
    context->unpackedLeft--;
    DecodeLoop(context);
    ReadTrailingTables(context);
    FlushWindow(context);
}
