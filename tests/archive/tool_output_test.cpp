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

}  // namespace
