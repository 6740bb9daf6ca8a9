// mira-archive extract on archives the writer made: the sample payload comes back byte for byte
// with its dates, the names are printed as the installer shows them, and a damaged archive ends
// with the driver's code and its message. The extraction runs on libos2: in $OS2PREFIX's machine
// when it is set, else in one of its own that it removes, and the machine's faults reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/installer/host_tree.h"
#include "tests/installer/process.h"
#include "tests/support/archive_builder.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

// Packs the tree's folder `payload` into the tree's file `archive`; the writer's exit status.
int Pack(const ScratchFolder& tree, const std::string& archive)
{
    return RunProcess({TOOL, "create", "-q", "-o", tree / archive, "-C", tree / "payload", "."}, {}, tree.Root())
        .exitCode;
}

TEST(ExtractTool, ReproducesTheSamplePayloadWithItsDates)
{
    ScratchFolder tree;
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
        EXPECT_NE(run.out.find("DATA/DICT.DAT\n"), std::string::npos);
        EXPECT_NE(run.out.find("MIRA.EXE\n"), std::string::npos);
    }
}

TEST(ExtractTool, AFlippedByteEndsWithTheChecksumCodeAndTheMessage)
{
    ScratchFolder tree;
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
    ScratchFolder tree;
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
        {"DosSetFileInfo", 10, 1},  // the first date cannot be set: the date step's status
        {"os2_calloc", 9, 0},       // no memory for the driver's context
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchFolder tree;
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

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every way an extraction ends has a status of its own, and standard error says what happened,
// OS/2 errors by name. Nothing is made for a file that holds no archive.
TEST(ExtractTool, EachEndHasItsOwnStatusAndReason)
{
    const TestEntry a = StoredEntry("A.TXT", "first");
    TestEntry brokenDirectory = StoredEntry("SUB", "");
    brokenDirectory.flags |= 0x00E0;
    brokenDirectory.fileAttr = 0x10;
    brokenDirectory.breakCrc = true;
    TestEntry wrongCrc = StoredEntry("B.TXT", "second");
    wrongCrc.dataCrc ^= 1;
    TestEntry newer = StoredEntry("NEW.TXT", "newer");
    newer.unpVer = 29;
    TestEntry continued = a;
    continued.flags |= 0x0001;
    Bytes brokenMain = MarkerBytes();
    Append(brokenMain, MainHeaderBytes(0x0008, true));
    Append(brokenMain, EntryBytes(a));
    Bytes cut = BuildArchive({a, StoredEntry("B.TXT", "second")});
    cut.resize(cut.size() - 30);   // into the second entry's header
    const Bytes plain = BuildArchive({a, StoredEntry("SUB/B.TXT", "second")});

    struct Case {
        const char* what;
        Bytes archive;        // written as FILE; empty: FILE does not exist
        const char* fault;
        const char* prepare;  // "dir": DIR exists before; "file": a file stands at DIR's name
        int status;
        const char* reason;   // on standard error
        bool dirMade;
        size_t files;         // left in DIR
    };
    const Case cases[] = {
        {"extracted", plain, "", "", 0, "", true, 2},
        {"an unknown unpack version", BuildArchive({a, newer}), "", "", 1, "NEW.TXT needs unpack version 29", true, 1},
        {"FILE missing", {}, "", "", 66, "cannot be read: No such file or directory", false, 0},
        {"no archive in FILE", FakeImage(3000), "", "", 2, "no archive found in this file", false, 0},
        {"main header refused", brokenMain, "", "", 2, "main header is refused (its checksum fails)", false, 0},
        {"first entry continues a volume", BuildArchive({continued}), "", "", 2, "continues a previous volume", true, 0},
        {"a checksum fails", BuildArchive({a, wrongCrc}), "", "", 3, "B.TXT: its checksum fails", true, 1},
        {"a directory header fails", BuildArchive({brokenDirectory, a}), "", "", 3,
         "SUB: its header's checksum fails", true, 0},
        {"a name leading outside", BuildArchive({StoredEntry("../OUT.TXT", "x"), a}), "", "", 4,
         "cannot be written under", true, 1},
        {"damaged before its end", cut, "", "", 13, "damaged before its end", true, 1},
        // The entry's folder cannot be made, so its file cannot be created; the date step then
        // finds no file, but the create is what was refused.
        {"an entry's file cannot be created", plain, "DosCreateDir", "dir", 73,
         "SUB/B.TXT cannot be created under", true, 1},
        {"DIR cannot be made", plain, "DosCreateDir", "", 11,
         "out cannot be made: OS/2 error 5 (ERROR_ACCESS_DENIED: access denied)", false, 0},
        {"DIR is a file", plain, "", "file", 11, "out is a file, not a directory", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder tree;
        if (!c.archive.empty())
            WriteFile(tree / "in.rar", Text(c.archive));
        if (std::string(c.prepare) == "dir")
            std::filesystem::create_directories(tree / "out");
        if (std::string(c.prepare) == "file")
            WriteFile(tree / "out", "a file");
        const ProcessResult run = RunProcess({TOOL, "extract", tree / "in.rar", tree / "out"},
                                             {{"OS2PREFIX", tree / "prefix"}, {"OS2FAULT", c.fault}}, tree.Root());
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << "missing: " << c.reason << "\n" << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
        }
        const bool dirMade = std::filesystem::is_directory(tree / "out");
        EXPECT_EQ(dirMade, c.dirMade);
        EXPECT_EQ(dirMade ? FilesUnder(tree / "out").size() : 0, c.files);
    }

    ScratchFolder tree;
    const ProcessResult noDirectory = RunProcess({TOOL, "extract", tree / "in.rar"}, {}, tree.Root());
    EXPECT_EQ(noDirectory.exitCode, 64) << noDirectory.err;
    EXPECT_NE(noDirectory.err.find("DIR is required"), std::string::npos) << noDirectory.err;
}

// An archive of the old format has no main-header checksum: the installer's extraction takes it
// whole, as list and test do.
TEST(ExtractTool, AnOldFormatInstallerComesOutWhole)
{
    ScratchFolder tree;
    WriteFile(tree / "old.exe", Text(BuildOldFormatInstaller({OldFormatStoredEntry("OLD.TXT", "old-format data"),
                                                              OldFormatStoredEntry("SUB/TWO.TXT", "and more")},
                                                             3000)));
    for (const char* command : {"list", "test"}) {
        const ProcessResult run = RunProcess({TOOL, command, tree / "old.exe"}, {}, tree.Root());
        EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.out << run.err;
    }
    const ProcessResult run =
        RunProcess({TOOL, "extract", tree / "old.exe", tree / "out"}, {{"OS2PREFIX", tree / "prefix"}}, tree.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::map<std::string, std::string> expected = {{"OLD.TXT", "old-format data"}, {"SUB/TWO.TXT", "and more"}};
    EXPECT_EQ(FilesUnder(tree / "out"), expected);
}

TEST(ExtractTool, APrefixThatCannotBeMadeEndsBeforeTheExtraction)
{
    ScratchFolder tree;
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
    ScratchFolder tree;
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

// Under a file-size limit (ulimit -f) the write that reaches it fails as on a full disk: both
// commands end with their status and a reason instead of dying of SIGXFSZ, and leave neither the
// cut-short file under its final name nor the archive's temporary file.
TEST(ExtractTool, AFileSizeLimitIsAFullDiskToExtractAndCreate)
{
    constexpr long LIMIT = 64 * 1024;   // below the sample's largest files, above its small ones
    ScratchFolder tree;
    StageSample(tree / "payload");
    ASSERT_EQ(Pack(tree, "sample.rar"), 0);
    const auto payload = FilesUnder(tree / "payload");

    const ProcessResult extract = RunProcess({TOOL, "extract", tree / "sample.rar", tree / "out"},
                                             {{"OS2PREFIX", tree / "prefix"}}, tree.Root(), 120, LIMIT);
    EXPECT_EQ(extract.exitCode, 3) << extract.err;
    EXPECT_NE(extract.err.find("The disk is full."), std::string::npos) << extract.err;
    const auto extracted = FilesUnder(tree / "out");
    EXPECT_FALSE(extracted.empty());
    for (const auto& [name, content] : extracted)
        EXPECT_EQ(content, payload.at(name)) << name << ": only whole files are left";
    EXPECT_LT(extracted.size(), payload.size());

    std::filesystem::create_directories(tree / "big");
    const ProcessResult create = RunProcess({TOOL, "create", "-q", "-1", "-o", tree / "big/made.rar", "-C",
                                             tree / "payload", "."},
                                            {}, tree.Root(), 120, LIMIT);
    EXPECT_EQ(create.exitCode, 73) << create.err;   // a write that failed
    EXPECT_FALSE(create.err.empty());
    EXPECT_TRUE(std::filesystem::is_empty(tree / "big")) << "no archive and no temporary file";
}

namespace {

TestEntry Dated(TestEntry entry, uint32_t fileTime)
{
    entry.fileTime = fileTime;
    return entry;
}

TestEntry WithWrongChecksum(TestEntry entry)
{
    entry.dataCrc ^= 1;
    return entry;
}

TestEntry Folder(const std::string& name, uint8_t unpVer)
{
    TestEntry entry = StoredEntry(name, "");
    entry.fileAttr = 0x10;
    entry.unpVer = unpVer;
    return entry;
}

// A DOS date and time of those fields, each taken as it is, however wrong.
constexpr uint32_t DosTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hours)
{
    return (((year - 1980) << 9 | month << 5 | day) << 16) | hours << 11;
}

}  // namespace

// The installer's verdict given three ways: where extract fails, test fails with the reason on
// the entry's line and list marks it; where extract succeeds, so do both. Each shape stands
// between two good entries.
TEST(ExtractTool, TestAndListGiveTheVerdictOfExtract)
{
    const std::string longName(130, '\x82');   // é: 130 bytes here, 260 on a UTF-8 host
    const struct {
        const char* what;
        std::vector<TestEntry> shape;
        const char* reason;   // on test's line of the failing entry; nullptr: every entry sound
        int extractStatus;
    } cases[] = {
        {"a date of zero with a time", {Dated(StoredEntry("D.TXT", "d"), 0x5C21)}, "date not valid", 10},
        {"month 13", {Dated(StoredEntry("D.TXT", "d"), DosTime(2001, 13, 5, 10))}, "date not valid", 10},
        {"day 0", {Dated(StoredEntry("D.TXT", "d"), DosTime(2001, 2, 0, 10))}, "date not valid", 10},
        {"hour 24", {Dated(StoredEntry("D.TXT", "d"), DosTime(2001, 2, 3, 24))}, "date not valid", 10},
        // Written and checked before its date step: the checksum is what ends the walk.
        {"month 13 and a checksum that fails", {WithWrongChecksum(Dated(StoredEntry("D.TXT", "d"), DosTime(2001, 13, 5, 10)))},
         "checksum mismatch", 3},
        {"a folder of unpack version 29", {Folder("DIR", 29)}, "unsupported unpack version 29", 1},
        {"a folder of unpack version 12", {Folder("DIR", 12)}, "unsupported unpack version 12", 1},
        {"a file, then a folder of its name", {StoredEntry("A", "a"), StoredEntry("A\\B", "b")},
         "its folder is a file: A", 73},
        {"a folder, then a file of its name in another case", {StoredEntry("a\\B", "b"), StoredEntry("A", "a")},
         "a folder of the archive's name", 73},
        {"a name longer than the host's NAME_MAX", {StoredEntry(longName, "x")}, "name too long for this host", 73},
        {"a device name", {StoredEntry("SUB\\Lpt1.Txt", "x")}, "not written: names an OS/2 device", 4},
        {"a trailing dot", {StoredEntry("DADIDED.SET.", "x")}, "not written: a part ends in a dot or blank", 4},
        // What the installer takes: the second replaces the first; a folder entry makes nothing.
        {"two names in two cases", {StoredEntry("C.TXT", "1"), StoredEntry("c.txt", "2")}, nullptr, 0},
        {"a folder entry, then a file of its name", {Folder("A", 20), StoredEntry("A", "a")}, nullptr, 0},
        {"a date of zero", {Dated(StoredEntry("D.TXT", "d"), 0)}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder tree;
        std::vector<TestEntry> entries = {StoredEntry("FIRST.TXT", "1")};
        entries.insert(entries.end(), c.shape.begin(), c.shape.end());
        entries.push_back(StoredEntry("LAST.TXT", "2"));
        const Bytes archive = BuildArchive(entries);
        WriteFile(tree / "shape.rar", std::string(archive.begin(), archive.end()));
        const ProcessResult extracted = RunProcess({TOOL, "extract", "-q", tree / "shape.rar", tree / "out"}, {}, tree.Root());
        const ProcessResult tested = RunProcess({TOOL, "test", tree / "shape.rar"}, {}, tree.Root());
        const ProcessResult listed = RunProcess({TOOL, "list", tree / "shape.rar"}, {}, tree.Root());
        EXPECT_EQ(extracted.exitCode, c.extractStatus) << extracted.err;
        // test ends as extract does: the same number for the same verdict.
        EXPECT_EQ(tested.exitCode, c.extractStatus) << tested.out;
        EXPECT_EQ(listed.exitCode, 0) << listed.out;
        if (c.reason != nullptr) {
            EXPECT_NE(tested.out.find(std::string("\n") + c.reason), std::string::npos) << tested.out;
            EXPECT_NE(listed.out.find("\nx "), std::string::npos) << listed.out;
            // A refused name is named by extract too, with the same reason.
            const std::string notWritten = "not written: ";
            if (std::string(c.reason).rfind(notWritten, 0) == 0) {
                EXPECT_NE(extracted.err.find(c.reason + notWritten.size()), std::string::npos) << extracted.err;
            }
        } else {
            EXPECT_EQ(listed.out.find("\nx "), std::string::npos) << listed.out;
        }
    }
}
