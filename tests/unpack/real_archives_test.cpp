// Archives made by the format's own archiver: every entry decodes to its recorded size and CRC-32.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/support/real_archives.h"
#include "tests/support/decode_entries.h"

namespace {

// Expected figures for one fixture, fixed here so that they do not depend on what the archive's
// own headers say.
struct RealArchive {
    const char* file;
    size_t entries;       // files, directories not counted
    uint64_t unpacked;    // all files together
};

// Each call builds its own context, window and CRC table, so no decoder state passes from one
// archive to the next.
WalkResult DecodeFixture(const char* file)
{
    auto context = std::make_unique<ArchiveContext>();
    std::vector<uint8_t> window(WINDOW_SIZE, 0);
    InitCrcTable(context.get());
    const std::string path = std::string(MIRA_FIXTURES) + "/" + file;
    context->archiveStream = std::fopen(path.c_str(), "rb");
    if (context->archiveStream == nullptr) {
        // ADD_FAILURE, because the fatal assertions return void and cannot be used in a function
        // that returns a value; the caller goes on with an empty result.
        ADD_FAILURE() << path << " cannot be opened";
        return {};
    }
    WalkResult result = DecodeEveryEntry(context.get(), window.data());
    std::fclose(context->archiveStream);
    return result;
}

TEST(RealArchives, EveryEntryDecodesWithItsSizeAndChecksum)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    const RealArchive archives[] = {
        {"DARKX.RAR", 66, 692755}, {"DARKXSRC.RAR", 24, 182262}, {"SOLID.RAR", 2, 29640},
        {"BIGLZ.RAR", 1, 167936},  {"AUTOREJ.RAR", 1, 2300},
    };
    for (const RealArchive& a : archives) {
        SCOPED_TRACE(a.file);
        const WalkResult result = DecodeFixture(a.file);
        EXPECT_NE(result.archiveKind, 0);
        EXPECT_EQ(result.walkStop, WALK_END_OF_FILE);
        // Fatal: a wrong count ends the whole test, so the archives after this one are not tried.
        ASSERT_EQ(result.entries.size(), a.entries);
        uint64_t total = 0;
        for (const WalkedEntry& e : result.entries) {
            EXPECT_TRUE(e.sound) << e.name;
            EXPECT_EQ(e.written, e.unpSize) << e.name;
            total += e.written;
        }
        // Catches sizes that agree with each other but not with the fixture: the two entries of
        // SOLID.RAR must add up to 29640.
        EXPECT_EQ(total, a.unpacked);
    }
}

TEST(RealArchives, MultimediaEntryIsReportedNotDecodedAsSound)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    const WalkResult result = DecodeFixture("AUDIO.RAR");
    EXPECT_EQ(result.walkStop, WALK_END_OF_FILE);
    // Must be fatal, since entries[0] is read next.
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_FALSE(result.entries[0].sound);
    EXPECT_TRUE(result.entries[0].multimedia);
}

}  // namespace
