/*
 * Checks the two running checksums against fixed values: the table-driven CRC-32 and a 16-bit
 * add-and-rotate sum. Each update takes the running value and returns the next one, so the tests
 * chain calls and compare the result with a single call. The CRC functions return the register
 * uncomplemented, and the tests apply ~ themselves to reach the standard CRC-32. A kind number
 * passed to UpdateChecksum picks between the two.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/support/archive_builder.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with its own context whose
// CRC table is filled before the body runs.
struct CrcFixture : ::testing::Test {
    std::unique_ptr<ArchiveContext> context = std::make_unique<ArchiveContext>();
    void SetUp() override { InitCrcTable(context.get()); }
};

TEST_F(CrcFixture, TableHasTheReflectedCrc32Entries)
{
    EXPECT_EQ(context->crcTable[0], 0u);
    EXPECT_EQ(context->crcTable[1], 0x77073096u);
    // Index 128 has just its top bit set, so seven steps merely shift it down to 1 and the eighth
    // leaves the polynomial itself.
    EXPECT_EQ(context->crcTable[128], 0xEDB88320u);
    EXPECT_EQ(context->crcTable[255], 0x2D02EF8Du);
}

TEST_F(CrcFixture, UpdateOverAbcGivesTheUncomplementedStandardCrc)
{
    const uint32_t crc = Crc32Update(context.get(), CRC32_START, "abc", 3);
    EXPECT_EQ(crc, 0xCADBBE3Du);
    EXPECT_EQ(~crc, 0x352441C2u);
}

TEST_F(CrcFixture, ChunkedUpdatesEqualOneUpdateForBothKinds)
{
    uint8_t data[1000];
    for (size_t i = 0; i < sizeof data; i++)
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 3));
    for (int kind : {CHECKSUM_SUM16, CHECKSUM_CRC32}) {
        const uint32_t start = kind == CHECKSUM_SUM16 ? 0 : CRC32_START;
        const uint32_t whole = UpdateChecksum(context.get(), start, data, sizeof data, kind);
        uint32_t pieces = start;
        // The step runs 1, 4, 13, 40, 24, 73 and so on; the + 1 keeps it from reaching 0, which
        // would stall the loop.
        for (size_t at = 0, step = 1; at < sizeof data; at += step, step = step * 3 % 97 + 1) {
            const uint32_t n = static_cast<uint32_t>(std::min(step, sizeof data - at));
            pieces = UpdateChecksum(context.get(), pieces, data + at, n, kind);
        }
        EXPECT_EQ(whole, pieces) << "kind " << kind;
    }
    EXPECT_EQ(~UpdateChecksum(context.get(), CRC32_START, data, sizeof data, CHECKSUM_CRC32),
              StandardCrc32(data, sizeof data));
}

TEST_F(CrcFixture, Sum16AddsAndRotates)
{
    // Each byte is added, then the sum is rotated left by one: 0x61 gives 0xC2, adding 0x62 gives
    // 0x124 and then 0x248, adding 0x63 gives 0x2AB and then 0x556.
    EXPECT_EQ(Sum16Update(0, "abc", 3), 0x0556);
    // Rotation carries the top bit round: 0x8000 + 0 rotated left is 0x0001.
    const uint8_t zero = 0;
    EXPECT_EQ(Sum16Update(0x8000, &zero, 1), 0x0001);
}

TEST_F(CrcFixture, KindSelectsTheChecksum)
{
    // Kind 1 uses only the low 16 bits of the running value and never exceeds 0xFFFF.
    const uint32_t sum = UpdateChecksum(context.get(), 0xABCD0000u, "abc", 3, CHECKSUM_SUM16);
    EXPECT_EQ(sum, 0x0556u);
    EXPECT_LE(UpdateChecksum(context.get(), 0xFFFFFFFFu, "xyz", 3, CHECKSUM_SUM16), 0xFFFFu);
    // Every other kind is the CRC.
    for (int kind : {0, 2, 3, -1})
        EXPECT_EQ(UpdateChecksum(context.get(), CRC32_START, "abc", 3, kind), 0xCADBBE3Du) << "kind " << kind;
    // A count of 0 leaves the value alone.
    for (int kind : {CHECKSUM_SUM16, CHECKSUM_CRC32})
        EXPECT_EQ(UpdateChecksum(context.get(), 0x1234u, "abc", 0, kind), 0x1234u) << "kind " << kind;
}

}  // namespace
