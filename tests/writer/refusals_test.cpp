// What the writer refuses: each refusal names the path, writes nothing, and leaves an existing
// output and the output's directory as they were (no temporary file left behind).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "archive/archive_headers.h"
#include "tests/support/host_files.h"
#include "tests/writer/test_data.h"
#include "tools/archive_writer/archive_create.h"

using namespace writer;

namespace {

// Stands at the output path before each case runs and is compared with the file afterwards, so
// both a lost and an overwritten output show up.
const std::vector<uint8_t> OLD_OUTPUT = {'o', 'l', 'd'};

// One departure from a run set up with usable defaults: the loop below builds the same small tree
// and options for each case, then lets the case change them.
struct RefusalCase {
    const char* name;
    // The folder arrives const, yet files can still be made in it; the options are changed in
    // place. A failed ASSERT inside the function leaves only that function, so the loop still goes
    // on to call CreateArchive.
    std::function<void(const ScratchFolder&, CreateOptions&)> prepare;
    int result;             // CREATE_REFUSED, or CREATE_FAILED when found only once written
    const char* message;    // part of the message
};

}  // namespace

TEST(Refusals, EachNamesItsCauseAndWritesNothing)
{
    // Sizes sit just past a limit where there is one. The long name is 200 + 1 + 59 = 260 bytes
    // with its separator, one more than the 259 allowed, while neither component is over 200
    // bytes.
    const RefusalCase cases[] = {
        {"name code page 850 cannot spell",
         [](const ScratchFolder& t, CreateOptions&) { WriteFileBytes(t / "in/\xE6\x97\xA5\xE6\x9C\xAC.txt", {1}); },
         CREATE_REFUSED, "\xE6\x97\xA5\xE6\x9C\xAC.txt: cannot be spelt in code page 850"},
        {"name over 259 bytes",
         [](const ScratchFolder& t, CreateOptions&) { WriteFileBytes(t / "in/" + std::string(200, 'd') + "/" + std::string(59, 'f'), {1}); },
         CREATE_REFUSED, "longer than 259 bytes"},
        {"absolute path",
         [](const ScratchFolder& t, CreateOptions& o) { o.paths = {(t / "in/ok.txt")}; }, CREATE_REFUSED, "is absolute"},
        {"empty component", [](const ScratchFolder&, CreateOptions& o) { o.paths = {"sub//file"}; }, CREATE_REFUSED,
         "sub//file: has an empty component"},
        {"dot component", [](const ScratchFolder&, CreateOptions& o) { o.paths = {"./ok.txt"}; }, CREATE_REFUSED,
         "./ok.txt: has a \".\" component"},
        {"dot-dot component", [](const ScratchFolder&, CreateOptions& o) { o.paths = {"sub/../ok.txt"}; }, CREATE_REFUSED,
         "sub/../ok.txt: has a \"..\" component"},
        {"symbolic link",
         [](const ScratchFolder& t, CreateOptions&) { ASSERT_EQ(symlink("ok.txt", (t / "in/link").c_str()), 0); },
         CREATE_REFUSED, "link: is a symbolic link"},
        {"named pipe", [](const ScratchFolder& t, CreateOptions&) { ASSERT_EQ(mkfifo((t / "in/pipe").c_str(), 0600), 0); },
         CREATE_REFUSED, "pipe: is a pipe"},
        {"named pipe, links skipped",
         [](const ScratchFolder& t, CreateOptions& o) {
             ASSERT_EQ(mkfifo((t / "in/pipe").c_str(), 0600), 0);
             // Skipping applies to links alone: a pipe met directly is still refused, with the
             // same message as without this option.
             o.walk.links = LinkHandling::SKIP;
         },
         CREATE_REFUSED, "pipe: is a pipe"},
        {"followed link to a pipe",
         [](const ScratchFolder& t, CreateOptions& o) {
             // The pipe lies beside "in", not below it, so the walk can reach it only through the
             // link. That is why the message names "lp".
             ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
             ASSERT_EQ(symlink("../pipe", (t / "in/lp").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "lp: is a pipe"},
        {"followed link that leads nowhere",
         [](const ScratchFolder& t, CreateOptions& o) {
             // symlink() does not look at its target, so making a dangling link succeeds.
             ASSERT_EQ(symlink("absent", (t / "in/dangling").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "dangling: is a symbolic link that leads nowhere"},
        {"followed links in a circle",
         [](const ScratchFolder& t, CreateOptions& o) {
             // Each link points at the other, and the first is made before its target exists.
             ASSERT_EQ(symlink("ring2", (t / "in/ring1").c_str()), 0);
             ASSERT_EQ(symlink("ring1", (t / "in/ring2").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "ring1: is a symbolic link in a circle of links"},
        {"followed folder link back to the root",
         [](const ScratchFolder& t, CreateOptions& o) {
             // A link's target is resolved from the folder holding the link, so ".." in "in/sub"
             // is "in", the root of the walk.
             ASSERT_EQ(symlink("..", (t / "in/sub/up").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "sub/up: leads back to"},
        {"followed folder link back to a folder on a given path",
         [](const ScratchFolder& t, CreateOptions& o) {
             // Here ".." resolves to "in/sub", which lies above the given path "sub/deeper". The
             // walk does not start there, so the folders leading to a given path must count as its
             // ancestors too.
             WriteFileBytes(t / "in/sub/deeper/file", {'f'});
             ASSERT_EQ(symlink("..", (t / "in/sub/deeper/up").c_str()), 0);
             o.paths = {"sub/deeper"};
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "sub/deeper/up: leads back to sub, a folder it lies in"},
        {"names OS/2 takes for one",
         [](const ScratchFolder& t, CreateOptions&) { WriteFileBytes(t / "in/OK.TXT", {2}); }, CREATE_REFUSED,
         "has the same name as"},
        {"stub too large for the scan",
         [](const ScratchFolder& t, CreateOptions& o) {
             // One byte over the largest stub; a stub of exactly SCAN_LAST_MARKER bytes is
             // accepted in the round-trip tests.
             WriteFileBytes(t / "stub", std::vector<uint8_t>(SCAN_LAST_MARKER + 1, 0x90));
             o.stub = (t / "stub");
         },
         CREATE_REFUSED, "at most that many bytes"},
        {"stub shorter than the scan's start",
         [](const ScratchFolder& t, CreateOptions& o) {
             WriteFileBytes(t / "stub", {'M', 'Z', 0});
             o.stub = (t / "stub");
         },
         CREATE_REFUSED, "at least that many bytes"},
        {"stub that looks like an archive",
         [](const ScratchFolder& t, CreateOptions& o) {
             // The length is within the allowed range, so only the bytes placed at 1000 can cause
             // the failure, and the message must give that same offset.
             std::vector<uint8_t> stub(4000, 0x90);
             const uint8_t fake[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00, 0, 0, 0x73};
             std::copy(fake, fake + sizeof fake, stub.begin() + 1000);
             WriteFileBytes(t / "stub", stub);
             o.stub = (t / "stub");
         },
         CREATE_FAILED, "would take for an archive at offset 1000"},
        {"missing stub", [](const ScratchFolder& t, CreateOptions& o) { o.stub = (t / "no-such-stub"); }, CREATE_REFUSED,
         "no-such-stub: not a readable regular file"},
        {"missing path", [](const ScratchFolder&, CreateOptions& o) { o.paths = {"absent"}; }, CREATE_REFUSED,
         "absent: No such file"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the links, pipes and stubs of one case from reaching
        // the next.
        ScratchFolder tree;
        // Several cases lean on this file: "OK.TXT" clashes with it by differing in case alone,
        // and the symbolic link case points at it.
        WriteFileBytes(tree / "in/ok.txt", {'o', 'k'});
        WriteFileBytes(tree / "in/sub/file", {'f'});
        // "out" is a sibling of "in", so the walk of "." does not meet the archive, and the
        // listing of "out" should hold this one name.
        WriteFileBytes(tree / "out/archive.rar", OLD_OUTPUT);
        CreateOptions options;
        options.output = (tree / "out/archive.rar");
        options.root = (tree / "in");
        options.paths = {"."};
        // Runs after the defaults are set, since a case may replace the paths or add a stub.
        c.prepare(tree, options);
        CreateReport report;
        std::vector<std::string> errors;
        EXPECT_EQ(CreateArchive(options, report, errors), c.result);
        std::string all;
        // The errors are joined so that the expected text may stand in any of them, and a mismatch
        // prints them all.
        for (const std::string& e : errors)
            all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        EXPECT_EQ(ReadFileBytes(options.output), OLD_OUTPUT) << "the old output is untouched";
        EXPECT_EQ(ListFolder(tree / "out"), std::vector<std::string>{"archive.rar"}) << "no temporary file is left";
    }
}

TEST(Refusals, UnwritableOutputDirectoryFailsCleanly)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "in/ok.txt", {'o', 'k'});
    CreateOptions options;
    // Neither "missing" nor "dir" is created here, so the input is fine and only the output cannot
    // be made: the result is CREATE_FAILED, not CREATE_REFUSED.
    options.output = (tree / "missing/dir/archive.rar");
    options.root = (tree / "in");
    options.paths = {"ok.txt"};
    CreateReport report;
    std::vector<std::string> errors;
    EXPECT_EQ(CreateArchive(options, report, errors), CREATE_FAILED);
    // Must stop the test when there are no errors, because the next line reads errors[0].
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("archive.rar"), std::string::npos) << errors[0];
}

TEST(Refusals, EarlierArchiveInsideTheTreeIsNotPackedAgain)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "in/ok.txt", {'o', 'k'});
    CreateOptions options;
    // The output lies inside the folder being packed, and "." takes in that whole folder.
    options.output = (tree / "in/self.rar");
    options.root = (tree / "in");
    options.paths = {"."};
    // The first run creates self.rar; the second finds it in the tree. Were it packed, the second
    // run would count 2 files instead of 1.
    for (int run = 0; run < 2; run++) {
        CreateReport report;
        std::vector<std::string> errors;
        ASSERT_EQ(CreateArchive(options, report, errors), CREATE_OK) << "run " << run;
        EXPECT_EQ(report.files, 1u) << "run " << run << ": only ok.txt";
    }
}
