// What the writer refuses: each refusal names the path, writes nothing, and leaves an existing
// output and the output's directory as they were (no temporary file left behind).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "archive/archive_headers.h"
#include "tests/writer/test_tree.h"
#include "tools/archive_writer/archive_create.h"

using namespace writer;

namespace {

// The table test drives one CreateArchive call per row: a fresh tree and valid options are set up,
// the row's prepare spoils one thing, and the result, the joined errors, the old output's bytes
// and the listing of out/ are then compared. Rows share no state, so their order does not matter.
// The two tests after it cover an output whose directory does not exist, and an output that lies
// inside the tree being packed.
const std::vector<uint8_t> OLD_OUTPUT = {'o', 'l', 'd'};

// One row of the table. The message is searched for as a substring, so a row need not know the
// temporary tree's full path.
struct RefusalCase {
    const char* name;
    // Runs after the defaults are set, so it only adds or overrides. It returns void because
    // ASSERT_EQ needs that; a failed ASSERT leaves only the lambda, and the case still goes on to
    // CreateArchive.
    std::function<void(const TestTree&, CreateOptions&)> prepare;
    int result;             // CREATE_REFUSED, or CREATE_FAILED when found only once written
    const char* message;    // part of the message
};

}  // namespace

TEST(Refusals, EachNamesItsCauseAndWritesNothing)
{
    // Names are measured from the root, without "in/": the long one has 200 + 1 + 59 = 260 bytes,
    // one over the limit.
    const RefusalCase cases[] = {
        {"name code page 850 cannot spell",
         [](const TestTree& t, CreateOptions&) { t.Write("in/\xE6\x97\xA5\xE6\x9C\xAC.txt", {1}); },
         CREATE_REFUSED, "\xE6\x97\xA5\xE6\x9C\xAC.txt: cannot be spelt in code page 850"},
        {"name over 259 bytes",
         [](const TestTree& t, CreateOptions&) { t.Write("in/" + std::string(200, 'd') + "/" + std::string(59, 'f'), {1}); },
         CREATE_REFUSED, "longer than 259 bytes"},
        {"absolute path",
         [](const TestTree& t, CreateOptions& o) { o.paths = {t.Path("in/ok.txt")}; }, CREATE_REFUSED, "is absolute"},
        {"empty component", [](const TestTree&, CreateOptions& o) { o.paths = {"sub//file"}; }, CREATE_REFUSED,
         "sub//file: has an empty component"},
        {"dot component", [](const TestTree&, CreateOptions& o) { o.paths = {"./ok.txt"}; }, CREATE_REFUSED,
         "./ok.txt: has a \".\" component"},
        {"dot-dot component", [](const TestTree&, CreateOptions& o) { o.paths = {"sub/../ok.txt"}; }, CREATE_REFUSED,
         "sub/../ok.txt: has a \"..\" component"},
        {"symbolic link",
         [](const TestTree& t, CreateOptions&) { ASSERT_EQ(symlink("ok.txt", t.Path("in/link").c_str()), 0); },
         CREATE_REFUSED, "link: is a symbolic link"},
        {"named pipe", [](const TestTree& t, CreateOptions&) { ASSERT_EQ(mkfifo(t.Path("in/pipe").c_str(), 0600), 0); },
         CREATE_REFUSED, "pipe: is a pipe"},
        {"named pipe, links skipped",
         [](const TestTree& t, CreateOptions& o) {
             ASSERT_EQ(mkfifo(t.Path("in/pipe").c_str(), 0600), 0);
             // Skipping covers links only, so the pipe must still be refused.
             o.walk.links = LinkHandling::SKIP;
         },
         CREATE_REFUSED, "pipe: is a pipe"},
        {"followed link to a pipe",
         [](const TestTree& t, CreateOptions& o) {
             // The pipe lies beside in/, not in it, so the walk can reach it only through the
             // link, and the message must name lp.
             ASSERT_EQ(mkfifo(t.Path("pipe").c_str(), 0600), 0);
             ASSERT_EQ(symlink("../pipe", t.Path("in/lp").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "lp: is a pipe"},
        {"followed link that leads nowhere",
         [](const TestTree& t, CreateOptions& o) {
             // A link can be made without its target; no row file is called "absent", so following
             // it fails.
             ASSERT_EQ(symlink("absent", t.Path("in/dangling").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "dangling: is a symbolic link that leads nowhere"},
        {"followed links in a circle",
         [](const TestTree& t, CreateOptions& o) {
             ASSERT_EQ(symlink("ring2", t.Path("in/ring1").c_str()), 0);
             ASSERT_EQ(symlink("ring1", t.Path("in/ring2").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "ring1: is a symbolic link in a circle of links"},
        {"followed folder link back to the root",
         [](const TestTree& t, CreateOptions& o) {
             // The target is relative to in/sub and so means in/; following it would descend
             // through sub/up/sub/up without end.
             ASSERT_EQ(symlink("..", t.Path("in/sub/up").c_str()), 0);
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "sub/up: leads back to"},
        {"followed folder link back to a folder on a given path",
         [](const TestTree& t, CreateOptions& o) {
             // The walk starts at sub/deeper, but the link leads to sub, above that start. The
             // folders on the given path must therefore count as entered too.
             t.Write("in/sub/deeper/file", {'f'});
             ASSERT_EQ(symlink("..", t.Path("in/sub/deeper/up").c_str()), 0);
             o.paths = {"sub/deeper"};
             o.walk.links = LinkHandling::FOLLOW;
         },
         CREATE_REFUSED, "sub/deeper/up: leads back to sub, a folder it lies in"},
        {"names OS/2 takes for one",
         [](const TestTree& t, CreateOptions&) { t.Write("in/OK.TXT", {2}); }, CREATE_REFUSED,
         "has the same name as"},
        {"stub too large for the scan",
         [](const TestTree& t, CreateOptions& o) {
             // One byte past the limit; the round-trip tests accept a stub of exactly
             // SCAN_LAST_MARKER bytes.
             t.Write("stub", std::vector<uint8_t>(SCAN_LAST_MARKER + 1, 0x90));
             o.stub = t.Path("stub");
         },
         CREATE_REFUSED, "at most that many bytes"},
        {"stub shorter than the scan's start",
         [](const TestTree& t, CreateOptions& o) {
             t.Write("stub", {'M', 'Z', 0});
             o.stub = t.Path("stub");
         },
         CREATE_REFUSED, "at least that many bytes"},
        {"stub that looks like an archive",
         [](const TestTree& t, CreateOptions& o) {
             // 4000 bytes is within the allowed sizes, so only the planted bytes can cause the
             // failure. They go in at 1000, the offset the message must give.
             std::vector<uint8_t> stub(4000, 0x90);
             const uint8_t fake[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00, 0, 0, 0x73};
             std::copy(fake, fake + sizeof fake, stub.begin() + 1000);
             t.Write("stub", stub);
             o.stub = t.Path("stub");
         },
         CREATE_FAILED, "would take for an archive at offset 1000"},
        {"missing stub", [](const TestTree& t, CreateOptions& o) { o.stub = t.Path("no-such-stub"); }, CREATE_REFUSED,
         "no-such-stub: not a readable regular file"},
        {"missing path", [](const TestTree&, CreateOptions& o) { o.paths = {"absent"}; }, CREATE_REFUSED,
         "absent: No such file"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree tree;
        tree.Write("in/ok.txt", {'o', 'k'});
        tree.Write("in/sub/file", {'f'});
        // Kept outside in/, so the old output is never part of the input.
        tree.Write("out/archive.rar", OLD_OUTPUT);
        CreateOptions options;
        options.output = tree.Path("out/archive.rar");
        options.root = tree.Path("in");
        // A lone "." is accepted and means the whole root, although "./ok.txt" is refused.
        options.paths = {"."};
        c.prepare(tree, options);
        CreateReport report;
        std::vector<std::string> errors;
        EXPECT_EQ(CreateArchive(options, report, errors), c.result);
        // The errors are joined so that the expected text may stand in whichever of them holds it.
        std::string all;
        for (const std::string& e : errors)
            all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        EXPECT_EQ(ReadFileBytes(options.output), OLD_OUTPUT) << "the old output is untouched";
        // The whole listing is compared, so one leftover file of whatever name fails the case.
        EXPECT_EQ(tree.List("out"), std::vector<std::string>{"archive.rar"}) << "no temporary file is left";
    }
}

TEST(Refusals, UnwritableOutputDirectoryFailsCleanly)
{
    TestTree tree;
    tree.Write("in/ok.txt", {'o', 'k'});
    CreateOptions options;
    // Neither "missing" nor "missing/dir" is created. The input itself is valid, so the result is
    // CREATE_FAILED, not CREATE_REFUSED.
    options.output = tree.Path("missing/dir/archive.rar");
    options.root = tree.Path("in");
    options.paths = {"ok.txt"};
    CreateReport report;
    std::vector<std::string> errors;
    EXPECT_EQ(CreateArchive(options, report, errors), CREATE_FAILED);
    // ASSERT, because errors[0] is read next.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("archive.rar"), std::string::npos) << errors[0];
}

TEST(Refusals, EarlierArchiveInsideTheTreeIsNotPackedAgain)
{
    TestTree tree;
    tree.Write("in/ok.txt", {'o', 'k'});
    CreateOptions options;
    options.output = tree.Path("in/self.rar");
    options.root = tree.Path("in");
    options.paths = {"."};
    // The first run creates self.rar and the second finds it in the walk. Counting it would make
    // report.files 2.
    for (int run = 0; run < 2; run++) {
        CreateReport report;
        std::vector<std::string> errors;
        // ASSERT ends the test if the first run fails, since the second needs its archive.
        ASSERT_EQ(CreateArchive(options, report, errors), CREATE_OK) << "run " << run;
        EXPECT_EQ(report.files, 1u) << "run " << run << ": only ok.txt";
    }
}
