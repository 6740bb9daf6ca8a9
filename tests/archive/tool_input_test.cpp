// list, test and extract read an archive from standard input ("-") and from a pipe given by name
// (/dev/stdin, a FIFO, <(...)) as they read it from a file: spooled, the same bytes reaching the
// walk, and the spool gone at the end, also when the command fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <string>

#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// How the archive at FILE reaches the command as its ARCHIVE argument, in bash.
struct InputForm {
    const char* what;
    const char* argument;   // @FILE@ is the archive's file, @FIFO@ a FIFO's path
    const char* feed;       // the command line around it: @TOOL@ is the tool's line
};
constexpr InputForm FORMS[] = {
    {"standard input", "-", "cat @FILE@ | @TOOL@"},
    {"/dev/stdin", "/dev/stdin", "cat @FILE@ | @TOOL@"},
    {"a FIFO", "@FIFO@", "mkfifo @FIFO@ && { cat @FILE@ > @FIFO@ & } && @TOOL@"},
    {"process substitution", "<(cat @FILE@)", "@TOOL@"},
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct PipedRun {
    ProcessResult result;
    bool spoolLeft;   // anything left in the run's TMPDIR
};

// The command with the archive given as `form` (or as the file itself when null), in a TMPDIR
// of its own.
PipedRun RunWith(const std::string& command, const std::string& rest, const InputForm* form, const std::string& file)
{
    const ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "tmp");
    std::string line = Quoted(TOOL) + " " + command + " " + (form == nullptr ? Quoted(file) : form->argument) + " " + rest;
    if (form != nullptr) {
        line = ReplaceAll(form->feed, "@TOOL@", line);
        line = ReplaceAll(ReplaceAll(line, "@FILE@", Quoted(file)), "@FIFO@", Quoted(scratch / "fifo"));
    }
    PipedRun run;
    run.result = RunProcess({"/bin/bash", "-c", line},
                            {{"TMPDIR", scratch / "tmp"}, {"OS2PREFIX", scratch / "prefix"}}, scratch.Root());
    run.spoolLeft = !std::filesystem::is_empty(scratch / "tmp");
    return run;
}

// Past the line that names the input, which differs by form.
std::string AfterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST(ToolInput, EveryFormOfPipeReadsAsTheFile)
{
    const std::string file = WriteTempFile(BuildArchive({StoredEntry("A.TXT", "first"), StoredEntry("SUB/B.TXT", "second")}));
    const ScratchFolder out;
    const PipedRun listed = RunWith("list", "", nullptr, file);
    const PipedRun tested = RunWith("test", "", nullptr, file);
    ASSERT_EQ(listed.result.exitCode, 0) << listed.result.err;
    ASSERT_EQ(tested.result.exitCode, 0) << tested.result.err;
    for (const InputForm& form : FORMS) {
        SCOPED_TRACE(form.what);
        const PipedRun list = RunWith("list", "", &form, file);
        EXPECT_EQ(list.result.exitCode, 0) << list.result.err;
        EXPECT_EQ(list.result.out, listed.result.out);
        EXPECT_FALSE(list.spoolLeft);

        const PipedRun test = RunWith("test", "", &form, file);
        EXPECT_EQ(test.result.exitCode, 0) << test.result.err;
        EXPECT_EQ(AfterFirstLine(test.result.out), AfterFirstLine(tested.result.out));
        EXPECT_FALSE(test.spoolLeft);

        const std::string target = out / form.what;
        const PipedRun extract = RunWith("extract", Quoted(target), &form, file);
        EXPECT_EQ(extract.result.exitCode, 0) << extract.result.err;
        const std::map<std::string, std::string> files = {{"A.TXT", "first"}, {"SUB/B.TXT", "second"}};
        EXPECT_EQ(FilesUnder(target), files);
        EXPECT_FALSE(extract.spoolLeft);
    }
    EXPECT_EQ(RunWith("test", "", &FORMS[0], file).result.out.rfind("Testing standard input\n", 0), 0u);
}

// A pipe that holds no archive, or a damaged one, ends with the file's status and leaves no spool.
TEST(ToolInput, AFailureFromAPipeKeepsItsStatusAndLeavesNoSpool)
{
    Bytes cut = BuildArchive({StoredEntry("A.TXT", "first"), StoredEntry("B.TXT", "second")});
    cut.resize(cut.size() - 30);
    const struct {
        const char* what;
        std::string file;
        int status;
    } cases[] = {
        {"no archive", WriteTempFile(FakeImage(4000)), 2},
        {"damaged", WriteTempFile(cut), 13},
    };
    const ScratchFolder out;
    for (const auto& c : cases) {
        for (const char* command : {"list", "test", "extract"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + command);
            const std::string rest = std::string(command) == "extract" ? Quoted(out / c.what) : "";
            const PipedRun run = RunWith(command, rest, &FORMS[0], c.file);
            EXPECT_EQ(run.result.exitCode, c.status) << run.result.err;
            EXPECT_FALSE(run.spoolLeft);
            if (c.status == 2) {
                EXPECT_NE(run.result.err.find("standard input: "), std::string::npos) << run.result.err;
            }
        }
    }
}

// "-" on a terminal is refused at once rather than waiting for an archive to be typed.
TEST(ToolInput, StandardInputOnATerminalIsRefused)
{
    for (const char* command : {"list -", "test -", "extract - /nonexistent/out"}) {
        SCOPED_TRACE(command);
        const CommandRun run = RunCommand("script -qec " + Quoted(Quoted(TOOL) + " " + command) + " /dev/null");
        EXPECT_EQ(run.status, 64) << run.output;
        EXPECT_NE(run.output.find("standard input is a terminal"), std::string::npos) << run.output;
    }
}

// An interrupt while the pipe is read removes the spool: the pipe gives nothing until then.
TEST(ToolInput, AnInterruptRemovesTheSpool)
{
    for (const char* command : {"list", "test"}) {
        SCOPED_TRACE(command);
        const ScratchFolder scratch;
        std::filesystem::create_directories(scratch / "tmp");
        const std::string pipe = scratch / "archive.pipe";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execl(TOOL.c_str(), TOOL.c_str(), command, pipe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // The pipe opens for writing once the tool has it open for reading; the spool follows.
        int writer = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline &&
               (writer < 0 || std::filesystem::is_empty(scratch / "tmp"))) {
            if (writer < 0)
                writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(std::filesystem::is_empty(scratch / "tmp")) << "no spool while the pipe is read";
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        if (writer >= 0)
            close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_TRUE(std::filesystem::is_empty(scratch / "tmp"));
    }
}

}  // namespace
