#include "unpack/lz_decoder.h"

#include <cstring>

#include "unpack/bit_input.h"
#include "unpack/code_tables.h"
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

// Copies a match in the window exactly as a byte-by-byte copy in increasing order would: a
// distance below the length repeats the last `distance` bytes. Returns the new write position.
inline uint32_t CopyInWindow(uint8_t* window, uint32_t writePos, uint32_t distance, uint32_t length)
{
    const uint32_t from = (writePos - distance) & WINDOW_MASK;
    if (from + length <= WINDOW_SIZE && writePos + length <= WINDOW_SIZE) {
        const bool behind = from < writePos;
        const uint32_t gap = behind ? writePos - from : from - writePos;
        if (gap >= length || (behind && gap >= 8)) {
            CopyApartOrFarBehind(window + writePos, window + from, length);
            return (writePos + length) & WINDOW_MASK;
        }
        if (behind && gap > 0) {
            // A short distance repeats a pattern of `gap` bytes: once the first bytes are in
            // place, every byte equals the one a whole number of patterns (8 bytes or more)
            // before it, which word moves can read.
            const uint32_t period = (8 + gap - 1) / gap * gap;
            uint8_t* to = window + writePos;
            const uint8_t* source = window + from;
            const uint32_t head = period < length ? period : length;
            for (uint32_t n = 0; n < head; n++)
                to[n] = source[n];
            if (length > period)
                CopyApartOrFarBehind(to + period, to, length - period);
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
// context, and reloading these after each byte written costs more than the decoding. The rest
// of the state (the ring, the last match) is used only by matches and stays in the context.
// The input is read through a 64-bit bit buffer: `bits` holds the next bits from its most
// significant end, the first `available` of them valid, taken from inputBuffer up to `nextByte`.
// The bit position of the context is 8 * nextByte - available; Store and Load convert.
struct LoopState {
    uint8_t* window;
    uint64_t bits;
    uint32_t available;
    uint32_t nextByte;
    uint32_t writePos;
    uint32_t flushedPos;
    int64_t unpackedLeft;
};

// A refill keeps at least this many bits in the buffer: one whole main-loop step.
constexpr uint32_t BUFFER_MIN_BITS = 56;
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
static_assert(MAIN_LOOP_REFILL + (LONG_MATCH_HEAD_BITS + 7) / 8 + 8 + 8 <= INPUT_BUFFER_SIZE,
              "the refill after a long match's length stays inside the input");

// Tops the buffer up to 56..63 valid bits. The bits below the valid ones already hold the
// stream's next bits, so OR-ing the same bits in again changes nothing.
inline void Refill(const uint8_t* input, LoopState& s)
{
    uint64_t chunk;
    std::memcpy(&chunk, input + s.nextByte, sizeof chunk);
    s.bits |= __builtin_bswap64(chunk) >> s.available;
    s.nextByte += (63 - s.available) >> 3;
    s.available |= BUFFER_MIN_BITS;
}

inline uint64_t BitPosition(const LoopState& s) { return 8ull * s.nextByte - s.available; }

inline uint32_t Peek(const LoopState& s) { return static_cast<uint32_t>(s.bits >> 48); }

inline void Skip(LoopState& s, uint32_t n)
{
    s.bits <<= n;
    s.available -= n;
}

inline uint32_t Read(LoopState& s, uint32_t n)
{
    const uint32_t v = static_cast<uint32_t>(s.bits >> (64 - n));
    Skip(s, n);
    return v;
}

inline uint32_t Decode(LoopState& s, const DecodeTable* table)
{
    return TakeSymbol(table, &s.bits, &s.available);
}

LoopState Load(const ArchiveContext* context)
{
    LoopState s;
    s.window = context->window;
    s.bits = 0;
    s.available = 0;
    s.nextByte = context->inputPos;
    if (s.nextByte + sizeof(uint64_t) <= INPUT_BUFFER_SIZE) {
        Refill(context->inputBuffer, s);
    } else {
        // Past the refill threshold (after a table read): the loop refills the input before it
        // reads a bit, so only the position matters here; load what the buffer holds.
        uint8_t tail[sizeof(uint64_t)] = {};
        if (s.nextByte < INPUT_BUFFER_SIZE)
            std::memcpy(tail, context->inputBuffer + s.nextByte, INPUT_BUFFER_SIZE - s.nextByte);
        uint64_t chunk;
        std::memcpy(&chunk, tail, sizeof chunk);
        s.bits = __builtin_bswap64(chunk);
        s.nextByte += 7;
        s.available = BUFFER_MIN_BITS;
    }
    Skip(s, context->bitPos);
    s.writePos = context->writePos;
    s.flushedPos = context->flushedPos;
    s.unpackedLeft = context->unpackedLeft;
    return s;
}

void Store(const LoopState& s, ArchiveContext* context)
{
    const uint64_t position = BitPosition(s);
    context->inputPos = static_cast<uint32_t>(position >> 3);
    context->bitPos = static_cast<uint32_t>(position & 7);
    context->peekedBits = Peek(s);
    context->writePos = s.writePos;
    context->flushedPos = s.flushedPos;
    context->unpackedLeft = s.unpackedLeft;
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

// CopyMatch's bookkeeping, in its order: the distance into the ring, then the match as the last.
inline void RecordMatch(ArchiveContext* context)
{
    context->recentDistances[context->recentIndex & 3] = context->matchDistance;
    context->recentIndex++;
    context->lastMatchDistance = context->matchDistance;
    context->lastMatchLength = context->matchLength;
}

// CopyMatch on the loop's state.
inline void Match(ArchiveContext* context, LoopState& s, uint32_t length, uint32_t distance)
{
    context->matchLength = length;
    context->matchDistance = distance;
    RecordMatch(context);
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

// One symbol of the loop, after its tests. Returns true when it read new tables: the input and
// the tables have changed under the loop.
inline bool DecodeStep(ArchiveContext* context, LoopState& s, const uint8_t* input)
{
    // The refill adds bits only below the valid ones: the look-up need not wait for it.
    const uint64_t before = s.bits;
    if (s.available < BUFFER_MIN_BITS)
        Refill(input, s);
    const uint32_t symbol = TakeSymbolAt(&context->mainTable, before, &s.bits, &s.available);
    if (symbol < LITERAL_SYMBOLS) {
        s.window[s.writePos] = static_cast<uint8_t>(symbol);
        s.writePos = (s.writePos + 1) & WINDOW_MASK;
        s.unpackedLeft--;
    } else if (symbol >= FIRST_LONG_MATCH) {
        const uint32_t k = symbol - FIRST_LONG_MATCH;
        uint32_t length = LENGTH_BASE[k] + LONG_MATCH_MIN;
        if (LENGTH_BITS[k] != 0)
            length += Read(s, LENGTH_BITS[k]);
        if (s.available < BUFFER_MIN_BITS)
            Refill(input, s);
        const uint32_t d = Decode(s, &context->distanceTable);
        uint32_t distance = DISTANCE_BASE[d] + 1;
        if (DISTANCE_BITS[d] != 0)
            distance += Read(s, DISTANCE_BITS[d]);
        if (distance >= FAR_DISTANCE)
            length++;
        if (distance >= MIDDLE_DISTANCE)
            length++;
        Match(context, s, length, distance);
    } else if (symbol == MAIN_NEW_TABLES) {
        s = WithContext(context, s, STEP_READ_TABLES);
        return true;
    } else if (symbol == REPEAT_MATCH) {
        Match(context, s, context->lastMatchLength, context->lastMatchDistance);
    } else if (symbol < FIRST_SHORT_MATCH) {
        const uint32_t distance = context->recentDistances[(context->recentIndex - (symbol - REPEAT_MATCH)) & 3];
        const uint32_t k = Decode(s, &context->repeatLengthTable);
        uint32_t length = LENGTH_BASE[k] + RECENT_MATCH_MIN;
        if (LENGTH_BITS[k] != 0)
            length += Read(s, LENGTH_BITS[k]);
        if (distance >= FAR_DISTANCE)
            length++;
        if (distance >= MIDDLE_DISTANCE)
            length++;
        if (distance >= NEAR_DISTANCE)
            length++;
        Match(context, s, length, distance);
    } else {
        const uint32_t k = symbol - FIRST_SHORT_MATCH;
        Match(context, s, SHORT_MATCH_LENGTH, SHORT_DISTANCE_BASE[k] + 1 + Read(s, SHORT_DISTANCE_BITS[k]));
    }
    return false;
}

// How many passes of the loop after this point are sure to find its input and flush tests
// false: one pass reads at most LONGEST_STEP_BITS bits and writes at most LONGEST_MATCH bytes.
// Those passes may skip the two tests and behave exactly as if they had made them.
inline uint64_t PassesWithoutTests(const LoopState& s, uint64_t checkAt)
{
    const uint64_t position = BitPosition(s);
    if (position >= checkAt)
        return 0;
    const uint32_t room = s.flushedPos == s.writePos ? WINDOW_SIZE : (s.flushedPos - s.writePos) & WINDOW_MASK;
    if (room < FLUSH_MARGIN)
        return 0;
    const uint64_t byBits = (checkAt - 1 - position) / LONGEST_STEP_BITS + 1;
    const uint64_t byRoom = (room - FLUSH_MARGIN) / LONGEST_MATCH + 1;
    return byBits < byRoom ? byBits : byRoom;
}

void DecodeLoop(ArchiveContext* context)
{
    LoopState s = Load(context);
    const uint8_t* input = context->inputBuffer;
    uint64_t checkAt = InputCheckAt(context);

    while (s.unpackedLeft >= 0) {
        if (BitPosition(s) >= checkAt) {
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
        if (DecodeStep(context, s, input)) {
            checkAt = InputCheckAt(context);
            continue;
        }

        for (uint64_t n = PassesWithoutTests(s, checkAt); n > 0 && s.unpackedLeft >= 0; n--) {
            if (DecodeStep(context, s, input)) {
                checkAt = InputCheckAt(context);
                break;
            }
        }
    }
    Store(s, context);
}

}  // namespace

void CopyMatch(ArchiveContext* context)
{
    RecordMatch(context);
    context->unpackedLeft -= context->matchLength;
    context->writePos = CopyInWindow(context->window, context->writePos, context->matchDistance, context->matchLength);
}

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
    std::memset(context->window, 0, WINDOW_SIZE);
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
    FillInput(context, 1);
    if (!solid)
        ReadCodeTables(context);
    context->unpackedLeft--;
    DecodeLoop(context);
    ReadTrailingTables(context);
    FlushWindow(context);
}
