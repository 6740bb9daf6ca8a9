// The options of `mira-archive create` for the people who ship installers, from outside: what
// --exclude and --files-from select, both link modes, reproducible bytes with SOURCE_DATE_EPOCH,
// the archive on standard output, the empty-folder warning and the progress bar.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "archive/archive_headers.h"
#include "tests/support/run_command.h"
#include "tests/support/host_files.h"
#include "tests/support/decode_entries.h"
#include "tests/writer/test_data.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

// A word for the shell, whatever it holds.
std::string Quote(const std::string& s)
{
    // Nothing is special to the shell between single quotes except the quote itself, so that one
    // is written by closing the word, adding an escaped quote and opening it again: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The entry names in archive order, with '/' and a folder's name ending in '/'; every file's
// checksum must hold.
std::vector<std::string> NamesIn(const std::string& archive)
{
    const DecodedArchive decoded = DecodeArchive(archive);
    // A missing archive is recorded as a failure but does not stop the caller, which then compares
    // whatever names were found.
    EXPECT_NE(decoded.archiveKind, 0) << archive << " holds no archive";
    std::vector<std::string> names;
    for (const DecodedEntry& e : decoded.entries) {
        std::string name = e.name;
        for (char& c : name) {
            if (c == '\\')
                c = '/';
        }
        // Compared with the whole mask, not just tested for a non-zero result, so an entry with
        // only some of these bits set is not taken for a folder.
        const bool folder = (e.header.flags & LHD_DIRECTORY) == LHD_DIRECTORY;
        // Folders are left out of the checksum test.
        EXPECT_TRUE(folder || e.crcHolds) << name;
        names.push_back(folder ? name + "/" : name);
    }
    return names;
}

// The pointer leads into `a` and lasts only as long as that archive does, so the caller must keep
// it in a variable. Names are compared as stored, with backslashes. Without a match the result is
// null.
const DecodedEntry* Find(const DecodedArchive& a, const std::string& cp850Name)
{
    for (const DecodedEntry& e : a.entries) {
        if (e.name == cp850Name)
            return &e;
    }
    return nullptr;
}

void SetModified(const std::string& path, std::time_t when)
{
    // The first element is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {{when, 0}, {when, 0}};
    // A failed ASSERT leaves only this helper, and the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

TEST(CreateOptions, ExcludeLeavesOutWhatMatchesIgnoringCase)
{
    ScratchFolder tree;
    for (const char* file : {"MIRA.EXE", "notes.bak", "sub/old.BAK", "build/x.o", "doc/readme.txt", "doc/draft.tmp", "docs.txt"})
        WriteFileBytes(tree / std::string("app/") + file, {'x'});
    // Listed in the order the archive must have, since the comparison below checks order too:
    // capitals before small letters, and a folder right before its contents.
    const std::vector<std::string> all = {"MIRA.EXE", "build/", "build/x.o", "doc/", "doc/draft.tmp", "doc/readme.txt",
                                          "docs.txt", "notes.bak", "sub/", "sub/old.BAK"};
    // Where '*.bak' takes the only file out of sub, the folder "sub/" itself stays. 'doc*txt'
    // takes docs.txt but not doc/readme.txt, and 'x/old.bak' takes nothing because the file lies
    // in sub, not in x.
    const struct {
        const char* name;
        std::string options;
        std::vector<std::string> left;   // what the options leave out of `all`
    } cases[] = {
        {"a name anywhere, any case", "--exclude '*.bak'", {"notes.bak", "sub/old.BAK"}},
        {"a folder with its contents", "--exclude BUILD", {"build/", "build/x.o"}},
        {"a whole name from the root", "--exclude 'doc/*.TMP'", {"doc/draft.tmp"}},
        {"a backslash separates folders", "--exclude 'doc\\*.tmp'", {"doc/draft.tmp"}},
        {"* does not cross a separator", "--exclude 'doc*txt'", {"docs.txt"}},
        {"repeated", "--exclude '*.bak' --exclude build", {"build/", "build/x.o", "notes.bak", "sub/old.BAK"}},
        {"a pattern with a folder is anchored", "--exclude 'x/old.bak'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive lies beside app, not in it, so one case's output is not packed by the next,
        // which writes over it.
        const std::string out = (tree / "out.rar");
        const CommandRun run =
            // The PATH right after --exclude's PATTERN stays a PATH.
            RunCommand(Quote(TOOL) + " create -q -o " + Quote(out) + " -C " + Quote((tree / "app")) + " " + c.options + " . 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::string> expected;
        // Filtering `all` keeps its order, so each case needs to name only what is left out.
        for (const std::string& name : all) {
            if (std::find(c.left.begin(), c.left.end(), name) == c.left.end())
                expected.push_back(name);
        }
        EXPECT_EQ(NamesIn(out), expected);
    }
}

TEST(CreateOptions, FilesFromReadsOnePathALine)
{
    ScratchFolder tree;
    for (const char* file : {"MIRA.EXE", "doc/readme.txt", "doc/other.txt", "has space.txt"})
        WriteFileBytes(tree / std::string("app/") + file, {'x'});
    // The list has a line ending in CR LF, an empty line, and a last line with a blank in its name
    // and no line end. All three must be read properly: the CR is no part of the name, the empty
    // line is no path, and the blank does not split one.
    WriteFileBytes(tree / "list.txt", {'d', 'o', 'c', '/', 'r', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't', '\r', '\n', '\n',
                            'h', 'a', 's', ' ', 's', 'p', 'a', 'c', 'e', '.', 't', 'x', 't'});
    const std::string create = Quote(TOOL) + " create -q -o " + Quote((tree / "out.rar")) + " -C " + Quote((tree / "app"));
    {
        SCOPED_TRACE("a file, after the PATH arguments");
        // MIRA.EXE stands last on the command line but comes first in the archive: PATH arguments
        // go before the list. A listed file brings no entry for its folder, so "doc/" is absent.
        const CommandRun run = RunCommand(create + " --files-from " + Quote((tree / "list.txt")) + " MIRA.EXE 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NamesIn((tree / "out.rar")), (std::vector<std::string>{"MIRA.EXE", "doc/readme.txt", "has space.txt"}));
    }
    {
        SCOPED_TRACE("standard input");
        // The shell's printf turns the \n into line ends. A folder in the list brings its contents
        // with it, and the list's own order is kept, so doc comes before MIRA.EXE.
        const CommandRun run = RunCommand("printf 'doc\\nMIRA.EXE\\n' | " + create + " --files-from - 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NamesIn((tree / "out.rar")),
                  (std::vector<std::string>{"doc/", "doc/other.txt", "doc/readme.txt", "MIRA.EXE"}));
    }
    {
        SCOPED_TRACE("a list that cannot be read");
        const CommandRun run = RunCommand(create + " --files-from " + Quote((tree / "absent.txt")) + " 2>&1");
        // A list that cannot be read is told apart by its status, 66, from a list that is merely
        // empty, which gives 64 below.
        EXPECT_EQ(run.status, 66) << run.output;
        EXPECT_NE(run.output.find("absent.txt: cannot be read"), std::string::npos) << run.output;
    }
    {
        SCOPED_TRACE("no path at all");
        // Reading /dev/null gives an empty list, which must be refused like a call without paths
        // and not end in an empty archive.
        const CommandRun run = RunCommand(create + " --files-from /dev/null 2>&1");
        EXPECT_EQ(run.status, 64) << run.output;
        EXPECT_NE(run.output.find("no PATH"), std::string::npos) << run.output;
    }
}

TEST(CreateOptions, LinksAreRefusedFollowedOrSkipped)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/a.txt", {'a'});
    WriteFileBytes(tree / "app/dir/b.txt", {'b', 'b'});
    WriteFileBytes(tree / "outside/c.txt", {'c', 'c', 'c'});
    // A relative target is resolved from the folder that holds the link. The three links lead to a
    // file beside them, to a folder inside the tree and to a folder outside it.
    ASSERT_EQ(symlink("a.txt", (tree / "app/la").c_str()), 0);
    ASSERT_EQ(symlink("dir", (tree / "app/ld").c_str()), 0);
    ASSERT_EQ(symlink("../outside", (tree / "app/lo").c_str()), 0);
    // The archive gets a folder of its own, so that listing it shows anything a refused run leaves
    // behind, under whatever name.
    std::filesystem::create_directories(tree / "out");
    const std::string out = (tree / "out/a.rar");
    const std::string create = Quote(TOOL) + " create -q -o " + Quote(out) + " -C " + Quote((tree / "app")) + " . ";
    {
        SCOPED_TRACE("refused by default");
        const CommandRun run = RunCommand(create + "2>&1");
        EXPECT_EQ(run.status, 65) << run.output;
        EXPECT_NE(run.output.find("la: is a symbolic link"), std::string::npos) << run.output;
        // The refusal must leave neither an archive nor a temporary file.
        EXPECT_TRUE(ListFolder(tree / "out").empty());
    }
    {
        SCOPED_TRACE("--skip-links");
        const CommandRun run = RunCommand(create + "--skip-links 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        // Every skipped link has to be named although -q is given, so that nothing goes missing
        // from the archive silently.
        for (const char* link : {"la: ", "ld: ", "lo: "})
            EXPECT_NE(run.output.find(link), std::string::npos) << link << " is not named: " << run.output;
        EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt"}));
    }
    {
        SCOPED_TRACE("--follow-links");
        const CommandRun run = RunCommand(create + "--follow-links 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        // What a followed link leads to is stored again under the link's name: b.txt appears in
        // both dir and ld.
        EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt", "la", "ld/", "ld/b.txt", "lo/", "lo/c.txt"}));
        const DecodedArchive decoded = DecodeArchive(out);
        // These are the stored names with backslashes, as Find wants them, not the form NamesIn
        // returns. The first pair spells out its type and the others take theirs from it.
        for (const auto& [name, bytes] : {std::pair<const char*, std::vector<uint8_t>>{"la", {'a'}},
                                          {"ld\\b.txt", {'b', 'b'}},
                                          {"lo\\c.txt", {'c', 'c', 'c'}}}) {
            const DecodedEntry* e = Find(decoded, name);
            // ASSERT, since the next line reads through the pointer.
            ASSERT_NE(e, nullptr) << name;
            EXPECT_EQ(e->bytes, bytes) << name << " holds what its link points to";
        }
    }
    {
        SCOPED_TRACE("an excluded link is not refused");
        // The pattern matches la, ld and lo, each an l and one more character. Exclusion has to
        // come before the check for links, or the default refusal would still stop the run.
        const CommandRun run = RunCommand(create + "--exclude 'l?' 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt"}));
    }
    {
        SCOPED_TRACE("not both");
        const CommandRun run = RunCommand(create + "--follow-links --skip-links 2>&1");
        EXPECT_EQ(run.status, 64) << run.output;
    }
}

TEST(CreateOptions, SourceDateEpochGivesTheSameBytesFromOtherDates)
{
    // 2001-02-03 04:05:06 UTC; the old file's date lies before it and is kept.
    constexpr std::time_t EPOCH = 981173106;
    constexpr std::time_t OLD = 946684800;   // 2000-01-01 00:00:00 UTC
    ScratchFolder tree;
    // Both dates lie after the epoch, one by 400 days and 17 seconds and the other being now, so
    // the two trees differ in nothing but dates that must be replaced.
    const std::time_t later[2] = {EPOCH + 86400 * 400 + 17, std::time(nullptr)};
    for (int copy = 0; copy < 2; copy++) {
        const std::string root = "copy" + std::to_string(copy);
        WriteFileBytes(tree / root + "/MIRA.EXE", BinaryData(20000, 4));
        WriteFileBytes(tree / root + "/doc/readme.txt", TextData(5000, 5));
        WriteFileBytes(tree / root + "/old.txt", TextData(300, 6));
        // Dates are set after all files are written, because creating a file in a folder changes
        // that folder's own date. The empty path stands for the root of the copy.
        for (const char* path : {"/MIRA.EXE", "/doc/readme.txt", "/doc", ""})
            SetModified((tree / root + path), later[copy]);
        // Setting a file's date does not change its folder's, so this may follow the loop above.
        SetModified((tree / root + "/old.txt"), OLD);
    }
    Bytes archives[2];
    for (int copy = 0; copy < 2; copy++) {
        const std::string out = (tree / "out" + std::to_string(copy) + ".rar");
        const ProcessResult run = RunProcess({TOOL, "create", "-q", "-o", out, "-C", (tree / "copy" + std::to_string(copy)), "."},
                                             {{"TZ", "UTC"}, {"SOURCE_DATE_EPOCH", std::to_string(EPOCH)}}, tree.Root());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        archives[copy] = ReadFileBytes(out);
    }
    // Two empty results would compare equal, so this must come before the comparison.
    ASSERT_FALSE(archives[0].empty());
    EXPECT_TRUE(archives[0] == archives[1]) << "the two builds differ";
    // Dates later than the epoch are the epoch in DOS form; the one before it is its own.
    constexpr uint32_t EPOCH_DOS = (21u << 9 | 2u << 5 | 3u) << 16 | (4u << 11 | 5u << 5 | 3u);
    // The upper half is the date: years since 1980, month, day. The lower half is the time, with
    // seconds counted in twos. The year 2001 is thus 21 and 6 seconds are 3, while midnight on
    // 2000-01-01 is 20, 1, 1 over a zero time.
    constexpr uint32_t OLD_DOS = (20u << 9 | 1u << 5 | 1u) << 16;
    const DecodedArchive decoded = DecodeArchive((tree / "out0.rar"));
    // MIRA.EXE, doc, doc/readme.txt and old.txt. The folder is an entry too, and the loop below
    // checks its date with the others.
    ASSERT_EQ(decoded.entries.size(), 4u);
    for (const DecodedEntry& e : decoded.entries)
        EXPECT_EQ(e.header.fileTime, e.name == "old.txt" ? OLD_DOS : EPOCH_DOS) << e.name;
    // Dates are local time: nine hours east, the same moment is 13:05:06, hence TZ=UTC.
    const ProcessResult east = RunProcess({TOOL, "create", "-q", "-o", (tree / "east.rar"), "-C", (tree / "copy0"), "MIRA.EXE"},
                                          {{"TZ", "JST-9"}, {"SOURCE_DATE_EPOCH", std::to_string(EPOCH)}}, tree.Root());
    ASSERT_EQ(east.exitCode, 0) << east.err;
    const DecodedArchive eastDecoded = DecodeArchive((tree / "east.rar"));
    ASSERT_EQ(eastDecoded.entries.size(), 1u);
    // In a TZ value the sign counts hours to the west, so JST-9 is nine hours east. Adding to the
    // hour field is enough, as 4 + 9 = 13 stays within the day and the date half does not change.
    EXPECT_EQ(eastDecoded.entries[0].header.fileTime, EPOCH_DOS + (9u << 11));

    // The values are a word, digits with a letter behind, a negative number, a leading blank and a
    // number too large for 64 bits. Functions of the strtol family would take the blank and stop
    // quietly at the letter, so each must be refused on purpose.
    for (const char* malformed : {"soon", "12x", "-5", " 981173106", "99999999999999999999999"}) {
        SCOPED_TRACE(malformed);
        const ProcessResult run = RunProcess({TOOL, "create", "-q", "-o", (tree / "bad.rar"), "-C", (tree / "copy0"), "."},
                                             {{"SOURCE_DATE_EPOCH", malformed}}, tree.Root());
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_NE(run.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << run.err;
        // The rounds share one output name, so a file left by any of them would show here.
        EXPECT_FALSE(Exists((tree / "bad.rar")));
    }
}

TEST(CreateOptions, DashWritesTheArchiveToStandardOutput)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/MIRA.EXE", BinaryData(50000, 7));
    WriteFileBytes(tree / "app/doc/readme.txt", TextData(8000, 8));
    WriteFileBytes(tree / "app/packed.zip", RandomData(4000, 9));   // stored when not solid: written over in place
    const std::string app = (tree / "app");
    const std::map<std::string, std::string> env = {{"TZ", "UTC"}};
    // This archive is the reference for the next case. TZ is the same in both runs, since the
    // stored dates are local time and would otherwise differ.
    const ProcessResult toFile = RunProcess({TOOL, "create", "-o", (tree / "file.rar"), "-C", app, "."}, env, tree.Root());
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    {
        SCOPED_TRACE("the same bytes as written to a file, the summary on standard error");
        const ProcessResult run = RunProcess({TOOL, "create", "-o", "-", "-C", app, "."}, env, tree.Root());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Compared as one truth value, so that a mismatch does not print tens of thousands of
        // bytes.
        EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == ReadFileBytes((tree / "file.rar")));
        // The summary has to move to standard error, because text on standard output would be
        // mixed into the archive. Folders are not counted: the three files are MIRA.EXE,
        // doc/readme.txt and packed.zip.
        EXPECT_NE(run.err.find("standard output: 3 files"), std::string::npos) << run.err;
    }
    {
        SCOPED_TRACE("into a pipe, which cannot seek, with a stored entry");
        const ProcessResult stored =
            RunProcess({TOOL, "create", "--no-solid", "-o", (tree / "stored.rar"), "-C", app, "."}, env, tree.Root());
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        // Makes sure that the tree really yields a stored entry. Without one, the pipe run below
        // would pass without testing what it is for.
        ASSERT_NE(stored.out.find("1 stored"), std::string::npos) << stored.out;
        // A pipeline's status is that of its last command, here cat, so a failure of the tool
        // shows in the comparison of bytes and not in the status.
        const CommandRun run = RunCommand("TZ=UTC " + Quote(TOOL) + " create -q --no-solid -o - -C " + Quote(app) + " . | cat");
        ASSERT_EQ(run.status, 0);
        EXPECT_TRUE(Bytes(run.output.begin(), run.output.end()) == ReadFileBytes((tree / "stored.rar")));
    }
    {
        SCOPED_TRACE("a file inside the tree that standard output goes to is not packed");
        // The shell creates self.rar before it starts the tool, so the file already exists when
        // the tree is read and would be packed if the tool did not recognise its own output.
        const CommandRun run = RunCommand("cd " + Quote(app) + " && " + Quote(TOOL) + " create -q -o - . > self.rar");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(NamesIn((tree / "app/self.rar")), (std::vector<std::string>{"MIRA.EXE", "doc/", "doc/readme.txt", "packed.zip"}));
    }
    {
        SCOPED_TRACE("a refusal writes nothing there");
        // The path climbs out with "..", which is refused. Nothing may have been written by then,
        // as bytes sent to standard output cannot be taken back.
        const ProcessResult run = RunProcess({TOOL, "create", "-o", "-", "-C", app, "../app"}, env, tree.Root());
        EXPECT_EQ(run.exitCode, 65);
        EXPECT_TRUE(run.out.empty());
    }
    {
        SCOPED_TRACE("a failed write is a failure");
        // Every write to /dev/full fails as if the disk were full, so the tool has to notice the
        // error and return 73, not 0.
        const CommandRun run = RunCommand(Quote(TOOL) + " create -q -o - -C " + Quote(app) + " . > /dev/full 2>/dev/null");
        EXPECT_EQ(run.status, 73);
    }
    {
        SCOPED_TRACE("never to a terminal");
        // `script` runs the command on a pseudo-terminal, and its -e passes the command's status
        // on. The command is quoted twice because it is one argument here and is then parsed by a
        // second shell.
        const CommandRun run = RunCommand("script -qec " + Quote(Quote(TOOL) + " create -o - -C " + Quote(app) + " .") + " /dev/null");
        EXPECT_EQ(run.status, 64) << run.output;
        EXPECT_NE(run.output.find("standard output is a terminal"), std::string::npos) << run.output;
    }
}

TEST(CreateOptions, EachFolderWithoutFilesIsWarnedOf)
{
    ScratchFolder tree;
    WriteFileBytes(tree / "app/a.txt", {'a'});
    WriteFileBytes(tree / "app/full/f.txt", {'f'});
    std::filesystem::create_directories(tree / "app/empty");
    std::filesystem::create_directories(tree / "app/outer/inner");
    // Both outer and outer/inner are expected: a folder counts as empty when no file lies anywhere
    // below it, even if it holds another folder. The warnings must come in spite of -q.
    const ProcessResult run = RunProcess({TOOL, "create", "-q", "-o", (tree / "out.rar"), "-C", (tree / "app"), "."}, {}, tree.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* folder : {"warning: empty/: holds no file", "warning: outer/: holds no file", "warning: outer/inner/: holds no file"})
        EXPECT_NE(run.err.find(folder), std::string::npos) << folder << " in: " << run.err;
    // A folder with a file must not be named, so that the warning keeps its meaning.
    EXPECT_EQ(run.err.find("full/"), std::string::npos) << run.err;
    const std::vector<std::string> names = NamesIn((tree / "out.rar"));
    EXPECT_NE(std::find(names.begin(), names.end(), "empty/"), names.end()) << "the folder is still stored";
}

TEST(CreateOptions, ProgressBarOnlyOnATerminal)
{
    ScratchFolder tree;
    // The bar is drawn at once (MIRA_PROGRESS_DELAY=0), so that no speed of the machine decides
    // whether it shows; the file takes several steps of progress.
    WriteFileBytes(tree / "app/big.bin", RandomData(3 << 19, 9));
    // The assignment in front sets the variable for this one command. It is part of the string, so
    // it also takes effect in the shell that `script` starts.
    const std::string create = "MIRA_PROGRESS_DELAY=0 " + Quote(TOOL) + " create -5 -o " + Quote((tree / "out.rar")) + " -C " + Quote((tree / "app")) + " .";
    {
        SCOPED_TRACE("standard error not a terminal");
        const ProcessResult run = RunProcess({TOOL, "create", "-5", "-o", (tree / "out.rar"), "-C", (tree / "app"), "."}, {}, tree.Root());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    {
        SCOPED_TRACE("a terminal");
        // Only standard output is sent away, inside the pseudo-terminal, so standard error is
        // still a terminal and the output caught here is that of the bar.
        const CommandRun run = RunCommand("script -qec " + Quote(create + " >/dev/null") + " /dev/null");
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* part : {"%", "MB/s", "left", "big.bin", "[#"})
            EXPECT_NE(run.output.find(part), std::string::npos) << part << " in: " << run.output;
    }
    {
        SCOPED_TRACE("a terminal, -q");
        // Here standard output is not sent away, so the empty result shows that -q silences both
        // the bar and the summary. It also stands after the PATH, where it must still be taken as
        // an option.
        const CommandRun run = RunCommand("script -qec " + Quote(create + " -q") + " /dev/null");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
    }
}
