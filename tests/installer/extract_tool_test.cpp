// mira-archive extract on archives the writer made: the sample payload comes back byte for byte
// with its dates, the names are printed as the installer shows them, and a damaged archive ends
// with the driver's code and its message. The extraction runs on libos2: in $OS2PREFIX's machine
// when it is set, else in one of its own that it removes, and the machine's faults reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/installer/host_tree.h"
#include "tests/installer/process.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

// Packs the tree's folder `payload` into the tree's file `archive`; the writer's exit status.
int Pack(const HostTree& tree, const std::string& archive)
{
    return RunProcess({TOOL, "create", "-q", "-o", tree / archive, "-C", tree / "payload", "."}, {}, tree.Root())
        .exitCode;
}

TEST(ExtractTool, ReproducesTheSamplePayloadWithItsDates)
{
    HostTree tree;
    const auto dates = StageSample(tree / "payload");
    for (const char* mode : {"--solid", "--no-solid"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> create = {TOOL, "create", "-q", "-o", tree / "sample.rar", "-C", tree / "payload", "."};
        if (std::string(mode) == "--no-solid")
            create.insert(create.begin() + 2, mode);
        ASSERT_EQ(RunProcess(create, {}, tree.Root()).exitCode, 0);
        std::filesystem::remove_all(tree / "out");
        const ProcessResult run = RunProcess({TOOL, "extract", tree / "sample.rar", tree / "out/new"}, {}, tree.Root());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesUnder(tree / "out/new"), FilesUnder(tree / "payload"));
        for (const auto& [name, when] : dates)
            EXPECT_EQ(ModificationTime(tree / "out/new/" + name), when) << name;
        EXPECT_NE(run.out.find("DATA\\DICT.DAT\n"), std::string::npos);
        EXPECT_NE(run.out.find("MIRA.EXE\n"), std::string::npos);
    }
}

TEST(ExtractTool, AFlippedByteEndsWithTheChecksumCodeAndTheMessage)
{
    HostTree tree;
    StageSample(tree / "payload");
    ASSERT_EQ(Pack(tree, "sample.rar"), 0);
    std::string bytes = ReadFile(tree / "sample.rar");
    bytes[bytes.size() / 2] ^= 0x40;
    WriteFile(tree / "damaged.rar", bytes);
    const ProcessResult run = RunProcess({TOOL, "extract", tree / "damaged.rar", tree / "out"}, {}, tree.Root());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("message: I can't copy the program file."), std::string::npos) << run.err;
    EXPECT_LT(FilesUnder(tree / "out").size(), 28u);
}

TEST(ExtractTool, WithoutAPrefixUsesAMachineOfItsOwnAndLeavesNothingBehind)
{
    HostTree tree;
    StageSample(tree / "payload");
    ASSERT_EQ(Pack(tree, "sample.rar"), 0);
    std::filesystem::create_directories(tree / "home");
    std::filesystem::create_directories(tree / "tmp");
    // A target named with a trailing slash, below a folder that does not exist yet.
    const ProcessResult run = RunProcess({TOOL, "extract", tree / "sample.rar", tree / "out/new/"},
                                         {{"OS2PREFIX", ""}, {"HOME", tree / "home"}, {"TMPDIR", tree / "tmp"}},
                                         tree.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FilesUnder(tree / "out/new"), FilesUnder(tree / "payload"));
    EXPECT_FALSE(Exists(tree / "home/.os2"));
    EXPECT_TRUE(std::filesystem::is_empty(tree / "tmp"));
}

TEST(ExtractTool, RunsOnTheGivenMachineWhoseFaultsEndItWithTheirCode)
{
    const struct {
        const char* fault;
        int exitCode;
        size_t files;   // left in the target
    } cases[] = {
        {"", 0, 2},
        {"DosSetFileInfo", 5, 1},   // the first date cannot be set: ERROR_ACCESS_DENIED
        {"os2_calloc", 9, 0},       // no memory for the driver's context
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        HostTree tree;
        WriteFile(tree / "payload/A.TXT", "first");
        WriteFile(tree / "payload/B.TXT", "second");
        ASSERT_EQ(Pack(tree, "two.rar"), 0);
        const ProcessResult run = RunProcess({TOOL, "extract", tree / "two.rar", tree / "out"},
                                             {{"OS2PREFIX", tree / "prefix"}, {"OS2FAULT", c.fault}}, tree.Root());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(FilesUnder(tree / "out").size(), c.files);
        EXPECT_TRUE(std::filesystem::is_directory(tree / "prefix/dosdevices"));   // the machine stays
    }
}

TEST(ExtractTool, APrefixThatCannotBeMadeEndsBeforeTheExtraction)
{
    HostTree tree;
    WriteFile(tree / "payload/A.TXT", "first");
    ASSERT_EQ(Pack(tree, "one.rar"), 0);
    WriteFile(tree / "file", "not a folder");
    const ProcessResult run =
        RunProcess({TOOL, "extract", tree / "one.rar", tree / "out"}, {{"OS2PREFIX", tree / "file/prefix"}}, tree.Root());
    EXPECT_EQ(run.exitCode, 71);
    EXPECT_NE(run.err.find("prefix cannot be made"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(tree / "out"));
}

// The archive is a pipe that gives nothing until the tool is interrupted: it waits inside its
// own machine, which must go with the interrupt.
TEST(ExtractTool, AnInterruptRemovesTheMachineOfItsOwn)
{
    HostTree tree;
    std::filesystem::create_directories(tree / "tmp");
    ASSERT_EQ(mkfifo((tree / "archive.pipe").c_str(), 0600), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("OS2PREFIX");
        setenv("TMPDIR", (tree / "tmp").c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(TOOL.c_str(), TOOL.c_str(), "extract", (tree / "archive.pipe").c_str(), (tree / "out").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The pipe opens for writing only once the tool has it open for reading.
    int writer = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = open((tree / "archive.pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(writer, 0) << "the tool never opened its archive";
    EXPECT_FALSE(std::filesystem::is_empty(tree / "tmp"));   // the machine is there while it runs
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (writer >= 0)
        close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(std::filesystem::is_empty(tree / "tmp"));
}

}  // namespace
