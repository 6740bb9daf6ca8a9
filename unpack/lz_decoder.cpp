#include "unpack/lz_decoder.h"

#include <cstring>

#include "unpack/bit_input.h"
#include "unpack/code_tables.h"
#include "unpack/window_output.h"

namespace {

// Each slot table is contiguous: slot i + 1 starts where slot i's extra bits end.
template <uint32_t N, typename Base, typename Bits>
constexpr bool Contiguous(const Base (&base)[N], const Bits (&bits)[N], uint32_t end)
{
    for (uint32_t i = 0; i + 1 < N; i++) {
        if (base[i + 1] != base[i] + (1u << bits[i]))
            return false;
    }
    return base[0] == 0 && base[N - 1] + (1u << bits[N - 1]) == end;
}
static_assert(Contiguous(LENGTH_BASE, LENGTH_BITS, 256), "length slots cover 0..255");
static_assert(Contiguous(SHORT_DISTANCE_BASE, SHORT_DISTANCE_BITS, 256), "short-distance slots cover 0..255");
static_assert(Contiguous(DISTANCE_BASE, DISTANCE_BITS, WINDOW_SIZE), "distance slots cover 0..0xFFFFF");

// The longest main-loop step: main symbol, length bits, distance symbol, distance bits.
static_assert(MAX_CODE_LENGTH + 5 + MAX_CODE_LENGTH + 16 == LONGEST_STEP_BITS,
              "the refill threshold of the main loop covers its longest step");

// Copies a match in the window exactly as a byte-by-byte copy in increasing order would: a
// distance below the length repeats the last `distance` bytes. Returns the new write position.
inline uint32_t CopyInWindow(uint8_t* window, uint32_t writePos, uint32_t distance, uint32_t length)
{
    const uint32_t from = (writePos - distance) & WINDOW_MASK;
    const bool noWrap = from + length <= WINDOW_SIZE && writePos + length <= WINDOW_SIZE;
    if (noWrap && (from + length <= writePos || writePos + length <= from)) {
        // Source and destination apart: one block copy reads what the byte loop would.
        std::memcpy(window + writePos, window + from, length);
        return (writePos + length) & WINDOW_MASK;   // a copy may end exactly at the window's end
    }
    if (noWrap && from < writePos && writePos - from >= 8) {
        // Overlapping forward by at least 8: each 8-byte step reads only bytes already final.
        uint8_t* to = window + writePos;
        const uint8_t* source = window + from;
        uint32_t n = length;
        for (; n >= 8; n -= 8, to += 8, source += 8)
            std::memcpy(to, source, 8);
        for (; n > 0; n--)
            *to++ = *source++;
        return (writePos + length) & WINDOW_MASK;   // a copy may end exactly at the window's end
    }
    for (uint32_t n = length; n > 0; n--) {
        window[writePos] = window[(writePos - distance) & WINDOW_MASK];
        writePos = (writePos + 1) & WINDOW_MASK;
    }
    return writePos;
}

// The decoder's working state, held in locals while the loop runs: the window stores alias the
// context, and reloading every field after each byte written costs more than the decoding.
struct LoopState {
    const uint8_t* input;
    uint8_t* window;
    uint32_t inputPos;
    uint32_t bitPos;
    uint32_t writePos;
    uint32_t flushedPos;
    uint32_t recentDistances[RECENT_DISTANCES];
    uint32_t recentIndex;
    uint32_t lastMatchLength;
    uint32_t lastMatchDistance;
    uint32_t matchLength;
    uint32_t matchDistance;
    int64_t unpackedLeft;
};

void Load(const ArchiveContext* context, LoopState& s)
{
    s.input = context->inputBuffer;
    s.window = context->window;
    s.inputPos = context->inputPos;
    s.bitPos = context->bitPos;
    s.writePos = context->writePos;
    s.flushedPos = context->flushedPos;
    std::memcpy(s.recentDistances, context->recentDistances, sizeof s.recentDistances);
    s.recentIndex = context->recentIndex;
    s.lastMatchLength = context->lastMatchLength;
    s.lastMatchDistance = context->lastMatchDistance;
    s.matchLength = context->matchLength;
    s.matchDistance = context->matchDistance;
    s.unpackedLeft = context->unpackedLeft;
}

void Store(const LoopState& s, ArchiveContext* context)
{
    context->inputPos = s.inputPos;
    context->bitPos = s.bitPos;
    context->writePos = s.writePos;
    context->flushedPos = s.flushedPos;
    std::memcpy(context->recentDistances, s.recentDistances, sizeof s.recentDistances);
    context->recentIndex = s.recentIndex;
    context->lastMatchLength = s.lastMatchLength;
    context->lastMatchDistance = s.lastMatchDistance;
    context->matchLength = s.matchLength;
    context->matchDistance = s.matchDistance;
    context->unpackedLeft = s.unpackedLeft;
}

// The next 16 bits, as PeekBits gives them. In the main loop inputPos stays at least 8 bytes
// before the end of the buffer, so one 8-byte load serves.
inline uint32_t Peek(const LoopState& s)
{
    uint64_t v;
    std::memcpy(&v, s.input + s.inputPos, sizeof v);
    v = __builtin_bswap64(v);
    return static_cast<uint32_t>(v >> (48 - s.bitPos)) & 0xFFFF;
}
static_assert(MAIN_LOOP_REFILL + (7 + LONGEST_STEP_BITS - 16) / 8 + 8 <= INPUT_BUFFER_SIZE,
              "the last peek of a main-loop step stays inside the input buffer");

inline void Skip(LoopState& s, uint32_t n)
{
    const uint32_t bits = s.bitPos + n;
    s.inputPos += bits >> 3;
    s.bitPos = bits & 7;
}

inline uint32_t Read(LoopState& s, uint32_t n)
{
    const uint32_t v = Peek(s) >> (16 - n);
    Skip(s, n);
    return v;
}

inline uint32_t Decode(LoopState& s, const DecodeTable* table)
{
    uint32_t length;
    const uint32_t symbol = SymbolOfPeek(table, Peek(s), &length);
    Skip(s, length);
    return symbol;
}

inline void Match(LoopState& s)
{
    s.recentDistances[s.recentIndex & 3] = s.matchDistance;
    s.recentIndex++;
    s.lastMatchDistance = s.matchDistance;
    s.lastMatchLength = s.matchLength;
    s.unpackedLeft -= s.matchLength;
    s.writePos = CopyInWindow(s.window, s.writePos, s.matchDistance, s.matchLength);
}

// True once the bits consumed run past the last valid packed byte with nothing left to read.
inline bool Overrun(const ArchiveContext* context, const LoopState& s)
{
    return context->inputExhausted &&
           (s.inputPos > context->validEnd || (s.inputPos == context->validEnd && s.bitPos != 0));
}

void DecodeLoop(ArchiveContext* context)
{
    LoopState s;
    Load(context, s);
    const DecodeTable* mainTable = &context->mainTable;
    const DecodeTable* distanceTable = &context->distanceTable;
    const DecodeTable* repeatLengthTable = &context->repeatLengthTable;

    while (s.unpackedLeft >= 0) {
        // Damaged data must not keep the loop going on stale buffer bytes: the entry ends and
        // fails its checksum.
        if (Overrun(context, s))
            break;
        if (s.inputPos > MAIN_LOOP_REFILL) {
            Store(s, context);
            FillInput(context, 0);
            Load(context, s);
        }
        if (((s.flushedPos - s.writePos) & WINDOW_MASK) < FLUSH_MARGIN && s.flushedPos != s.writePos) {
            Store(s, context);
            FlushWindow(context);
            s.flushedPos = context->flushedPos;
        }

        const uint32_t symbol = Decode(s, mainTable);
        if (symbol < LITERAL_SYMBOLS) {
            s.window[s.writePos] = static_cast<uint8_t>(symbol);
            s.writePos = (s.writePos + 1) & WINDOW_MASK;
            s.unpackedLeft--;
        } else if (symbol >= FIRST_LONG_MATCH) {
            const uint32_t k = symbol - FIRST_LONG_MATCH;
            s.matchLength = LENGTH_BASE[k] + LONG_MATCH_MIN;
            if (LENGTH_BITS[k] != 0)
                s.matchLength += Read(s, LENGTH_BITS[k]);
            const uint32_t d = Decode(s, distanceTable);
            s.matchDistance = DISTANCE_BASE[d] + 1;
            if (DISTANCE_BITS[d] != 0)
                s.matchDistance += Read(s, DISTANCE_BITS[d]);
            if (s.matchDistance >= FAR_DISTANCE)
                s.matchLength++;
            if (s.matchDistance >= MIDDLE_DISTANCE)
                s.matchLength++;
            Match(s);
        } else if (symbol == MAIN_NEW_TABLES) {
            Store(s, context);
            ReadCodeTables(context);
            Load(context, s);
        } else if (symbol == REPEAT_MATCH) {
            s.matchLength = s.lastMatchLength;
            s.matchDistance = s.lastMatchDistance;
            Match(s);
        } else if (symbol < FIRST_SHORT_MATCH) {
            s.matchDistance = s.recentDistances[(s.recentIndex - (symbol - REPEAT_MATCH)) & 3];
            const uint32_t k = Decode(s, repeatLengthTable);
            s.matchLength = LENGTH_BASE[k] + RECENT_MATCH_MIN;
            if (LENGTH_BITS[k] != 0)
                s.matchLength += Read(s, LENGTH_BITS[k]);
            if (s.matchDistance >= FAR_DISTANCE)
                s.matchLength++;
            if (s.matchDistance >= MIDDLE_DISTANCE)
                s.matchLength++;
            if (s.matchDistance >= NEAR_DISTANCE)
                s.matchLength++;
            Match(s);
        } else {
            const uint32_t k = symbol - FIRST_SHORT_MATCH;
            s.matchDistance = SHORT_DISTANCE_BASE[k] + 1 + Read(s, SHORT_DISTANCE_BITS[k]);
            s.matchLength = SHORT_MATCH_LENGTH;
            Match(s);
        }
    }
    Store(s, context);
}

}  // namespace

void CopyMatch(ArchiveContext* context)
{
    context->recentDistances[context->recentIndex & 3] = context->matchDistance;
    context->recentIndex++;
    context->lastMatchDistance = context->matchDistance;
    context->lastMatchLength = context->matchLength;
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
