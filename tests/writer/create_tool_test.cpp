// `mira-archive create` from outside: the summary, the archive `mira-archive test` verifies, the
// exit status of a refusal, what --help promises, and an interrupt that leaves nothing behind.
#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/writer/test_tree.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(CreateTool, CreatesWhatTheTestCommandVerifies)
{
    TestTree tree;
    tree.Write("app/MIRA.EXE", BinaryData(80000, 1));
    tree.Write("app/HELP/README.TXT", TextData(30000, 2));
    tree.Write("stub.exe", std::vector<uint8_t>(20000, 0x90));
    const struct {
        const char* name;
        std::string options;
    } cases[] = {
        {"solid", ""},
        {"non-solid, fastest", "--no-solid -1"},
        {"installer, smallest", "--sfx " + Quote(tree.Path("stub.exe")) + " -5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = tree.Path("out.rar");
        const CommandRun create =
            RunCommand(Quote(TOOL) + " create " + c.options + " -o " + Quote(out) + " -C " + Quote(tree.Path("app")) + " .");
        EXPECT_EQ(create.status, 0) << create.output;
        EXPECT_NE(create.output.find("2 files, 1 directory, 110000 bytes in"), std::string::npos) << create.output;
        const CommandRun test = RunCommand(Quote(TOOL) + " test " + Quote(out));
        EXPECT_EQ(test.status, 0) << test.output;
        EXPECT_NE(test.output.find("2 OK, 0 failed"), std::string::npos) << test.output;
    }
}

TEST(CreateTool, RefusalExitsWithItsOwnStatusAndWritesNothing)
{
    TestTree tree;
    tree.Write("app/ok.txt", {'o', 'k'});
    const CommandRun run = RunCommand(Quote(TOOL) + " create -q -o " + Quote(tree.Path("out.rar")) + " -C " +
                                      Quote(tree.Path("app")) + " ../app 2>&1");
    EXPECT_EQ(run.status, 65) << run.output;
    EXPECT_NE(run.output.find("../app: has a \"..\" component"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing written"), std::string::npos) << run.output;
    EXPECT_EQ(tree.List(""), std::vector<std::string>{"app"});
}

TEST(CreateTool, HelpSaysWhatIsRefused)
{
    const CommandRun run = RunCommand(Quote(TOOL) + " create --help");
    EXPECT_EQ(run.status, 0);
    for (const char* promise : {"Symbolic links and special files", "REFUSED", "131053", "code page 850", "-5", "--exclude",
                                "case of ASCII letters is ignored", "--files-from", "--follow-links", "--skip-links",
                                "TZ=UTC together\nwith SOURCE_DATE_EPOCH", "standard output", "progress bar",
                                "no such folder"})
        EXPECT_NE(run.output.find(promise), std::string::npos) << promise;
}

TEST(CreateTool, InterruptLeavesNoFileBehind)
{
    TestTree tree;
    tree.Write("app/big.bin", RandomData(16 << 20, 3));
    tree.MakeDirectory("out");
    // Interrupted while it packs; neither the archive nor its temporary file may remain.
    const CommandRun run = RunCommand(std::string("(").append(Quote(TOOL)) + " create -q -5 -o " + Quote(tree.Path("out/a.rar")) + " -C " +
                                      Quote(tree.Path("app")) + " . & pid=$!; sleep 0.5; kill -INT $pid; wait $pid; echo $?)");
    EXPECT_NE(run.output, "0\n") << "the run should have been interrupted";
    EXPECT_TRUE(tree.List("out").empty());
}
