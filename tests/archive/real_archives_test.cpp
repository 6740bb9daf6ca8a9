/*
 * Walks the headers of real archives with the reader and compares the counts and flags with a
 * table of known values. Each archive is opened twice, once at the start of the file and once
 * behind a fake executable image, and must give the same result apart from its offset and kind.
 * The fixture gives each opening a fresh context.
 */
#include <string>

#include "tests/archive/reader_fixture.h"
#include "tests/support/real_archives.h"
#include "tests/support/run_command.h"

namespace {

struct RealArchive {
    const char* name;
    int files;
    int directories;
    uint16_t mainFlags;
};

const RealArchive REAL_ARCHIVES[] = {
    {"DARKX.RAR", 66, 2, MHD_SOLID}, {"DARKXSRC.RAR", 24, 0, MHD_SOLID}, {"SOLID.RAR", 2, 0, MHD_SOLID},
    {"BIGLZ.RAR", 1, 0, 0},          {"AUDIO.RAR", 1, 0, 0},             {"AUTOREJ.RAR", 1, 0, 0},
};

using RealArchiveTest = ReaderFixture;

TEST_F(RealArchiveTest, EveryHeaderChecksumHoldsAtTheStartAndBehindAnImage)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    for (const RealArchive& r : REAL_ARCHIVES) {
        const Bytes archive = ReadFixture(r.name);
        ASSERT_FALSE(archive.empty()) << r.name;
        for (const size_t image : {size_t{0}, size_t{49872}}) {
            SCOPED_TRACE(std::string(r.name) + (image ? " behind an image" : ""));
            Bytes file = FakeImage(image);
            Append(file, archive);
            // The result is the kind of place: 1 for an archive at offset 0, 3 for one behind an
            // image. Zero or less would not be a success here.
            ASSERT_EQ(OpenAndLocate(file), image ? 3 : 1);
            EXPECT_EQ(context->archiveOffset, static_cast<int32_t>(image));
            EXPECT_EQ(context->mainHeaderBroken, 0);
            EXPECT_EQ(context->mainHeader.flags, r.mainFlags);
            int files = 0, directories = 0;
            while (ReadNextHeader(context.get(), REQUEST_FILES_AND_SUBBLOCKS) > 0) {
                EXPECT_EQ(context->fileHeaderBroken, 0) << context->fileName;
                EXPECT_EQ(context->fileHeader.unpVer, 20);
                // The attributes are mapped before the directory bit is tested, as that bit is
                // read from the mapped value.
                MapFileAttributes(context.get());
                (context->fileHeader.fileAttr & ATTR_DIRECTORY ? directories : files)++;
                // The entry's data is not read, so the stream has to be moved to the next header
                // by hand before the loop reads again.
                std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
            }
            // The loop ends on any result that is not positive; this makes sure that it ended at
            // the end of the file and not at an earlier stop.
            EXPECT_EQ(context->walkStop, WALK_END_OF_FILE);
            EXPECT_EQ(files, r.files);
            EXPECT_EQ(directories, r.directories);
        }
    }
}

}  // namespace
