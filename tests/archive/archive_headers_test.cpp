/*
 * Checks how the archive reader finds an archive inside a file, walks its block headers and maps
 * file attributes, using small archives built in memory. A test usually opens its bytes with
 * OpenAndLocate, then calls ReadNextHeader and looks at the fixture's context, where the reader
 * leaves its results. After a block is returned, the tests seek to nextBlockPos before they ask
 * for the next one. A return of 0 ends a walk, and walkStop tells a true end from damage. The
 * expected positions rest on fixed sizes: 7 bytes of marker, 13 of main header, and 32 plus the
 * name for a file header.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/archive/reader_fixture.h"

namespace {

using HeaderTest = ReaderFixture;

constexpr uint32_t REQUEST = REQUEST_FILES_AND_SUBBLOCKS;

// Puts the archive behind imageSize filler bytes, so its marker stands at exactly that offset:
// WithImage(1000, volume) must be found at 1000.
Bytes WithImage(size_t imageSize, const Bytes& archive)
{
    Bytes b = FakeImage(imageSize);
    Append(b, archive);
    return b;
}

// ---- Locating the archive ----------------------------------------------------------------

struct LocateCase {
    const char* what;
    Bytes file;
    // What OpenAndLocate returns: 0 for no archive, 1 for one at the start, 3 for one behind an
    // image. A volume gives 2 in either place.
    int32_t kind;
    // 1 for the old signature, 2 for the 7-byte marker; not checked when kind is 0.
    int32_t format;
    int32_t offset;
};

TEST_F(HeaderTest, LocatesTheArchive)
{
    const Bytes plain = BuildArchive({StoredEntry("A.TXT", "alpha")});
    const Bytes volume = BuildArchive({StoredEntry("A.TXT", "alpha")}, MHD_VOLUME);
    const Bytes solid = BuildArchive({StoredEntry("A.TXT", "alpha")}, MHD_SOLID);

    // An image with false candidates: a lone 'R', a marker with the wrong type byte, "Rar" cut short.
    Bytes decoys = FakeImage(4000);
    // The seven marker bytes are right here; only the byte at index 9, the type of the block that
    // would follow, is 0x74 where a main header has 0x73. A scan that compared the marker alone
    // would stop at this decoy.
    const Bytes badType = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0, 0, 0x74};
    std::memcpy(decoys.data() + 100, "R", 1);
    std::memcpy(decoys.data() + 500, badType.data(), badType.size());
    // Six bytes agree with the marker and the seventh is 0x01 instead of 0x00, so the comparison
    // has to cover all seven.
    std::memcpy(decoys.data() + 900, "Rar!\x1A\x07\x01", 7);

    // Old-format signature, with and without the tag at offsets 28..31.
    Bytes oldTagged = FakeImage(3000);
    std::memcpy(oldTagged.data() + 28, "RSFX", 4);
    std::memcpy(oldTagged.data() + 2000, "RE~^", 4);
    // Copied after the signature was placed, so both images hold it at 2000 and differ only in the
    // tag. That makes the tag the sole reason for their different results.
    Bytes oldUntagged = oldTagged;
    std::memcpy(oldUntagged.data() + 28, "XXXX", 4);

    // The two SCAN_LAST_MARKER rows pin the scan's limit from both sides: a marker at that offset
    // is found, one byte later it is not. In the untagged row with a marker, the signature at 2000
    // must be ignored and the marker at 3000 taken. The cut rows have 6 of the 7 marker bytes, or
    // 5 of the 13 main header bytes, and count as no archive.
    const std::vector<LocateCase> cases = {
        {"marker at the start", plain, 1, 2, 0},
        {"marker at the start, volume", volume, 2, 2, 0},
        {"marker at the start, solid", solid, 1, 2, 0},
        {"behind an image", WithImage(49872, solid), 3, 2, 49872},
        {"behind an image, volume", WithImage(1000, volume), 2, 2, 1000},
        {"behind decoys", WithImage(0, [&] { Bytes b = decoys; Append(b, plain); return b; }()), 3, 2, 4000},
        {"old signature with RSFX", oldTagged, 3, 1, 2000},
        {"old signature without RSFX", oldUntagged, 0, 0, 0},
        {"old signature without RSFX, then a marker", [&] { Bytes b = oldUntagged; Append(b, plain); return b; }(), 3, 2,
         3000},
        {"last offset the scan reaches", WithImage(SCAN_LAST_MARKER, plain), 3, 2, SCAN_LAST_MARKER},
        {"one byte beyond it", WithImage(SCAN_LAST_MARKER + 1, plain), 0, 0, 0},
        {"no archive", FakeImage(70000), 0, 0, 0},
        {"empty file", {}, 0, 0, 0},
        {"shorter than a marker", {0x52, 0x61, 0x72}, 0, 0, 0},
        {"candidate running past the part read", [&] { Bytes b = FakeImage(500); Append(b, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07}); return b; }(),
         0, 0, 0},
        {"main header cut short at the start", [&] { Bytes b = MarkerBytes(); Append(b, {1, 2, 0x73, 0, 0}); return b; }(), 0, 0,
         0},
        {"main header cut short behind an image",
         [&] { Bytes b = FakeImage(100); Append(b, MarkerBytes()); Append(b, {1, 2, 0x73, 0, 0}); return b; }(), 0, 0, 0},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t kind = OpenAndLocate(c.file);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(context->archiveKind, c.kind);
        if (c.kind == 0)
            continue;
        EXPECT_EQ(context->archiveFormat, c.format);
        EXPECT_EQ(context->archiveOffset, c.offset);
        EXPECT_EQ(context->mainHeaderRead, 13);
        // The old format's main header has no checksum, so it is never found broken.
        EXPECT_EQ(context->mainHeaderBroken, 0);
        if (c.format == 2) {
            EXPECT_EQ(std::memcmp(context->marker, MARKER_BLOCK, 7), 0);
            // Opening leaves the stream at the first block, ready for the walk: 49872 + 7 + 13 =
            // 49892 for the solid archive behind its image.
            EXPECT_EQ(Position(), c.offset + 7 + 13);
        }
    }
}

// A wrong main header checksum only sets a flag; the kind is still 1, so a caller that cares must
// look at mainHeaderBroken itself.
TEST_F(HeaderTest, BrokenMainHeaderIsRecordedAndStillOpened)
{
    Bytes b = MarkerBytes();
    Append(b, MainHeaderBytes(MHD_SOLID, true));
    EXPECT_EQ(OpenAndLocate(b), 1);
    EXPECT_EQ(context->mainHeaderBroken, 1);
}

// ---- Walking the blocks ------------------------------------------------------------------

TEST_F(HeaderTest, WalksFileHeadersToTheEndOfTheFile)
{
    const std::vector<TestEntry> entries = {StoredEntry("A.TXT", "alpha"), StoredEntry("DIR/B.TXT", "bravo!"),
                                            StoredEntry("C.BIN", std::string(3000, 'c'))};
    const Bytes archive = BuildArchive(entries);
    ASSERT_EQ(OpenAndLocate(archive), 1);
    // The first block follows the marker and main header, 7 + 13. With a 37-byte header and 5
    // packed bytes for A.TXT, the second one starts at 62.
    long expectedBlock = 20;
    for (const TestEntry& e : entries) {
        SCOPED_TRACE(e.name);
        const int32_t n = ReadNextHeader(context.get(), REQUEST);
        ASSERT_EQ(n, static_cast<int32_t>(32 + e.name.size()));
        EXPECT_EQ(context->walkStop, WALK_RUNNING);
        EXPECT_EQ(context->blockPos, expectedBlock);
        EXPECT_EQ(Position(), expectedBlock + n);  // right after the name: the packed data
        EXPECT_EQ(context->fileHeader.packSize, e.packed.size());
        EXPECT_EQ(context->fileHeaderBroken, 0);
        expectedBlock = context->nextBlockPos;
        // The stream stands at the packed data here, so without this seek the next call would
        // start from file content instead of a header.
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    }
    EXPECT_STREQ(context->fileName, "C.BIN");
    EXPECT_EQ(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_EQ(context->walkStop, WALK_END_OF_FILE);
    EXPECT_STREQ(context->fileName, "C.BIN");  // the last header returned stays in place
    EXPECT_EQ(context->fileHeader.packSize, 3000u);
    EXPECT_EQ(Position(), static_cast<long>(archive.size()));
}

TEST_F(HeaderTest, SubblocksStopTheWalkOnlyWhenAskedFor)
{
    Bytes archive = BuildArchive({StoredEntry("A.TXT", "alpha")});
    const long subblockAt = static_cast<long>(archive.size());
    // A 20-byte header with 50 bytes of data, so the next block must be found 70 bytes on.
    Append(archive, BlockBytes(BLOCK_SUB, LONG_BLOCK, 20, 50));
    Append(archive, EntryBytes(StoredEntry("B.TXT", "bravo")));

    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "subblocks requested" : "files only");
        ASSERT_EQ(OpenAndLocate(archive), 1);
        ASSERT_GT(ReadNextHeader(context.get(), ask ? REQUEST : BLOCK_FILE), 0);
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
        // Kept to show that a returned subblock goes to lastBlock alone and leaves the file header
        // and name of the entry before it untouched.
        const FileHeader before = context->fileHeader;
        const int32_t n = ReadNextHeader(context.get(), ask ? REQUEST : BLOCK_FILE);
        if (ask) {
            // The count is the fixed 32 without a name, not the 20 bytes the subblock gives as its
            // header size.
            EXPECT_EQ(n, 32);
            EXPECT_EQ(context->lastBlock.headType, BLOCK_SUB);
            EXPECT_EQ(context->lastBlock.dataSize, 50u);
            EXPECT_EQ(std::memcmp(&before, &context->fileHeader, sizeof before), 0);
            EXPECT_STREQ(context->fileName, "A.TXT");
            // After a subblock the stream is back at the block's own start, unlike after a file
            // header, where it stands behind the name.
            EXPECT_EQ(Position(), subblockAt);
            EXPECT_EQ(context->nextBlockPos, subblockAt + 20 + 50);
        } else {
            EXPECT_EQ(n, 32 + 5);
            EXPECT_STREQ(context->fileName, "B.TXT");
        }
    }
}

TEST_F(HeaderTest, OtherBlocksArePassedOverByTheirSizes)
{
    Bytes archive = BuildArchive({StoredEntry("A.TXT", "alpha")});
    Append(archive, BlockBytes(0x7A, LONG_BLOCK, 40, 1234));   // long block: header and data skipped
    Append(archive, BlockBytes(0x75, 0, 25));                   // short block: header only
    Append(archive, EntryBytes(StoredEntry("B.TXT", "bravo")));
    Append(archive, BlockBytes(0x79, 0x4000, 203));             // the end block of an installer
    ASSERT_EQ(OpenAndLocate(archive), 1);
    ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
    std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    ASSERT_EQ(ReadNextHeader(context.get(), REQUEST), 32 + 5);
    EXPECT_STREQ(context->fileName, "B.TXT");
    std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    EXPECT_EQ(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_EQ(context->walkStop, WALK_END_OF_FILE);
    // Blocks that are passed over are not recorded: the 0x79 block came last, yet lastBlock still
    // describes B.TXT.
    EXPECT_EQ(context->lastBlock.headType, BLOCK_FILE);
}

TEST_F(HeaderTest, DamagedChainsEndTheWalk)
{
    struct Case {
        const char* what;
        Bytes tail;
        int32_t stop;
    };
    Bytes tiny = BlockBytes(0x7A, 0, 7);
    // Bytes 5 and 6 hold the header size, low byte first. The part common to all blocks takes 7
    // bytes, so a size of 5 would put the next block inside this one.
    tiny[5] = 5;  // header size below 7
    Bytes huge = BlockBytes(0x7A, LONG_BLOCK, 20);
    // Together with the 20 header bytes this makes 0x100000004, which does not fit in 32 bits; a
    // wrapped sum would be 4 and could send the walk backwards.
    huge[7] = 0xF0, huge[8] = huge[9] = huge[10] = 0xFF;  // data size 0xFFFFFFF0
    const Bytes cutHeader(19, 0x11);
    Bytes cutData = EntryBytes(StoredEntry("Z.TXT", "zulu"));
    cutData.resize(cutData.size() - 2);
    // In the last row the header is 32 + 12 = 44 bytes long and is cut to 36, which leaves the
    // fixed part whole and only four letters of the name.
    const std::vector<Case> cases = {
        {"header size below 7", tiny, WALK_BAD_HEAD_SIZE},
        {"block ending beyond every position", huge, WALK_NO_PROGRESS},
        {"header cut short", cutHeader, WALK_SHORT_HEADER},
        {"name cut short", [] { Bytes b = FileHeaderBytes(StoredEntry("LONGNAME.TXT", "x")); b.resize(36); return b; }(),
         WALK_SHORT_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good entry in front gives the context a header and a name, so the checks below can
        // show that a failed read does not overwrite them.
        Bytes archive = BuildArchive({StoredEntry("A.TXT", "alpha")});
        Append(archive, c.tail);
        ASSERT_EQ(OpenAndLocate(archive), 1);
        ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
        EXPECT_EQ(ReadNextHeader(context.get(), REQUEST), 0);
        EXPECT_EQ(context->walkStop, c.stop);
        EXPECT_STREQ(context->fileName, "A.TXT");
        EXPECT_EQ(context->fileHeader.packSize, 5u);  // the previous header stays in place
    }
}

TEST_F(HeaderTest, LongNamesAreCutTo259Bytes)
{
    TestEntry e = StoredEntry(std::string(300, 'N'), "data");
    const Bytes archive = BuildArchive({e});
    ASSERT_EQ(OpenAndLocate(archive), 1);
    ASSERT_EQ(ReadNextHeader(context.get(), REQUEST), 32 + 259);
    EXPECT_EQ(context->fileHeader.nameSize, 259);
    EXPECT_EQ(std::strlen(context->fileName), 259u);
    // The block starts at 20, so the stream is at 20 + 291 = 311, while the data begins at 352 and
    // the next block at 356. nextBlockPos therefore counts the full 300 name bytes, and after a
    // cut name the stream position is not the start of the data.
    EXPECT_EQ(Position(), context->nextBlockPos - 4 - 41);  // 41 name bytes before the packed data
    // The stored checksum covers all 300 bytes; the reader's covers 259, so it fails.
    EXPECT_EQ(context->fileHeaderBroken, 1);
}

TEST_F(HeaderTest, HeaderChecksumFailuresAreRecorded)
{
    TestEntry broken = StoredEntry("BAD.TXT", "x");
    broken.breakCrc = true;
    // The broken entry comes first on purpose: only then does the second read show that the flag
    // is reset. The broken header is still returned with a positive count.
    const Bytes archive = BuildArchive({broken, StoredEntry("GOOD.TXT", "y")});
    ASSERT_EQ(OpenAndLocate(archive), 1);
    ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_EQ(context->fileHeaderBroken, 1);
    std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_EQ(context->fileHeaderBroken, 0);  // cleared for every header
}

TEST_F(HeaderTest, OldFormatLeavesTheNameOutOfTheChecksum)
{
    Bytes file = FakeImage(64);
    std::memcpy(file.data() + 28, "RSFX", 4);
    // The old-format main header is read from the signature on, in the 13-byte layout.
    Bytes main = {0x52, 0x45, 0x7E, 0x5E, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The header size, in the same place as in other blocks.
    main[5] = 13;
    Append(file, main);
    TestEntry e = StoredEntry("OLD.TXT", "old");
    // In a format 2 archive this setting raises fileHeaderBroken; in format 1 the flag is expected
    // to stay 0.
    e.breakCrc = true;
    Append(file, EntryBytes(e));
    ASSERT_EQ(OpenAndLocate(file), 3);
    EXPECT_EQ(context->archiveFormat, 1);
    ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_STREQ(context->fileName, "OLD.TXT");
    EXPECT_EQ(context->fileHeaderBroken, 0);
}

// ---- Names and attributes ----------------------------------------------------------------

TEST_F(HeaderTest, SlashesBecomeBackslashes)
{
    // Both separators are mixed in one name. The reader converts it while reading the header, so
    // code after it meets only backslashes.
    ASSERT_EQ(OpenAndLocate(BuildArchive({StoredEntry("SUB/DIR\\FILE.TXT", "x")})), 1);
    ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
    EXPECT_STREQ(context->fileName, "SUB\\DIR\\FILE.TXT");
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_FALSE(IsPathSeparator(':'));
}

TEST_F(HeaderTest, AttributesFollowTheHostSystem)
{
    struct Case {
        uint8_t host;
        uint16_t flags;
        uint32_t stored;
        uint8_t expectHost;
        uint32_t expectAttr;
    };
    // MS-DOS, OS/2 and Win32 entries keep their stored attributes. Unix entries keep their host
    // but get 0x10 or 0x20 in place of the stored mode. Unknown hosts (7 and 200) become
    // HOST_MSDOS, and the flags decide: the same stored 0x1234 gives 0x10 with 0x80E0, where all
    // the 0xE0 bits are set, and 0x20 with 0x8080.
    const Case cases[] = {
        {HOST_MSDOS, 0x8000, 0x21, HOST_MSDOS, 0x21},     {HOST_OS2, 0x8000, 0x27, HOST_OS2, 0x27},
        {HOST_WIN32, 0x80E0, 0x10, HOST_WIN32, 0x10},     {HOST_UNIX, 0x80E0, 0x41ED, HOST_UNIX, 0x10},
        {HOST_UNIX, 0x8080, 0x81A4, HOST_UNIX, 0x20},     {7, 0x80E0, 0x1234, HOST_MSDOS, 0x10},
        {7, 0x8080, 0x1234, HOST_MSDOS, 0x20},            {200, 0x8000, 0x01, HOST_MSDOS, 0x20},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE("case " + std::to_string(i));
        TestEntry e = StoredEntry("X", "");
        e.hostOs = cases[i].host;
        e.flags = cases[i].flags;
        e.fileAttr = cases[i].stored;
        ASSERT_EQ(OpenAndLocate(BuildArchive({e})), 1);
        ASSERT_GT(ReadNextHeader(context.get(), REQUEST), 0);
        // Works in place on the header just read, so the stored host and attributes are gone from
        // the context afterwards.
        MapFileAttributes(context.get());
        EXPECT_EQ(context->fileHeader.hostOs, cases[i].expectHost);
        EXPECT_EQ(context->fileHeader.fileAttr, cases[i].expectAttr);
    }
}

// ---- Truncation at every offset ----------------------------------------------------------

TEST_F(HeaderTest, EveryCutOfAnArchiveEndsCleanlyAndIsToldApartFromTheEnd)
{
    Bytes archive = BuildArchive({StoredEntry("A.TXT", "alpha"), StoredEntry("B/C.TXT", std::string(70, 'b'))},
                                 MHD_SOLID);
    Append(archive, BlockBytes(BLOCK_SUB, LONG_BLOCK, 16, 9));
    Append(archive, EntryBytes(StoredEntry("D.TXT", "delta")));
    // Block boundaries: a cut exactly there is a shorter but whole archive.
    std::vector<size_t> boundaries;
    ASSERT_EQ(OpenAndLocate(archive), 1);
    // The end of the main header counts as a boundary too: an archive cut at 20 has no entries but
    // is whole.
    boundaries.push_back(static_cast<size_t>(Position()));
    // Request 0 has to stop at the subblock as well, or its end would be missing from the list and
    // the cut there judged wrongly. The boundaries are 20, 62, 171, 196 and 238.
    while (ReadNextHeader(context.get(), 0) > 0) {
        boundaries.push_back(static_cast<size_t>(context->nextBlockPos));
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    }
    // Makes sure the list is complete before it serves as the measure for the cuts.
    ASSERT_EQ(boundaries.back(), archive.size());

    for (size_t cut = 0; cut <= archive.size(); cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(archive.begin(), archive.begin() + static_cast<long>(cut));
        const int32_t kind = OpenAndLocate(part);
        if (cut < 20) {
            EXPECT_EQ(kind, 0);
            continue;
        }
        ASSERT_EQ(kind, 1);
        // Bounds the walk, so a reader that keeps returning the same block fails the test instead
        // of hanging it; the archive has only four blocks.
        int guard = 0;
        while (ReadNextHeader(context.get(), REQUEST) > 0 && guard++ < 10)
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
        ASSERT_LT(guard, 10);
        const bool whole = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        // Checked in both directions. A cut at 60 leaves the header of A.TXT readable but two data
        // bytes missing, and must not pass for the end of the file; a cut at 62 must.
        EXPECT_EQ(context->walkStop == WALK_END_OF_FILE, whole);
    }
}

}  // namespace

namespace {

// A block running past the end of a stream that refuses to seek there (a memory stream) is
// reported as a cut archive.
TEST_F(HeaderTest, ASeekThatFailsEndsTheWalk)
{
    Bytes archive = BuildArchive({StoredEntry("A.TXT", "alpha")});
    Append(archive, BlockBytes(0x7A, LONG_BLOCK, 20, 0));
    // Changes the low byte of the data size without adding data: the block starts at 62 and claims
    // to end at 62 + 20 + 255 = 337, in an archive of 82 bytes.
    archive[archive.size() - 20 + 7] = 0xFF;  // data size 255: the block runs past the end
    // The stream reads the vector's own memory, so the vector must not be resized while the stream
    // is in use. It is set up here by hand and opened with OpenArchive, because a seek past the
    // end has to fail.
    context->archiveStream = fmemopen(archive.data(), archive.size(), "rb");
    ASSERT_NE(context->archiveStream, nullptr);
    ASSERT_EQ(OpenArchive(context.get()), 1);
    ASSERT_GT(ReadNextHeader(context.get(), BLOCK_FILE), 0);
    // This seek, to 62, is still inside the buffer; the one that fails is the reader's own, when
    // it tries to pass over the block.
    std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    EXPECT_EQ(ReadNextHeader(context.get(), BLOCK_FILE), 0);
    EXPECT_EQ(context->walkStop, WALK_TRUNCATED);
}

}  // namespace
