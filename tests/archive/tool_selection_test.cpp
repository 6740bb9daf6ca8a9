// Entries selected by NAME|GLOB for `mira-archive test` and `extract`: what is not selected is
// still decoded through the solid stream, so a selected entry whose data refers back to an
// earlier one comes out whole; an argument that matches nothing is an error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/host_files.h"
#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

// Text that does not repeat within itself, so what repeats it can only refer back to it.
std::string Prose(size_t size)
{
    std::string text;
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += "word" + std::to_string((state >> 8) % 100000) + ((state >> 4) % 9 == 0 ? ".\n" : " ");
    }
    return text;
}

// A solid archive of FIRST.TXT, then SUB/SECOND.TXT that repeats it (its data is mostly matches
// into FIRST.TXT's), then LAST.DAT.
struct SolidArchive {
    ScratchFolder folder;
    std::string path = folder / "solid.rar";
    std::string first = Prose(40000);
    std::string second = first + "and a last line\n";

    SolidArchive()
    {
        WriteFile(folder / "payload/FIRST.TXT", first);
        WriteFile(folder / "payload/SUB/SECOND.TXT", second);
        WriteFile(folder / "payload/LAST.DAT", "last");
        const ProcessResult made =
            RunProcess({TOOL, "create", "-q", "-o", path, "-C", folder / "payload", "FIRST.TXT", "SUB", "LAST.DAT"}, {},
                       folder.Root());
        EXPECT_EQ(made.exitCode, 0) << made.err;
    }
};

TEST(ToolSelection, TestChecksASelectedEntryThroughTheSolidStream)
{
    SolidArchive archive;
    const ProcessResult all = RunProcess({TOOL, "test", archive.path}, {}, archive.folder.Root());
    ASSERT_EQ(all.exitCode, 0) << all.out;
    const ProcessResult run = RunProcess({TOOL, "test", archive.path, "sub/second.txt"}, {}, archive.folder.Root());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string size = std::to_string(archive.second.size());
    EXPECT_NE(run.out.find("OK" + std::string(39 - size.size(), ' ') + size + "  SUB/SECOND.TXT\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 entry, " + size + " bytes: 1 OK, 0 failed\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("FIRST.TXT"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");

    const ProcessResult unmatched =
        RunProcess({TOOL, "test", archive.path, "*.DAT", "*.EXE"}, {}, archive.folder.Root());
    EXPECT_EQ(unmatched.exitCode, 12);
    EXPECT_NE(unmatched.out.find("OK                                      4  LAST.DAT\n"), std::string::npos)
        << unmatched.out;
    EXPECT_EQ(unmatched.err, "mira-archive: *.EXE: no entry of the archive matches it\n");
}

// A damaged entry outside the selection is decoded and passed by; its header failing its
// checksum is still damage, as the installer stops there.
TEST(ToolSelection, TestKeepsTheVerdictOnHeadersOutsideTheSelection)
{
    ScratchFolder folder;
    TestEntry badData = StoredEntry("BAD.TXT", "bad data");
    badData.dataCrc ^= 1;
    TestEntry badHeader = StoredEntry("HEADER.TXT", "header");
    badHeader.breakCrc = true;
    const struct {
        const char* what;
        Bytes archive;
        int status;
    } cases[] = {
        {"data checksum outside", BuildArchive({badData, StoredEntry("GOOD.TXT", "good")}), 0},
        {"header checksum outside", BuildArchive({badHeader, StoredEntry("GOOD.TXT", "good")}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "in.rar", std::string(c.archive.begin(), c.archive.end()));
        const ProcessResult run = RunProcess({TOOL, "test", folder / "in.rar", "GOOD.TXT"}, {}, folder.Root());
        EXPECT_EQ(run.exitCode, c.status) << run.out;
        EXPECT_NE(run.out.find("1 entry, 4 bytes: 1 OK, 0 failed"), std::string::npos) << run.out;
    }
}

TEST(ToolSelection, ExtractWritesOnlyTheSelectionWholeAndDated)
{
    SolidArchive archive;
    const std::string out = archive.folder / "out";
    const ProcessResult run = RunProcess({TOOL, "extract", archive.path, out, "SUB"},
                                         {{"OS2PREFIX", archive.folder / "prefix"}}, archive.folder.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::map<std::string, std::string> expected = {{"SUB/SECOND.TXT", archive.second}};
    EXPECT_EQ(FilesUnder(out), expected);
    // The name as the host writes it, and the summary of what was extracted.
    const std::string summary = "Extracted 1 file, " + std::to_string(archive.second.size()) + " bytes in ";
    EXPECT_EQ(run.out.rfind("SUB/SECOND.TXT\n" + summary, 0), 0u) << run.out;
    // The archive's date, to the two seconds DOS dates keep.
    struct stat written = {}, source = {};
    ASSERT_EQ(stat((out + "/SUB/SECOND.TXT").c_str(), &written), 0);
    ASSERT_EQ(stat((archive.folder / "payload/SUB/SECOND.TXT").c_str(), &source), 0);
    EXPECT_LE(std::abs(static_cast<long>(written.st_mtime - source.st_mtime)), 2L);

    const ProcessResult unmatched = RunProcess({TOOL, "extract", archive.path, out, "LAST.DAT", "NONE.TXT"},
                                               {{"OS2PREFIX", archive.folder / "prefix"}}, archive.folder.Root());
    EXPECT_EQ(unmatched.exitCode, 12);
    EXPECT_NE(unmatched.err.find("NONE.TXT: no entry of the archive matches it"), std::string::npos) << unmatched.err;
    EXPECT_EQ(unmatched.out, "LAST.DAT\n");   // no summary after a failure
    EXPECT_EQ(ReadFile(out + "/LAST.DAT"), "last");
}

// -q: nothing on standard output, the same files written; without it a name a line, then the
// summary: files, bytes and time.
TEST(ToolSelection, ExtractQuietPrintsNothingAndTheSummaryCountsAll)
{
    SolidArchive archive;
    const std::map<std::string, std::string> expected = {
        {"FIRST.TXT", archive.first}, {"SUB/SECOND.TXT", archive.second}, {"LAST.DAT", "last"}};
    const ProcessResult quiet = RunProcess({TOOL, "extract", "-q", archive.path, archive.folder / "quiet"},
                                           {{"OS2PREFIX", archive.folder / "prefix"}}, archive.folder.Root());
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(FilesUnder(archive.folder / "quiet"), expected);

    const ProcessResult loud = RunProcess({TOOL, "extract", archive.path, archive.folder / "loud"},
                                          {{"OS2PREFIX", archive.folder / "prefix"}}, archive.folder.Root());
    EXPECT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_EQ(FilesUnder(archive.folder / "loud"), expected);
    const std::string names = "FIRST.TXT\nSUB/SECOND.TXT\nLAST.DAT\n";
    ASSERT_EQ(loud.out.rfind(names, 0), 0u) << loud.out;
    const std::string summary = loud.out.substr(names.size());
    double seconds = -1;
    char unit[4] = {};
    const size_t bytes = archive.first.size() + archive.second.size() + 4;
    const std::string format = "Extracted 3 files, " + std::to_string(bytes) + " bytes in %lf %1s";
    EXPECT_EQ(std::sscanf(summary.c_str(), format.c_str(), &seconds, unit), 2) << summary;
    EXPECT_GE(seconds, 0);
    EXPECT_STREQ(unit, "s");
    EXPECT_EQ(summary.back(), '\n');
    EXPECT_EQ(summary.find('\n'), summary.size() - 1) << summary;
}

}  // namespace
