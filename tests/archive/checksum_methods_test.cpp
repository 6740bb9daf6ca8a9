// The methods of the data checksum: folding with carry-less multiplication, in 16-byte and in
// 32-byte registers, against the table method, and the table method against the bit-by-bit
// definition, over every length of a few strides, every alignment and running values that
// exercise all bits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/support/archive_builder.h"

namespace {

// The reflected CRC-32 register after `count` bytes from `crc`, one bit at a time.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* data, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ CRC32_POLYNOMIAL : crc >> 1;
    }
    return crc;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 23);
    }
    return bytes;
}

struct ChecksumMethods : ::testing::Test {
    std::unique_ptr<ArchiveContext> context = std::make_unique<ArchiveContext>();
    void SetUp() override { InitCrcTable(context.get()); }
};

constexpr uint32_t RUNNING_VALUES[] = {CRC32_START, 0, 0x80000001u, 0x12345678u};
// Past the last length here, every fold and tail size has been met at every alignment.
constexpr uint32_t LONGEST_CASE = 4 * CRC32_FOLDING_MIN + 40;
constexpr uint32_t ALIGNMENTS = 16;

TEST_F(ChecksumMethods, TableMethodIsTheBitwiseDefinition)
{
    const std::vector<uint8_t> data = Pattern(LONGEST_CASE + ALIGNMENTS, 7);
    for (uint32_t start : RUNNING_VALUES) {
        for (uint32_t at = 0; at < ALIGNMENTS; at++) {
            for (uint32_t count = 0; count <= LONGEST_CASE; count++) {
                ASSERT_EQ(Crc32UpdateByTable(context.get(), start, data.data() + at, count),
                          BitwiseCrc(start, data.data() + at, count))
                    << "start " << start << " at " << at << " count " << count;
            }
        }
    }
    EXPECT_EQ(~Crc32UpdateByTable(context.get(), CRC32_START, "123456789", 9), 0xCBF43926u);
}

TEST_F(ChecksumMethods, FoldingEqualsTheTableMethod)
{
    if (!Crc32HasFolding())
        GTEST_SKIP() << "this processor has no carry-less multiplication";
    const std::vector<uint8_t> data = Pattern(LONGEST_CASE + ALIGNMENTS, 11);
    const std::vector<uint8_t> ones(LONGEST_CASE + ALIGNMENTS, 0xFF);
    for (const std::vector<uint8_t>* bytes : {&data, &ones}) {
        for (uint32_t start : RUNNING_VALUES) {
            for (uint32_t at = 0; at < ALIGNMENTS; at++) {
                for (uint32_t count = 0; count <= LONGEST_CASE; count++) {
                    const uint8_t* p = bytes->data() + at;
                    const uint32_t expected = Crc32UpdateByTable(context.get(), start, p, count);
                    ASSERT_EQ(Crc32UpdateByFolding(context.get(), start, p, count), expected)
                        << "start " << start << " at " << at << " count " << count;
                    ASSERT_EQ(Crc32Update(context.get(), start, p, count), expected)
                        << "start " << start << " at " << at << " count " << count;
                }
            }
        }
    }
}

TEST_F(ChecksumMethods, WideFoldingEqualsTheTableMethod)
{
    if (!Crc32HasWideFolding())
        GTEST_SKIP() << "this processor has no carry-less multiplication of 32-byte registers";
    // Every stride count and tail of the wide path, at every alignment of a 32-byte load.
    constexpr uint32_t longest = 3 * CRC32_WIDE_FOLDING_MIN + 72;
    constexpr uint32_t alignments = 32;
    const std::vector<uint8_t> data = Pattern(longest + alignments, 13);
    const std::vector<uint8_t> ones(longest + alignments, 0xFF);
    for (const std::vector<uint8_t>* bytes : {&data, &ones}) {
        for (uint32_t start : RUNNING_VALUES) {
            for (uint32_t at = 0; at < alignments; at++) {
                for (uint32_t count = 0; count <= longest; count++) {
                    const uint8_t* p = bytes->data() + at;
                    const uint32_t expected = Crc32UpdateByTable(context.get(), start, p, count);
                    ASSERT_EQ(Crc32UpdateByWideFolding(context.get(), start, p, count), expected)
                        << "start " << start << " at " << at << " count " << count;
                    ASSERT_EQ(Crc32Update(context.get(), start, p, count), expected)
                        << "start " << start << " at " << at << " count " << count;
                }
            }
        }
    }
}

TEST_F(ChecksumMethods, FoldingOverAWholeWindowEqualsTheDefinition)
{
    // A full window and an odd span: the spans a flush hands over.
    const std::vector<uint8_t> data = Pattern(WINDOW_SIZE, 3);
    for (uint32_t count : {WINDOW_SIZE, WINDOW_SIZE - FLUSH_MARGIN - 3}) {
        const uint32_t expected = StandardCrc32(data.data(), count);
        EXPECT_EQ(~Crc32UpdateByFolding(context.get(), CRC32_START, data.data(), count), expected) << count;
        EXPECT_EQ(~Crc32UpdateByWideFolding(context.get(), CRC32_START, data.data(), count), expected) << count;
        EXPECT_EQ(~Crc32Update(context.get(), CRC32_START, data.data(), count), expected) << count;
    }
}

}  // namespace
