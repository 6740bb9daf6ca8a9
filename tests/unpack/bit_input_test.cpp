#include <cstring>
#include <string>

#include "tests/archive/reader_fixture.h"
#include "unpack/bit_input.h"

namespace {

struct BitInputTest : ReaderFixture {
    // Makes `bytes` the entry's packed data: the packed stream is positioned at its start.
    void Entry(const Bytes& bytes, int64_t packedLeft)
    {
        Open(bytes);
        context->packedStream = context->archiveStream;
        context->packedLeft = packedLeft;
        context->inputPos = context->bitPos = 0;
    }
    void SetBytes(std::initializer_list<uint8_t> bytes, uint32_t at = 0)
    {
        std::memcpy(context->inputBuffer + at, bytes.begin(), bytes.size());
    }
};

Bytes Pattern(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(i * 13 + (i >> 7));
    return b;
}

TEST_F(BitInputTest, PeekTakesBitsMostSignificantFirst)
{
    SetBytes({0xA5, 0x3C, 0x81});
    EXPECT_EQ(PeekBits(context.get()), 0xA53Cu);
    EXPECT_EQ(context->peekedBits, 0xA53Cu);
    context->bitPos = 4;
    EXPECT_EQ(PeekBits(context.get()), 0x53C8u);
    context->bitPos = 7;  // lowest bit of b0, all of b1, top 7 bits of b2
    EXPECT_EQ(PeekBits(context.get()), ((0xA5u & 1) << 15) | (0x3Cu << 7) | (0x81u >> 1));
}

TEST_F(BitInputTest, SkipAndReadAdvanceThePosition)
{
    struct Case {
        uint32_t bitPos, n, posStep, bitAfter;
    };
    for (const Case& c : {Case{5, 16, 2, 5}, Case{5, 3, 1, 0}, Case{0, 0, 0, 0}, Case{7, 1, 1, 0}, Case{2, 13, 1, 7}}) {
        context->inputPos = 10;
        context->bitPos = c.bitPos;
        SkipBits(context.get(), c.n);
        EXPECT_EQ(context->inputPos, 10 + c.posStep) << "bitPos " << c.bitPos << " n " << c.n;
        EXPECT_EQ(context->bitPos, c.bitAfter) << "bitPos " << c.bitPos << " n " << c.n;
    }
    SetBytes({0xA5, 0x3C, 0x81});
    context->inputPos = context->bitPos = 0;
    EXPECT_EQ(ReadBits(context.get(), 16), 0xA53Cu);
    context->inputPos = context->bitPos = 0;
    EXPECT_EQ(ReadBits(context.get(), 1), 1u);
    EXPECT_EQ(ReadBits(context.get(), 3), 0x2u);  // bits 010
    EXPECT_EQ(context->bitPos, 4u);
}

TEST_F(BitInputTest, SmallEntryIsReadWholeByTheFirstFill)
{
    const Bytes packed = Pattern(5000);
    Bytes file = packed;
    Append(file, Bytes(100, 0xEE));  // the next block: never read
    Entry(file, 5000);
    FillInput(context.get(), 1);
    EXPECT_EQ(context->inputEnd, 5000u);
    EXPECT_EQ(context->validEnd, 5000u);
    EXPECT_EQ(context->packedLeft, 0);
    EXPECT_NE(context->inputExhausted, 0u);
    EXPECT_EQ(std::memcmp(context->inputBuffer, packed.data(), 5000), 0);
    EXPECT_EQ(context->inputBuffer[5000], 0);  // bytes beyond are not from the next block
}

TEST_F(BitInputTest, RefillCarriesTheLast32BytesAndKeepsTheBitPosition)
{
    const Bytes packed = Pattern(20000);
    Entry(packed, 20000);
    FillInput(context.get(), 1);
    EXPECT_EQ(context->inputEnd, INPUT_BUFFER_SIZE);
    EXPECT_EQ(context->inputExhausted, 0u);
    context->inputPos = 8165;
    context->bitPos = 3;
    const uint32_t before = PeekBits(context.get());
    FillInput(context.get(), 0);
    EXPECT_EQ(context->inputPos, 5u);
    EXPECT_EQ(context->bitPos, 3u);
    EXPECT_EQ(PeekBits(context.get()), before);
    EXPECT_EQ(context->inputEnd, INPUT_BUFFER_SIZE);
    EXPECT_EQ(std::memcmp(context->inputBuffer + 32, packed.data() + 8192, 8160), 0);
    EXPECT_EQ(context->packedLeft, 20000 - 8192 - 8160);
}

TEST_F(BitInputTest, RefillThatReadsNothingKeepsTheCarriedBytesValid)
{
    // Exactly one full buffer: the refill finds nothing more.
    Entry(Pattern(INPUT_BUFFER_SIZE), INPUT_BUFFER_SIZE);
    FillInput(context.get(), 1);
    EXPECT_EQ(context->inputExhausted, 0u);
    context->inputPos = 8170;
    FillInput(context.get(), 0);
    EXPECT_EQ(ReadPacked(context.get(), context->inputBuffer, 10), 0);
    EXPECT_EQ(context->inputEnd, 8170u & 31);  // as the fill rule sets it
    EXPECT_EQ(context->validEnd, 32u);         // yet all 32 carried bytes are still valid data
    EXPECT_NE(context->inputExhausted, 0u);
    EXPECT_FALSE(InputOverrun(context.get()));
    context->inputPos = 32;
    EXPECT_FALSE(InputOverrun(context.get()));  // exactly at the end: every bit used, none beyond
    context->bitPos = 1;
    EXPECT_TRUE(InputOverrun(context.get()));
}

TEST_F(BitInputTest, ReadPackedStopsAtThePackedSizeAndAtTheEndOfTheFile)
{
    uint8_t buffer[64];
    // packedLeft limits the read although the file holds more.
    Entry(Pattern(100), 10);
    EXPECT_EQ(ReadPacked(context.get(), buffer, 64), 10);
    EXPECT_EQ(ReadPacked(context.get(), buffer, 64), 0);
    // A file shorter than the packed size promises: what is there, then nothing, no waiting.
    Entry(Pattern(7), 1000);
    EXPECT_EQ(ReadPacked(context.get(), buffer, 64), 7);
    EXPECT_EQ(ReadPacked(context.get(), buffer, 64), 0);
    EXPECT_EQ(context->packedLeft, 993);
    // A negative count never becomes a huge read.
    Entry(Pattern(100), 100);
    EXPECT_EQ(ReadPacked(context.get(), buffer, -5), 0);
    EXPECT_EQ(context->packedLeft, 100);
    // A packed size far beyond the file (an unsigned 32-bit size) reads what there is.
    Entry(Pattern(30), 0xFFFFFFF0LL);
    FillInput(context.get(), 1);
    EXPECT_EQ(context->inputEnd, 30u);
    EXPECT_NE(context->inputExhausted, 0u);
}

}  // namespace
