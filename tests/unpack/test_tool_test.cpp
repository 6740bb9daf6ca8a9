// mira-archive test: its report and exit status on real, built and damaged archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/real_archives.h"
#include "tests/support/run_command.h"

namespace {

// Error output is joined to standard output, so a text in `expected` may come from either stream.
// The path goes between single quotes as it is and so must hold no single quote of its own.
CommandRun RunTest(const std::string& path)
{
    return RunCommand(std::string(MIRA_ARCHIVE_TOOL) + " test '" + path + "' 2>&1");
}

// One archive with the exit status and report it must give. The archive is held as bytes, which
// ExpectRuns writes to a file just before the run.
struct ToolCase {
    const char* name;
    Bytes archive;
    int status;
    std::vector<std::string> expected;   // lines or parts of lines the report must hold
};

// Checks are EXPECT, not ASSERT, so a case that fails does not keep the later ones from running.
// The trace names the case in each failure.
void ExpectRuns(const std::vector<ToolCase>& cases)
{
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = RunTest(WriteTempFile(c.archive));
        EXPECT_EQ(run.status, c.status) << run.output;
        // Each text is searched for from the start of the report, so their order is not checked,
        // and a short one such as "OK" may also be found in the summary line.
        for (const std::string& text : c.expected)
            EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\n" << run.output;
    }
}

TEST(TestTool, RealArchives)
{
    // This has to stand before the first ReadFixture, since the cases below are built from those
    // files.
    SKIP_WITHOUT_REAL_ARCHIVES();
    // The archive follows the image's bytes, so the tool must find where it starts instead of
    // reading it from offset 0.
    Bytes installer = FakeImage(49872);
    Append(installer, ReadFixture("DARKX.RAR"));
    ExpectRuns({
        {"DARKX behind an executable image", installer, 0, {"66 entries, 692755 bytes: 66 OK, 0 failed"}},
        {"DARKXSRC", ReadFixture("DARKXSRC.RAR"), 0, {"24 entries, 182262 bytes: 24 OK, 0 failed"}},
        {"SOLID", ReadFixture("SOLID.RAR"), 0, {"OK", "SOLID2.TXT", "2 entries, 29640 bytes: 2 OK"}},
        {"BIGLZ", ReadFixture("BIGLZ.RAR"), 0, {"1 entry, 167936 bytes: 1 OK"}},
        {"AUTOREJ", ReadFixture("AUTOREJ.RAR"), 0, {"1 entry, 2300 bytes: 1 OK"}},
        {"AUDIO", ReadFixture("AUDIO.RAR"), 3, {"unsupported multimedia data", "PCM_LR.WAV", "0 OK, 1 failed"}},
    });
}

TEST(TestTool, BuiltAndDamagedArchives)
{
    const TestEntry first = StoredEntry("FIRST.TXT", "the first file\n");
    const TestEntry second = StoredEntry("SUB/SECOND.TXT", "and the second one\n");

    TestEntry wrongCrc = StoredEntry("WRONG.TXT", "bytes that do not match");
    // One flipped bit in the recorded checksum leaves the data intact. The entry still counts in
    // the total: 15 + 23 + 19 = 57 bytes, with 2 OK and 1 failed.
    wrongCrc.dataCrc ^= 1;
    TestEntry brokenHeader = StoredEntry("BROKEN.TXT", "content");
    brokenHeader.breakCrc = true;
    TestEntry newer = StoredEntry("NEWER.TXT", "content");
    // An entry the tool cannot unpack for its version gives status 1, apart from the 3 for damage.
    newer.unpVer = 29;
    // A directory entry that carries data: passed over by its block's end, hiding nothing.
    TestEntry directory = StoredEntry("DIR", "looks like data");
    // Its data is 15 bytes long, as is that of FIRST.TXT, so the entry count tells the two apart:
    // the case expects 1 entry and 15 bytes, where counting both would give 2 and 30.
    directory.flags |= 0x00E0;
    directory.fileAttr = 0x10;
    // A packed entry of a huge size with a few bytes of data ends, failing its checksum.
    TestEntry huge = StoredEntry("HUGE.BIN", "not really packed data at all");
    huge.method = 0x35;
    // This is 2^31, one more than a signed 32-bit number holds. FIRST.TXT behind it must still be
    // reached and pass, hence 1 OK and 1 failed.
    huge.unpSize = 0x80000000;

    // The second entry lies behind the extra block, so the expected 2 entries and 15 + 19 = 34
    // bytes show that the walk went on past it.
    Bytes withSubblock = BuildArchive({first});
    Append(withSubblock, BlockBytes(0x77, 0x8000, 16, 40));
    Append(withSubblock, EntryBytes(second));

    // The cut takes 5 of the last entry's 19 data bytes and leaves its header whole, so the entry
    // is listed and fails its checksum, and the chain's end is reported as well.
    Bytes truncated = BuildArchive({first, second});
    truncated.resize(truncated.size() - 5);

    ExpectRuns({
        {"stored entries", BuildArchive({first, second}), 0,
         {"OK", "FIRST.TXT", "SUB/SECOND.TXT", "2 entries, 34 bytes: 2 OK, 0 failed"}},
        {"a subblock is passed over", withSubblock, 0, {"2 entries, 34 bytes: 2 OK, 0 failed"}},
        {"a directory with data is passed over", BuildArchive({directory, first}), 0,
         {"1 entry, 15 bytes: 1 OK, 0 failed"}},
        {"checksum mismatch", BuildArchive({first, wrongCrc, second}), 3,
         {"checksum mismatch", "WRONG.TXT", "3 entries, 57 bytes: 2 OK, 1 failed"}},
        {"header damaged", BuildArchive({brokenHeader, first}), 3, {"header damaged", "1 OK, 1 failed"}},
        {"unknown unpack version", BuildArchive({newer}), 1, {"unsupported unpack version 29", "NEWER.TXT"}},
        {"huge unpacked size", BuildArchive({huge, first}), 3, {"checksum mismatch", "HUGE.BIN", "1 OK, 1 failed"}},
        {"a cut-off archive is damaged", truncated, 3,
         {"checksum mismatch", "1 OK, 1 failed", "DAMAGED: the block chain ends at offset", "last block runs past the end of the file"}},
    });
}

// What the installer refuses fails the test too, with the installer's code (a refused main
// header is no archive to it), and what it accepts passes.
TEST(TestTool, GivesTheInstallersVerdictOnHeaders)
{
    const TestEntry first = StoredEntry("FIRST.TXT", "the first file\n");
    // The damaged directory header counts as a failed entry but adds no bytes: 2 entries, yet only
    // the 15 bytes of FIRST.TXT.
    const TestEntry directory = BrokenDirectoryEntry("DIR");
    const Bytes oldFormat = BuildOldFormatInstaller(
        {OldFormatStoredEntry("OLD.TXT", "old-format data"), OldFormatStoredEntry("SUB/TWO.TXT", "and more")}, 3000);
    TestEntry oldWrongSum = OldFormatStoredEntry("BAD.TXT", "summed wrong");
    oldWrongSum.dataCrc ^= 0x0100;

    // A refused main header gives status 2 even though the entry behind it is still tested and
    // found OK. Damage further on gives 3.
    ExpectRuns({
        {"main header checksum fails", ArchiveWithBrokenMainHeader(first), 2,
         {"header damaged", "(main header)", "1 entry, 15 bytes: 1 OK, 0 failed",
          "DAMAGED: the main header is refused (its checksum fails)"}},
        {"main header shorter than read", ArchiveWithShortMainHeader(first), 2,
         {"(main header)", "DAMAGED: the main header is refused (its size is below the 13 bytes read)"}},
        {"directory header checksum fails", BuildArchive({directory, first}), 3,
         {"header damaged", "DIR\n", "2 entries, 15 bytes: 1 OK, 1 failed"}},
        {"old format, whole", oldFormat, 0, {"OK", "SUB/TWO.TXT", "2 entries, 23 bytes: 2 OK, 0 failed"}},
        {"old format, a sum that fails", BuildOldFormatInstaller({oldWrongSum}), 3,
         {"checksum mismatch", "BAD.TXT", "0 OK, 1 failed"}},
    });
}

TEST(TestTool, NoArchiveAndNoFile)
{
    ExpectRuns({{"no archive", Bytes(5000, 'x'), 2, {"no archive found"}}});
    // ExpectRuns writes its archive to a file first, so a path without a file has to go to RunTest
    // directly. It gets 66, not the 2 of a readable file that holds no archive.
    const CommandRun run = RunTest("/nonexistent/archive.rar");
    EXPECT_EQ(run.status, 66) << run.output;
}

}  // namespace
