// `mira-archive create` from outside: the summary, the archive `mira-archive test` verifies, the
// exit status of a refusal, what --help promises, an interrupt that leaves nothing behind, and
// the installer stub --sfx takes (the one beside the tool, or a named file that must be it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/host_files.h"
#include "tests/support/run_command.h"
#include "tests/writer/test_data.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;
const std::string STUB = MIRA_INSTALL_STUB;

// Lets a path with spaces or shell characters reach the tool as one argument. The string itself
// must hold no single quote, since that would end the quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(CreateTool, CreatesWhatTheTestCommandVerifies)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/MIRA.EXE", BinaryData(80000, 1));
    WriteFileBytes(tree / "app/HELP/README.TXT", TextData(30000, 2));
    // The three cases share one output path, so the second and third runs find the archive of the
    // run before and must replace it.
    const struct {
        const char* name;
        std::string options;
    } cases[] = {
        {"solid", ""},
        {"non-solid, fastest", "--no-solid -1"},
        {"installer, smallest", "--sfx " + Quote(STUB) + " -5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (tree / "out.rar");
        const CommandRun create =
            RunCommand(Quote(TOOL) + " create " + c.options + " -o " + Quote(out) + " -C " + Quote((tree / "app")) + " .");
        EXPECT_EQ(create.status, 0) << create.output;
        // 80000 + 30000 = 110000 bytes. HELP is the one directory counted; the folder packed as
        // "." is not.
        EXPECT_NE(create.output.find("2 files, 1 directory, 110000 bytes in"), std::string::npos) << create.output;
        const CommandRun test = RunCommand(Quote(TOOL) + " test " + Quote(out));
        EXPECT_EQ(test.status, 0) << test.output;
        // The directory is left out of this count: two files give 2 OK, though the archive holds
        // HELP as well.
        EXPECT_NE(test.output.find("2 OK, 0 failed"), std::string::npos) << test.output;
    }
}

TEST(CreateTool, RefusalExitsWithItsOwnStatusAndWritesNothing)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/ok.txt", {'o', 'k'});
    // Seen from inside app, ../app is a folder that exists, so the refusal comes from the ".."
    // component and not from a missing path. 2>&1 brings messages on standard error into the
    // output checked below.
    const CommandRun run = RunCommand(Quote(TOOL) + " create -q -o " + Quote((tree / "out.rar")) + " -C " +
                                      Quote((tree / "app")) + " ../app 2>&1");
    EXPECT_EQ(run.status, 65) << run.output;
    EXPECT_NE(run.output.find("../app: has a \"..\" component"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing written"), std::string::npos) << run.output;
    // Listing the whole scratch folder catches a leftover temporary file under whatever name, not
    // just out.rar.
    EXPECT_EQ(ListFolder(tree / ""), std::vector<std::string>{"app"});
}

TEST(CreateTool, HelpSaysWhatIsRefused)
{
    const CommandRun run = RunCommand(Quote(TOOL) + " create --help");
    EXPECT_EQ(run.status, 0);
    // These are matched letter for letter, line break included: rewrapping the help text between
    // "together" and "with" fails the test even if the words stay the same.
    for (const char* promise : {"Symbolic links and special files", "REFUSED", "131053", "code page 850", "-5", "--exclude",
                                "case of ASCII letters is ignored", "--files-from", "--follow-links", "--skip-links",
                                "TZ=UTC together\nwith SOURCE_DATE_EPOCH", "standard output", "progress bar",
                                "no such folder"})
        EXPECT_NE(run.output.find(promise), std::string::npos) << promise;
}

TEST(CreateTool, InterruptLeavesNoFileBehind)
{
    ScratchFolder tree;
    // 16 << 20 is 16 MiB, packed at -5 to keep the tool busy past the half second before the
    // signal. A run that finished sooner would echo 0 and fail the first check below.
    WriteFileBytes(tree / "app/big.bin", RandomData(16 << 20, 3));
    // The output gets a folder of its own, outside the packed one, so an empty listing proves that
    // nothing at all remains.
    std::filesystem::create_directories(tree / "out");
    // Interrupted while it packs; neither the archive nor its temporary file may remain.
    const CommandRun run = RunCommand(std::string("(").append(Quote(TOOL)) + " create -q -5 -o " + Quote((tree / "out/a.rar")) + " -C " +
                                      Quote((tree / "app")) + " . & pid=$!; sleep 0.5; kill -INT $pid; wait $pid; echo $?)");
    // The tool's exit status arrives as printed text: wait hands it to echo, and the subshell
    // itself ends with echo's status, which says nothing about the tool.
    EXPECT_NE(run.output, "0\n") << "the run should have been interrupted";
    EXPECT_TRUE(ListFolder(tree / "out").empty());
}

// The installer's paths hold 259 characters: a stored name that cannot fit under a target as
// short as C:\MIRA\ (8 characters) is warned of, once, with its length, and still stored; one
// that fits under no target at all, not even C:\, is refused.
TEST(CreateTool, ANameTooLongForTheTargetIsWarnedOfOrRefused)
{
    const std::string folder(120, 'D');
    // The cases stand on both sides of two limits: 259 - 8 = 251 is the longest name stored
    // without a warning, and 259 - 3 (for C:\) = 256 the longest stored at all. A refused name
    // gets the refusal alone, hence no warning at 257.
    const struct {
        size_t length;   // of the stored name, folder and backslash included
        int status;
        bool warned;
    } cases[] = {{251, 0, false}, {252, 0, true}, {256, 0, true}, {257, 65, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ScratchFolder tree;
        // For 252 the file part is 252 - 120 - 1 = 131 letters. Splitting the name over a folder
        // keeps each component below the 255 bytes that common Linux file systems allow; 257 in
        // one piece could not be created.
        const std::string name = folder + "/" + std::string(c.length - folder.size() - 1, 'f');
        WriteFileBytes(tree / "app/" + name, {'x'});
        const std::string out = (tree / "out.rar");
        const CommandRun run = RunCommand(Quote(TOOL) + " create -q -o " + Quote(out) + " -C " +
                                          Quote((tree / "app")) + " . 2>&1");
        EXPECT_EQ(run.status, c.status) << run.output;
        const std::string warning = "warning: " + name + ": its stored name is " + std::to_string(c.length) +
                                    " bytes; under a target as short as C:\\MIRA\\ at most 251 fit";
        const size_t at = run.output.find(warning);
        // Checked both ways: a missing warning fails at 252 and 256, a needless one at 251 and
        // 257.
        EXPECT_EQ(at != std::string::npos, c.warned) << run.output;
        if (at != std::string::npos) {
            // The text found starts with "warning:" itself, so the search for a second one begins
            // a character later.
            EXPECT_EQ(run.output.find("warning:", at + 1), std::string::npos) << run.output;   // once
        }
        if (c.status == 0) {
            EXPECT_EQ(RunCommand(Quote(TOOL) + " test " + Quote(out) + " >/dev/null").status, 0);
        } else {
            // The length is written out because 257 is the only refused case; another refused
            // length in the table needs this text to follow it.
            EXPECT_NE(run.output.find(name + ": its stored name is 257 bytes, and no installer path can hold it"),
                      std::string::npos)
                << run.output;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

TEST(CreateTool, SfxWithoutStubTakesTheOneBesideTheToolAndSaysWhereItRuns)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/MIRA.EXE", BinaryData(5000, 4));
    // --sfx is followed by an option: it names no stub then, and -o keeps its value.
    const CommandRun create = RunCommand(Quote(TOOL) + " create --sfx -o " + Quote((tree / "INSTALL.EXE")) + " -C " +
                                         Quote((tree / "app")) + " . 2>&1");
    ASSERT_EQ(create.status, 0) << create.output;
    const Bytes stub = ReadFileBytes(STUB);
    const Bytes installer = ReadFileBytes((tree / "INSTALL.EXE"));
    // Stops the test here if the installer is not longer than the stub: the three-iterator
    // std::equal below reads stub.size() bytes from it without checking its end.
    ASSERT_GT(installer.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), installer.begin())) << "the build tree's stub comes first";
    // The build tree's stub looks in the build tree first, then where an install puts libos2.
    const std::string library = STUB.substr(0, STUB.rfind('/'));
    // The expected text stops at "else in /" because the install folder depends on how the build
    // was configured; only its being an absolute path is checked.
    const std::string said = (tree / "INSTALL.EXE") + " runs where libos2.so.1 is found in " + library +
                             " (a build tree's, on this machine), else in /";
    EXPECT_NE(create.output.find(said), std::string::npos) << create.output;
    EXPECT_EQ(create.output.find("runs where", create.output.find("runs where") + 1), std::string::npos) << "said once";
    const CommandRun test = RunCommand(Quote(TOOL) + " test " + Quote((tree / "INSTALL.EXE")));
    EXPECT_EQ(test.status, 0) << test.output;
    // Runs over the installer just written, and -q must silence the sentence on where it runs too.
    const CommandRun quiet = RunCommand(Quote(TOOL) + " create -q --sfx -o " + Quote((tree / "INSTALL.EXE")) + " -C " +
                                        Quote((tree / "app")) + " . 2>&1");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
}

TEST(CreateTool, SfxRefusesAnyFileButTheStubAndWritesNothing)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/MIRA.EXE", BinaryData(5000, 4));
    WriteFileBytes(tree / "passwd", TextData(1500, 5));
    std::filesystem::create_directories(tree / "folder");
    // The stub of another release: its mark, with another layout's number.
    Bytes other = ReadFileBytes(STUB);
    // Sixteen bytes: nine letters, three zeros, then the number 1 in four bytes, low byte first.
    // sizeof less one drops only the terminator, where strlen would stop after the letters.
    const char mark[] = "Mirrandel\0\0\0\x01\0\0\0";
    const auto found = std::search(other.begin(), other.end(), mark, mark + sizeof mark - 1);
    ASSERT_NE(found, other.end());
    // Offset 12 is the number's low byte, so the mark now reads 2 and the rest of the stub stays
    // as it was.
    found[12] = 2;
    WriteFileBytes(tree / "other-release", other);
    // Each file fails a different check: /bin/ls, for one, passes as an ELF program and is stopped
    // by the missing mark. The texts start at the file's own name where the scratch folder's path
    // varies.
    const struct {
        std::string stub;
        const char* said;
    } cases[] = {
        {(tree / "passwd"), "passwd: not the installer stub (mira-install): not an ELF program"},
        {"/bin/ls", "/bin/ls: not the installer stub (mira-install): it carries no installer stub mark"},
        {(tree / "missing"), "missing: cannot be read: No such file or directory"},
        {(tree / "folder"), "folder: not a file, so not the installer stub"},
        {(tree / "other-release"), "other-release: an installer stub of another release (mark 2, this tool writes for 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stub);
        const CommandRun run = RunCommand(Quote(TOOL) + " create --sfx " + Quote(c.stub) + " -o " +
                                          Quote((tree / "INSTALL.EXE")) + " -C " + Quote((tree / "app")) + " . 2>&1");
        EXPECT_EQ(run.status, 65) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("nothing written"), std::string::npos) << run.output;
        // Just the inputs made above may be there, after every case: no INSTALL.EXE and no
        // temporary file.
        EXPECT_EQ(ListFolder(tree / ""), (std::vector<std::string>{"app", "folder", "other-release", "passwd"}));
    }
}
