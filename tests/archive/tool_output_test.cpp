// Every mira-archive command ends with a nonzero status when its standard output cannot be
// written, and says why; a command that failed on its own keeps its own status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;
constexpr int OUTPUT_ERROR = 74;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(ToolOutput, AWriteErrorOnStandardOutputEndsEveryCommandWithItsStatus)
{
    const std::string archive = WriteTempFile(BuildArchive({StoredEntry("A.TXT", "alpha"), StoredEntry("B.TXT", "b")}));
    const std::filesystem::path source(archive);
    const std::string written = WriteTempFile({0}, ".out.rar");   // replaced by create, removed at exit
    const ScratchFolder scratch;
    const std::string folder = scratch.Root();
    TestEntry broken = StoredEntry("BROKEN.TXT", "data");
    broken.breakCrc = true;

    const struct {
        const char* what;
        std::string arguments;
        std::string redirect;
        int status;
        const char* reason;
    } cases[] = {
        {"list", "list " + Quoted(archive), ">/dev/full", OUTPUT_ERROR, "No space left on device"},
        {"list, output closed", "list " + Quoted(archive), ">&-", OUTPUT_ERROR, "Bad file descriptor"},
        {"test", "test " + Quoted(archive), ">/dev/full", OUTPUT_ERROR, "No space left on device"},
        {"create", "create -o " + Quoted(written) + " -C " + Quoted(source.parent_path()) + " " +
                       Quoted(source.filename()),
         ">/dev/full", OUTPUT_ERROR, "No space left on device"},
        // Each name is flushed as it is shown and fails; the summary's flush at the end gives the reason.
        {"extract", "extract " + Quoted(archive) + " " + Quoted(folder + "/out"), ">/dev/full", OUTPUT_ERROR,
         "No space left on device"},
        {"help", "--help", ">/dev/full", OUTPUT_ERROR, "No space left on device"},
        {"a damaged archive keeps its status", "list " + Quoted(WriteTempFile(BuildArchive({broken}))), ">/dev/full",
         3, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Standard error goes to the pipe, standard output to the redirection.
        const CommandRun run =
            RunCommand("env -u OS2PREFIX " + TOOL + " " + c.arguments + " 2>&1 " + c.redirect);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(std::string("standard output cannot be written: ") + c.reason), std::string::npos)
            << run.output;
    }
    // The extraction itself went through.
    EXPECT_EQ(ReadFileBytes(folder + "/out/B.TXT"), Bytes{'b'});
}

// Every count the tools print takes the word that agrees with it: one of each, and two.
TEST(ToolOutput, CountsAgreeWithTheirNumber)
{
    const ScratchFolder scratch;
    const std::string folder = scratch.Root();
    WriteFile(folder + "/one/SUB/A.TXT", "a");
    WriteFile(folder + "/two/A.TXT", "a");
    WriteFile(folder + "/two/B.TXT", "bb");
    Bytes withBlock = BuildArchive({StoredEntry("A.TXT", "a")});
    Append(withBlock, BlockBytes(0x79, 0x4000, 7));
    const std::string single = folder + "/single.rar";
    const struct {
        const char* what;
        std::string arguments;
        const char* said;
    } cases[] = {
        {"create, one of each", "create -o " + Quoted(single) + " -C " + Quoted(folder + "/one") + " .",
         ": 1 file, 1 directory, 1 byte in, "},
        {"create, two", "create -o " + Quoted(folder + "/two.rar") + " -C " + Quoted(folder + "/two") + " .",
         ": 2 files, 0 directories, 3 bytes in, "},
        {"list, one of each", "list " + Quoted(single), " 1 file, 1 directory\n"},
        {"list, two", "list " + Quoted(folder + "/two.rar"), " 2 files, 0 directories\n"},
        {"list -v, one other block", "list -v " + Quoted(WriteTempFile(withBlock)), " 1 file, 0 directories, 1 other block\n"},
        {"test, one", "test " + Quoted(single), "\n1 entry, 1 byte: 1 OK, 0 failed\n"},
        {"test, two", "test " + Quoted(folder + "/two.rar"), "\n2 entries, 3 bytes: 2 OK, 0 failed\n"},
        {"extract, one", "extract " + Quoted(single) + " " + Quoted(folder + "/out1"), "\nExtracted 1 file, 1 byte in "},
        {"extract, two", "extract " + Quoted(folder + "/two.rar") + " " + Quoted(folder + "/out2"),
         "\nExtracted 2 files, 3 bytes in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = RunCommand("env -u OS2PREFIX " + TOOL + " " + c.arguments + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

}  // namespace
