/*
 * Computes the archive's checksums as running values that go in and come back out of each call, so
 * data can be fed in pieces of any size. Archives of format 1 use a rotating 16-bit sum for entry
 * data; the others use CRC-32, kept uncomplemented until it is compared. CRC-32 has a table method
 * and, on x86, two folding methods that hand short inputs and the last bytes down to the table
 * method, so the choice affects speed and not the result. InitCrcTable has to run on a context
 * before its first CRC, because the table method finishes its odd bytes with the context's table.
 */
#include "archive/checksum.h"

#include "archive/archive_context.h"

#if defined(__x86_64__) || defined(__i386__)
#define MIRA_CRC_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define MIRA_CRC_FOLDING 0
#endif

// Entry i is the remainder left by the byte value i, worked out low bit first. For i = 128, seven
// steps shift the bit down to 1 and the eighth turns it into CRC32_POLYNOMIAL, so crcTable[128] is
// the polynomial itself.
void InitCrcTable(ArchiveContext* context)
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        context->crcTable[i] = c;
    }
}

namespace {

// Sixteen bytes per step: slice k gives the effect of a byte followed by k zero bytes, so one
// step equals sixteen steps of the byte loop. Built at compile time from the same polynomial;
// slice 0 is the context's table.
constexpr uint32_t CRC_SLICES = 16;
struct CrcSlices {
    uint32_t slice[CRC_SLICES][256];
};

constexpr CrcSlices MakeCrcSlices()
{
    CrcSlices s{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        s.slice[0][i] = c;
    }
    // Each slice is the one before it pushed through one more zero byte, so slice k - 1 must be
    // complete first. For example, slice[0][1] is 0x77073096, so slice[1][1] is 0x00770730 ^
    // slice[0][0x96] = 0x00770730 ^ 0x196C3671 = 0x191B3141.
    for (uint32_t k = 1; k < CRC_SLICES; k++) {
        for (uint32_t i = 0; i < 256; i++)
            s.slice[k][i] = (s.slice[k - 1][i] >> 8) ^ s.slice[0][s.slice[k - 1][i] & 0xFF];
    }
    return s;
}

constexpr CrcSlices CRC_TABLES = MakeCrcSlices();
static_assert(CRC_TABLES.slice[0][1] == 0x77073096 && CRC_TABLES.slice[0][255] == 0x2D02EF8D,
              "slice 0 is the CRC table");

// Assembles the word byte by byte, so it is little-endian on every host and the pointer needs no
// alignment.
uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// The reference that the folding methods end in. A count of 0 returns crc unchanged.
uint32_t Crc32UpdateByTable(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const auto& s = CRC_TABLES.slice;
    for (; count >= CRC_SLICES; count -= CRC_SLICES, bytes += CRC_SLICES) {
        // The byte loop XORs the running value into the data as it goes, and after four bytes its
        // 32 bits are used up; so it touches only the first word of a step.
        const uint32_t w0 = Load32(bytes) ^ crc;
        const uint32_t w1 = Load32(bytes + 4);
        const uint32_t w2 = Load32(bytes + 8);
        const uint32_t w3 = Load32(bytes + 12);
        // The first byte of the sixteen has fifteen behind it and takes slice 15; the last has
        // none and takes slice 0. The low byte of each word is the earlier one in the data.
        crc = s[15][w0 & 0xFF] ^ s[14][(w0 >> 8) & 0xFF] ^ s[13][(w0 >> 16) & 0xFF] ^ s[12][w0 >> 24] ^
              s[11][w1 & 0xFF] ^ s[10][(w1 >> 8) & 0xFF] ^ s[9][(w1 >> 16) & 0xFF] ^ s[8][w1 >> 24] ^
              s[7][w2 & 0xFF] ^ s[6][(w2 >> 8) & 0xFF] ^ s[5][(w2 >> 16) & 0xFF] ^ s[4][w2 >> 24] ^
              s[3][w3 & 0xFF] ^ s[2][(w3 >> 8) & 0xFF] ^ s[1][(w3 >> 16) & 0xFF] ^ s[0][w3 >> 24];
    }
    // At most 15 bytes are left here. They use the context's table, which a zero-filled context
    // does not have yet.
    const uint32_t* table = context->crcTable;
    for (uint32_t i = 0; i < count; i++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

#if MIRA_CRC_FOLDING

namespace {

// Folding: in the remainder, a 16-byte block counts as its product with x^n, n the data bits that
// follow it. The carry-less products of its two halves with x^(n + 32) and x^(n - 32) mod the
// polynomial (bit-reflected and times x, as the reflected product needs) make a 16-byte value
// that counts the same, added to the block n bits on. The last 16 bytes go to the table method.
constexpr uint64_t CRC32_FULL_POLYNOMIAL = 0x104C11DB7;   // x^32 + the generator, MSB first

// Computes x^exponent mod the polynomial by repeated doubling, then reverses its 32 bits and
// shifts once. For exponent 32 the remainder is 0x04C11DB7, reversed 0xEDB88320, and the result
// 0x1DB710640, which needs 33 bits and hence the 64-bit type.
constexpr uint64_t FoldConstant(uint32_t exponent)
{
    uint64_t r = 1;
    for (uint32_t i = 0; i < exponent; i++) {
        r <<= 1;
        // Doubling can set bit 32 at most, and the full polynomial has that bit too, so the XOR
        // brings r back below 2^32.
        if (r >> 32)
            r ^= CRC32_FULL_POLYNOMIAL;
    }
    uint64_t reflected = 0;
    for (uint32_t bit = 0; bit < 32; bit++) {
        if ((r >> bit) & 1)
            reflected |= 1ull << (31 - bit);
    }
    return reflected << 1;
}

constexpr uint32_t FOLD_BLOCK = 16;
constexpr uint32_t FOLD_LANES = 4;                        // blocks folded side by side
constexpr uint32_t FOLD_STRIDE = FOLD_BLOCK * FOLD_LANES;
constexpr uint32_t BLOCK_BITS = 8 * FOLD_BLOCK;
// The low half of a block holds its earlier eight bytes, which stand for higher powers of x, so it
// takes the larger exponent: 512 + 32 = 544 against 512 - 32 = 480 for a stride, 160 against 96
// for a single block.
constexpr uint64_t FOLD_STRIDE_LOW = FoldConstant(FOLD_LANES * BLOCK_BITS + 32);
constexpr uint64_t FOLD_STRIDE_HIGH = FoldConstant(FOLD_LANES * BLOCK_BITS - 32);
constexpr uint64_t FOLD_BLOCK_LOW = FoldConstant(BLOCK_BITS + 32);
constexpr uint64_t FOLD_BLOCK_HIGH = FoldConstant(BLOCK_BITS - 32);
static_assert(FoldConstant(32) == (static_cast<uint64_t>(CRC32_POLYNOMIAL) << 1),
              "x^32 mod the polynomial, reflected, is the table's polynomial");
static_assert(CRC32_FOLDING_MIN >= FOLD_STRIDE, "the folding path starts with one stride of four blocks");

// Selector 0x00 multiplies the two low halves and 0x11 the two high halves, so constants must hold
// the LOW constant in its low half. The target attribute allows these instructions in this
// function alone; it may run only after the processor test.
[[gnu::target("pclmul,sse2")]] inline __m128i Fold(__m128i x, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

[[gnu::target("pclmul,sse2")]] inline __m128i LoadBlock(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

[[gnu::target("pclmul,sse2")]] uint32_t FoldedCrc(const ArchiveContext* context, uint32_t crc, const void* data,
                                                  uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The four loads below read 64 bytes unconditionally, so shorter input must leave here.
    if (count < CRC32_FOLDING_MIN)
        return Crc32UpdateByTable(context, crc, bytes, count);
    // The running value enters as the first four data bytes (its effect on a zero start).
    __m128i x0 = _mm_xor_si128(LoadBlock(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = LoadBlock(bytes + FOLD_BLOCK);
    __m128i x2 = LoadBlock(bytes + 2 * FOLD_BLOCK);
    __m128i x3 = LoadBlock(bytes + 3 * FOLD_BLOCK);
    bytes += FOLD_STRIDE;
    count -= FOLD_STRIDE;
    const __m128i stride =
        _mm_set_epi64x(static_cast<int64_t>(FOLD_STRIDE_HIGH), static_cast<int64_t>(FOLD_STRIDE_LOW));
    // Each lane skips the three blocks held by the others, hence the stride constants. With 100
    // bytes left, this loop takes 64, the single-block loop below takes 32, and the table method
    // gets the last 4.
    for (; count >= FOLD_STRIDE; count -= FOLD_STRIDE, bytes += FOLD_STRIDE) {
        x0 = Fold(x0, stride, LoadBlock(bytes));
        x1 = Fold(x1, stride, LoadBlock(bytes + FOLD_BLOCK));
        x2 = Fold(x2, stride, LoadBlock(bytes + 2 * FOLD_BLOCK));
        x3 = Fold(x3, stride, LoadBlock(bytes + 3 * FOLD_BLOCK));
    }
    const __m128i block =
        _mm_set_epi64x(static_cast<int64_t>(FOLD_BLOCK_HIGH), static_cast<int64_t>(FOLD_BLOCK_LOW));
    // x0 holds the earliest block, so the lanes merge in data order, each step moving 16 bytes on.
    x0 = Fold(x0, block, x1);
    x0 = Fold(x0, block, x2);
    x0 = Fold(x0, block, x3);
    for (; count >= FOLD_BLOCK; count -= FOLD_BLOCK, bytes += FOLD_BLOCK)
        x0 = Fold(x0, block, LoadBlock(bytes));
    uint8_t last[FOLD_BLOCK];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x0);
    // Starts from 0 because the caller's running value is already folded into these 16 bytes;
    // passing crc again would count it twice.
    crc = Crc32UpdateByTable(context, 0, last, FOLD_BLOCK);
    return Crc32UpdateByTable(context, crc, bytes, count);
}

// The same folding two blocks at a time, in 32-byte registers: four registers of two blocks side
// by side, each block folded 128 bytes on. They then fold into one another 32 bytes on, the
// last register's two blocks into one, and the rest goes as in FoldedCrc.
constexpr uint32_t WIDE_BLOCK = 2 * FOLD_BLOCK;
constexpr uint32_t WIDE_STRIDE = WIDE_BLOCK * FOLD_LANES;
constexpr uint64_t WIDE_STRIDE_LOW = FoldConstant(8 * WIDE_STRIDE + 32);
constexpr uint64_t WIDE_STRIDE_HIGH = FoldConstant(8 * WIDE_STRIDE - 32);
constexpr uint64_t WIDE_BLOCK_LOW = FoldConstant(8 * WIDE_BLOCK + 32);
constexpr uint64_t WIDE_BLOCK_HIGH = FoldConstant(8 * WIDE_BLOCK - 32);
static_assert(CRC32_WIDE_FOLDING_MIN >= WIDE_STRIDE, "the wide path starts with one stride of four registers");

[[gnu::target("vpclmulqdq,avx2,pclmul")]] inline __m256i WideFold(__m256i x, __m256i constants, __m256i next)
{
    const __m256i low = _mm256_clmulepi64_epi128(x, constants, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(x, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

[[gnu::target("vpclmulqdq,avx2,pclmul")]] inline __m256i LoadWide(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The wide multiply works on each 16-byte half separately, so both halves need the same pair of
// constants.
[[gnu::target("vpclmulqdq,avx2,pclmul")]] __m256i WideConstants(uint64_t low, uint64_t high)
{
    return _mm256_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low), static_cast<int64_t>(high),
                             static_cast<int64_t>(low));
}

[[gnu::target("vpclmulqdq,avx2,pclmul")]] uint32_t WideFoldedCrc(const ArchiveContext* context, uint32_t crc,
                                                                  const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (count < CRC32_WIDE_FOLDING_MIN)
        return FoldedCrc(context, crc, bytes, count);
    // The zero extension clears the upper 28 bytes, so the running value changes only the first
    // four data bytes.
    __m256i y0 = _mm256_xor_si256(LoadWide(bytes), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i y1 = LoadWide(bytes + WIDE_BLOCK);
    __m256i y2 = LoadWide(bytes + 2 * WIDE_BLOCK);
    __m256i y3 = LoadWide(bytes + 3 * WIDE_BLOCK);
    bytes += WIDE_STRIDE;
    count -= WIDE_STRIDE;
    const __m256i stride = WideConstants(WIDE_STRIDE_LOW, WIDE_STRIDE_HIGH);
    for (; count >= WIDE_STRIDE; count -= WIDE_STRIDE, bytes += WIDE_STRIDE) {
        y0 = WideFold(y0, stride, LoadWide(bytes));
        y1 = WideFold(y1, stride, LoadWide(bytes + WIDE_BLOCK));
        y2 = WideFold(y2, stride, LoadWide(bytes + 2 * WIDE_BLOCK));
        y3 = WideFold(y3, stride, LoadWide(bytes + 3 * WIDE_BLOCK));
    }
    const __m256i next = WideConstants(WIDE_BLOCK_LOW, WIDE_BLOCK_HIGH);
    y0 = WideFold(y0, next, y1);
    y0 = WideFold(y0, next, y2);
    y0 = WideFold(y0, next, y3);
    const __m128i block =
        _mm_set_epi64x(static_cast<int64_t>(FOLD_BLOCK_HIGH), static_cast<int64_t>(FOLD_BLOCK_LOW));
    // The low half of y0 is the earlier block, so it is folded 16 bytes on into the high half.
    __m128i x0 = Fold(_mm256_castsi256_si128(y0), block, _mm256_extracti128_si256(y0, 1));
    for (; count >= FOLD_BLOCK; count -= FOLD_BLOCK, bytes += FOLD_BLOCK)
        x0 = Fold(x0, block, LoadBlock(bytes));
    uint8_t last[FOLD_BLOCK];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x0);
    crc = Crc32UpdateByTable(context, 0, last, FOLD_BLOCK);
    return Crc32UpdateByTable(context, crc, bytes, count);
}

constexpr unsigned CPUID_FEATURES = 1;   // the leaf with the SSE2 and carry-less multiply bits

// Asked once, at start-up. Before that it reads false, and the table method serves.
const bool HAS_FOLDING = []() {
    unsigned eax, ebx, ecx, edx;
    // The registers are read only if the leaf exists, since a zero result leaves them unset.
    return __get_cpuid(CPUID_FEATURES, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 &&
           (edx & bit_SSE2) != 0;
}();

// Asked once, at start-up, as HAS_FOLDING; the runtime's test also asks whether the system
// keeps the 32-byte registers.
const bool HAS_WIDE_FOLDING = []() {
    __builtin_cpu_init();
    // HAS_FOLDING is tested too because the wide path finishes with the 16-byte folding. It must
    // stay defined above this constant, as start-up initialises them in order of definition.
    return HAS_FOLDING && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}();

}  // namespace

bool Crc32HasFolding() { return HAS_FOLDING; }
bool Crc32HasWideFolding() { return HAS_WIDE_FOLDING; }

// Falls back in two stages, to the 16-byte folding and from there to the table method, so it can
// be called on any processor.
uint32_t Crc32UpdateByWideFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    if (!Crc32HasWideFolding())
        return Crc32UpdateByFolding(context, crc, data, count);
    return WideFoldedCrc(context, crc, data, count);
}

uint32_t Crc32UpdateByFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    if (!Crc32HasFolding())
        return Crc32UpdateByTable(context, crc, data, count);
    return FoldedCrc(context, crc, data, count);
}

// Chooses by length first, then by processor. Long input without wide support drops to the next
// test, where Crc32UpdateByFolding makes its own processor check.
uint32_t Crc32Update(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    if (count >= CRC32_WIDE_FOLDING_MIN && HAS_WIDE_FOLDING)
        return WideFoldedCrc(context, crc, data, count);
    if (count >= CRC32_FOLDING_MIN)
        return Crc32UpdateByFolding(context, crc, data, count);
    return Crc32UpdateByTable(context, crc, data, count);
}

#else

// Without the x86 instructions, the same functions exist but all lead to the table method, so
// callers need no conditional code.
bool Crc32HasFolding() { return false; }
bool Crc32HasWideFolding() { return false; }

uint32_t Crc32UpdateByWideFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    return Crc32UpdateByTable(context, crc, data, count);
}

uint32_t Crc32UpdateByFolding(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    return Crc32UpdateByTable(context, crc, data, count);
}

uint32_t Crc32Update(const ArchiveContext* context, uint32_t crc, const void* data, uint32_t count)
{
    return Crc32UpdateByTable(context, crc, data, count);
}

#endif

// Adds each byte and rotates the sum left by one bit, which makes the result depend on byte order.
// A carry out of the addition is dropped, while the rotation keeps the top bit: 0x8000 plus byte 1
// is 0x8001, which rotates to 0x0003.
uint16_t Sum16Update(uint16_t sum, const void* data, uint32_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; i++) {
        sum = static_cast<uint16_t>(sum + bytes[i]);
        sum = static_cast<uint16_t>((sum << 1) | (sum >> 15));
    }
    return sum;
}

// Any kind other than CHECKSUM_SUM16 is treated as CRC-32. The 16-bit sum comes back with a zero
// upper half.
uint32_t UpdateChecksum(const ArchiveContext* context, uint32_t value, const void* data, uint32_t count,
                        int kind)
{
    if (kind == CHECKSUM_SUM16)
        return Sum16Update(static_cast<uint16_t>(value & 0xFFFF), data, count);
    return Crc32Update(context, value, data, count);
}

// The start value has to match the kind of checksum the entry is then updated with.
uint32_t InitialDataChecksum(const ArchiveContext* context)
{
    return context->archiveFormat == 1 ? 0 : CRC32_START;
}

// The old sum is stored as it stands, the CRC complemented: a stored 0xCBF43926 matches a running
// value of 0x340BC6D9. Meaningful only once all of the entry's bytes have gone into fileCrc.
bool DataChecksumHolds(const ArchiveContext* context)
{
    const uint32_t expected = context->fileHeader.dataCrc;
    return context->archiveFormat == 1 ? context->fileCrc == expected : context->fileCrc == ~expected;
}
