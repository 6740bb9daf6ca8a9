// The extraction driver (the same source the installer runs) on libos2, each case in an emulated
// machine of its own: what it writes, keeps, passes over and refuses, and the code each walk ends
// with, also when the machine's disk, open or date calls fail.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "archive/entry_verdict.h"
#include "archive/extract.h"
#include "os2emu_display.h"
#include "os2emu_faults.h"
#include "os2emu_files.h"
#include "tests/installer/host_tree.h"
#include "tests/support/archive_builder.h"
#include "tests/support/real_archives.h"
#include "tools/extract_headless/headless_front.h"

namespace {

constexpr uint32_t DATE_A = 0x2A8E5C21;   // 2001-04-14 11:33:02
constexpr uint32_t DATE_B = 0x1C2F6000;   // 1994-01-15 12:00:00
constexpr int32_t ACCESS_DENIED = 5;
constexpr int32_t WRITE_PROTECT = 19;
constexpr int32_t OPEN_FAILED = 110;

// A temporary folder holding a machine's prefix, with the layer and PM reset onto it, no faults,
// no host hook and the tool's front open; all of it undone at the end. Paths below are on drive
// C:, whose host folder is the prefix's drive_c.
class MachineTree {
public:
    MachineTree()
    {
        ::setenv("OS2PREFIX", (folder_ / "prefix").c_str(), 1);
        Os2SetFaults("");
        Os2SetHostHook(nullptr, nullptr);
        Os2ResetLayer();
        Os2EmuReset();
        ready_ = Os2InitializeLayer() == 0 && OpenHeadlessFront();
        driveC_ = folder_ / "prefix/drive_c";
    }
    ~MachineTree()
    {
        CloseHeadlessFront();
        Os2SetHostHook(nullptr, nullptr);
        Os2SetFaults("");
        Os2ResetLayer();
        Os2EmuReset();
        ::unsetenv("OS2PREFIX");
    }
    MachineTree(const MachineTree&) = delete;
    MachineTree& operator=(const MachineTree&) = delete;

    bool Ready() const { return ready_; }
    // The host folder of C:, and host paths below it.
    const std::string& Root() const { return driveC_; }
    std::string operator/(const std::string& relative) const { return driveC_ + "/" + relative; }
    // The OS/2 path on C: of a path below it.
    static std::string Os2(std::string relative)
    {
        for (char& c : relative) {
            if (c == '/')
                c = '\\';
        }
        return "C:\\" + relative;
    }
    // The whole temporary folder: the prefix and everything in it.
    const ScratchFolder& Folder() const { return folder_; }

private:
    ScratchFolder folder_;
    std::string driveC_;
    bool ready_ = false;
};

// The OS/2 path of an existing host path through drive Z:, as the tool gives it to the driver.
std::string ZPath(const std::string& host)
{
    std::string os2Path;
    EXPECT_TRUE(Os2PathOfHost(host, os2Path)) << host;
    EXPECT_EQ(os2Path.substr(0, 3), "Z:\\") << host;
    return os2Path;
}

struct Extraction {
    int32_t code;
    std::string names;      // as the target field showed them, one a line
    std::string messages;   // message box texts
    std::string target;     // the target text after the call
};

// The archive is a host file, reached through Z:; the target is an OS/2 path.
Extraction Extract(const std::string& archive, const std::string& target)
{
    char archivePath[260] = {};
    char targetDir[260] = {};
    std::strncpy(archivePath, ZPath(archive).c_str(), sizeof archivePath - 1);
    std::strncpy(targetDir, target.c_str(), sizeof targetDir - 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int32_t code = ExtractArchive(archivePath, targetDir);
    Extraction run{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr(), targetDir};
    return run;
}

std::string ArchiveFile(const std::vector<TestEntry>& entries, uint16_t mainFlags = 0)
{
    return WriteTempFile(BuildArchive(entries, mainFlags));
}

TestEntry Dated(TestEntry e, uint32_t fileTime)
{
    e.fileTime = fileTime;
    return e;
}

std::set<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::set<std::string> names;
    for (const auto& [name, content] : files)
        names.insert(name);
    return names;
}

const char* const NO_COPY = "message: I can't copy the program file.\n";
const char* const DISK_FULL = "message: The disk is full.\n";
const char* const NO_WRITE = "message: The target cannot be written.\n";
const char* const NAME_TOO_LONG = "message: A name in the archive is too long for this target.\n";

TEST(ExtractDriver, WritesEveryEntryWithItsContentAndDateAndShowsItsName)
{
    const time_t started = std::time(nullptr);
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    TestEntry directory = StoredEntry("EMPTY", "");
    directory.fileAttr = 0x10;
    directory.flags = 0x80E0;
    const std::string archive = ArchiveFile({Dated(StoredEntry("MIRA.EXE", "MZ program"), DATE_A),
                                             Dated(StoredEntry("SUB/DEEP/DATA.BIN", std::string(5000, '\7')), DATE_B),
                                             directory, Dated(StoredEntry("EMPTY.TXT", ""), DATE_A)});
    const Extraction run = Extract(archive, tree.Os2("target"));
    // Only the last-write date comes from the archive: the last access is still the writing's
    // (looked at before the files are read, which may move it).
    struct stat written = {};
    ASSERT_EQ(stat((tree / "target/MIRA.EXE").c_str(), &written), 0);
    EXPECT_GE(written.st_atime, started - 2);

    EXPECT_EQ(run.code, EXTRACT_OK);
    EXPECT_EQ(run.target.back(), '\\');   // the caller's text gets the backslash
    EXPECT_EQ(run.names, "MIRA.EXE\nSUB\\DEEP\\DATA.BIN\nEMPTY.TXT\n");
    EXPECT_EQ(run.messages, "");
    const auto files = FilesUnder(tree / "target");
    EXPECT_EQ(Names(files), (std::set<std::string>{"MIRA.EXE", "SUB/DEEP/DATA.BIN", "EMPTY.TXT"}));
    EXPECT_EQ(files.at("MIRA.EXE"), "MZ program");
    EXPECT_EQ(files.at("SUB/DEEP/DATA.BIN"), std::string(5000, '\7'));
    EXPECT_EQ(ModificationTime(tree / "target/MIRA.EXE"), DosTimeToHost(DATE_A));
    EXPECT_EQ(ModificationTime(tree / "target/SUB/DEEP/DATA.BIN"), DosTimeToHost(DATE_B));
    EXPECT_FALSE(Exists(tree / "target/EMPTY"));   // directories come only as parents of files
}

// An entry that lands on the settings file at the top of the target keeps an existing one, as
// OS/2 compares names: in any case, through "." components; the file it keeps gets the archive's
// date. An entry in a folder replaces the old file under its own name. A new settings file comes
// out under its own name, with no temporary file left beside it.
TEST(ExtractDriver, KeepsAnExistingSettingsFileButGivesItTheArchiveDate)
{
    const struct {
        const char* what;
        const char* existing;   // below the target, as the host names it; nullptr: none
        const char* entry;
        const char* left;       // the one file of that name afterwards, as the host names it
        bool kept;
    } cases[] = {
        {"the exact name", "DADIDED.SET", "DADIDED.SET", "DADIDED.SET", true},
        {"an old file in lower case", "dadided.set", "DADIDED.SET", "dadided.set", true},
        {"an entry in lower case", "DADIDED.SET", "dadided.set", "DADIDED.SET", true},
        {"an entry in mixed case", "DADIDED.SET", "DaDiDeD.sEt", "DADIDED.SET", true},
        {"an entry through the current folder", "DADIDED.SET", ".\\DADIDED.SET", "DADIDED.SET", true},
        {"an entry through two", "DADIDED.SET", ".\\.\\dadided.set", "DADIDED.SET", true},
        {"a settings file in a folder", "SUB/DADIDED.SET", "SUB\\DADIDED.SET", "SUB/DADIDED.SET", false},
        {"none yet", nullptr, "DADIDED.SET", "DADIDED.SET", false},
        {"none yet, an entry in lower case", nullptr, ".\\dadided.set", "dadided.set", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        if (c.existing != nullptr)
            WriteFile(tree / (std::string("target/") + c.existing), "the user's settings");
        else
            std::filesystem::create_directories(tree / "target");
        const std::string archive =
            ArchiveFile({Dated(StoredEntry(c.entry, "defaults"), DATE_B), StoredEntry("AFTER.TXT", "after")});
        const Extraction run = Extract(archive, tree.Os2("target"));

        EXPECT_EQ(run.code, EXTRACT_OK);
        EXPECT_EQ(run.messages, "");
        const auto files = FilesUnder(tree / "target");
        EXPECT_EQ(Names(files), (std::set<std::string>{c.left, "AFTER.TXT"}));
        ASSERT_EQ(files.count(c.left), 1u);
        EXPECT_EQ(files.at(c.left), c.kept ? "the user's settings" : "defaults");
        EXPECT_EQ(ModificationTime(tree / (std::string("target/") + c.left)), DosTimeToHost(DATE_B));
        EXPECT_EQ(files.at("AFTER.TXT"), "after");
    }
}

// The machine's rules, not the host's: the target and the old files are found in any case; a
// replaced file takes the entry's name.
TEST(ExtractDriver, FindsTheTargetAndOldFilesInAnyCase)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    WriteFile(tree / "Target/sub/readme.txt", "old");
    const Extraction run = Extract(ArchiveFile({StoredEntry("SUB\\README.TXT", "new")}), tree.Os2("TARGET"));
    EXPECT_EQ(run.code, EXTRACT_OK);
    EXPECT_EQ(run.names, "SUB\\README.TXT\n");
    EXPECT_EQ(FilesUnder(tree.Root()), (std::map<std::string, std::string>{{"Target/sub/README.TXT", "new"}}));
}

TEST(ExtractDriver, ReadOnlyFilesAreReplacedExceptTheSettingsFileWhichEndsTheWalk)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    WriteFile(tree / "target/README.TXT", "old");
    chmod((tree / "target/README.TXT").c_str(), 0444);
    const Extraction replaced = Extract(ArchiveFile({StoredEntry("README.TXT", "new")}), tree.Os2("target"));
    EXPECT_EQ(replaced.code, EXTRACT_OK);
    EXPECT_EQ(ReadFile(tree / "target/README.TXT"), "new");

    WriteFile(tree / "target/DADIDED.SET", "mine");
    chmod((tree / "target/DADIDED.SET").c_str(), 0444);
    const Extraction kept = Extract(ArchiveFile({StoredEntry("DADIDED.SET", "defaults"), StoredEntry("AFTER.TXT", "x")}),
                             tree.Os2("target"));
    EXPECT_EQ(kept.code, ACCESS_DENIED);   // the date step cannot open it for writing
    EXPECT_EQ(kept.messages, NO_COPY);
    EXPECT_EQ(ReadFile(tree / "target/DADIDED.SET"), "mine");
    EXPECT_FALSE(Exists(tree / "target/AFTER.TXT"));
}

std::vector<TestEntry> SixEntries()
{
    std::vector<TestEntry> entries;
    for (char digit = '1'; digit <= '6'; digit++)
        entries.push_back(StoredEntry(std::string("F") + digit + ".TXT", std::string("content ") + digit));
    return entries;
}

Bytes Cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Offset of entry `index` (from 0) in an archive of the given entries.
size_t EntryOffset(const std::vector<TestEntry>& entries, size_t index)
{
    size_t offset = MarkerBytes().size() + MainHeaderBytes(0).size();
    for (size_t i = 0; i < index; i++)
        offset += EntryBytes(entries[i]).size();
    return offset;
}

TEST(ExtractDriver, EachFailureEndsTheWalkWithItsCodeAndKeepsWhatCameBefore)
{
    struct Case {
        const char* what;
        std::function<Bytes()> archive;
        int32_t code;   // every failure is shown, once
        std::set<std::string> files;
    };
    const std::vector<TestEntry> six = SixEntries();
    auto changed = [&](size_t index, const std::function<void(TestEntry&)>& change) {
        std::vector<TestEntry> entries = six;
        change(entries[index]);
        return BuildArchive(entries);
    };
    const std::set<std::string> none;
    const Case cases[] = {
        {"checksum of the fifth entry", [&] { return changed(4, [](TestEntry& e) { e.dataCrc ^= 1; }); },
         EXTRACT_BROKEN, {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT"}},
        {"damaged header of the second entry", [&] { return changed(1, [](TestEntry& e) { e.breakCrc = true; }); },
         EXTRACT_BROKEN, {"F1.TXT"}},
        {"damaged main header",
         [&] {
             Bytes b = MarkerBytes();
             Append(b, MainHeaderBytes(0, true));
             Append(b, EntryBytes(six[0]));
             return b;
         },
         EXTRACT_NO_ARCHIVE, none},
        {"first entry continued from a volume", [&] { return changed(0, [](TestEntry& e) { e.flags |= 0x0001; }); },
         EXTRACT_NO_ARCHIVE, none},
        {"unpack version 29", [&] { return changed(2, [](TestEntry& e) { e.unpVer = 29; }); }, EXTRACT_BAD_VERSION,
         {"F1.TXT", "F2.TXT"}},
        {"unpack version 12", [&] { return changed(2, [](TestEntry& e) { e.unpVer = 12; }); }, EXTRACT_BAD_VERSION,
         {"F1.TXT", "F2.TXT"}},
        {"cut inside the third header", [&] { return Cut(BuildArchive(six), EntryOffset(six, 2) + 10); },
         EXTRACT_DAMAGED, {"F1.TXT", "F2.TXT"}},
        {"cut inside the third entry's data", [&] { return Cut(BuildArchive(six), EntryOffset(six, 3) - 3); },
         EXTRACT_BROKEN, {"F1.TXT", "F2.TXT"}},
        {"header size below 7",
         [&] {
             Bytes b = BuildArchive({six[0], six[1]});
             Append(b, BlockBytes(0x7A, 0, 5));
             Append(b, EntryBytes(six[2]));
             return b;
         },
         EXTRACT_DAMAGED, {"F1.TXT", "F2.TXT"}},
        {"no archive", [] { return FakeImage(4000); }, EXTRACT_NO_ARCHIVE, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        const Extraction run = Extract(WriteTempFile(c.archive()), tree.Os2("target"));
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.messages, NO_COPY);
        EXPECT_EQ(Names(FilesUnder(tree / "target")), c.files);
    }
}

// One host call of the machine failing with an errno value once `succeeding` of its calls went
// through: the archive's own open, an earlier file's write.
struct HostFault {
    const char* call;
    int error;
    int succeeding;
    int seen;
};

Os2HostOutcome FailHostCall(const char* callName, void* context)
{
    HostFault& fault = *static_cast<HostFault*>(context);
    if (std::strcmp(callName, fault.call) == 0 && fault.seen++ >= fault.succeeding)
        return {fault.error, -1};
    return {0, -1};
}

// Extract under the host fault (none when its call is null) and the layer's fault switch, both
// cleared again after the call.
Extraction ExtractUnderFaults(const std::string& archive, const std::string& target, HostFault fault, const char* faults)
{
    if (fault.call != nullptr)
        Os2SetHostHook(FailHostCall, &fault);
    Os2SetFaults(faults);
    const Extraction run = Extract(archive, target);
    Os2SetHostHook(nullptr, nullptr);
    Os2SetFaults("");
    return run;
}

TEST(ExtractDriver, TheMachinesFailuresEndTheWalkWithTheirCodeAndKeepWhatCameBefore)
{
    // Larger than a stream's buffer, so that its writes reach the disk before its close.
    const std::string big(100000, 'b');
    const std::vector<TestEntry> entries = {Dated(StoredEntry("F1.TXT", "one"), DATE_A),
                                            Dated(StoredEntry("BIG.BIN", big), DATE_A),
                                            Dated(StoredEntry("F3.TXT", "three"), DATE_A)};
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* what;
        HostFault host;       // call nullptr: none
        const char* faults;   // OS2FAULT's list
        int32_t code;         // every failure is shown, once
        const char* message;  // naming the cause where it is known
        Files files;
        bool dated;           // the files left have the archive's date
    } cases[] = {
        {"a disk that fills up in the second entry", {"host.write", ENOSPC, 1, 0}, "", EXTRACT_BROKEN, DISK_FULL,
         {{"F1.TXT", "one"}}, true},
        // A small file reaches the disk only when its stream is closed: the close fails, not a write.
        {"a disk full from the start", {"host.write", ENOSPC, 0, 0}, "", EXTRACT_BROKEN, DISK_FULL, {}, true},
        {"a file larger than the host allows", {"host.write", EFBIG, 1, 0}, "", EXTRACT_BROKEN, DISK_FULL,
         {{"F1.TXT", "one"}}, true},
        {"a write that fails otherwise", {"host.write", EIO, 1, 0}, "", EXTRACT_BROKEN, NO_COPY, {{"F1.TXT", "one"}},
         true},
        // Nothing was made, so the date step finds no file to open.
        {"every output refused", {"host.open", EACCES, 1, 0}, "", OPEN_FAILED, NO_WRITE, {}, true},
        {"a read-only file system", {"host.open", EROFS, 1, 0}, "", OPEN_FAILED, NO_WRITE, {}, true},
        {"a date the disk refuses to set", {"host.utimens", EROFS, 0, 0}, "", WRITE_PROTECT, NO_COPY,
         {{"F1.TXT", "one"}}, false},
        {"no memory for the context", {nullptr, 0, 0, 0}, "os2_calloc", EXTRACT_NO_MEMORY, NO_COPY, {}, true},
        {"no memory for the window", {nullptr, 0, 0, 0}, "os2_calloc:1", EXTRACT_NO_MEMORY, NO_COPY, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        const std::string archive = ArchiveFile(entries);
        const Extraction run = ExtractUnderFaults(archive, tree.Os2("target"), c.host, c.faults);

        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.messages, c.message);
        EXPECT_EQ(FilesUnder(tree / "target"), c.files);
        for (const auto& [name, content] : c.files)
            EXPECT_EQ(ModificationTime(tree / ("target/" + name)) == DosTimeToHost(DATE_A), c.dated) << name;
    }
}

// What the tools call a date the installer refuses is what the machine's date step refuses: one
// rule, checked at its edges, so that neither can drift from the other.
TEST(ExtractDriver, TheDateStepRefusesTheDatesTheVerdictRefuses)
{
    constexpr int32_t INVALID_PARAMETER = 87;
    // Year, month, day; hours, minutes, two-second steps: each field at its last valid value and the next.
    auto dos = [](uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s) {
        return (y << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | s;
    };
    const uint32_t dates[] = {0,  dos(0, 0, 0, 11, 0, 0), dos(0, 1, 1, 0, 0, 0),   dos(127, 12, 31, 23, 59, 29),
                              dos(21, 2, 31, 0, 0, 0),  dos(21, 13, 1, 0, 0, 0),  dos(21, 0, 1, 0, 0, 0),
                              dos(21, 1, 0, 0, 0, 0),   dos(21, 1, 1, 24, 0, 0),  dos(21, 1, 1, 0, 60, 0),
                              dos(21, 1, 1, 0, 0, 30)};
    for (const uint32_t date : dates) {
        SCOPED_TRACE(date);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        const Extraction run = Extract(ArchiveFile({Dated(StoredEntry("F.TXT", "f"), date)}), tree.Os2("target"));
        EXPECT_EQ(run.code, DosTimeUsable(date) ? EXTRACT_OK : INVALID_PARAMETER);
    }
}

TEST(ExtractDriver, AnOldFileIsNotPassedOffAsInstalledByAnEntryOfUnknownVersion)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    WriteFile(tree / "target/F1.TXT", "from an earlier install");
    const time_t before = ModificationTime(tree / "target/F1.TXT");
    TestEntry entry = Dated(StoredEntry("F1.TXT", "new"), DATE_A);
    entry.unpVer = 29;
    const Extraction run = Extract(ArchiveFile({entry, StoredEntry("F2.TXT", "second")}), tree.Os2("target"));
    EXPECT_EQ(run.code, EXTRACT_BAD_VERSION);
    EXPECT_EQ(ReadFile(tree / "target/F1.TXT"), "from an earlier install");
    EXPECT_EQ(ModificationTime(tree / "target/F1.TXT"), before);
    EXPECT_FALSE(Exists(tree / "target/F2.TXT"));
}

TEST(ExtractDriver, NamesLeadingOutsideTheTargetAreDecodedButNeverWritten)
{
    const std::string longName = std::string(200, 'L') + "\\" + std::string(58, 'N');   // fits 259, not the target
    const char* const names[] = {"..\\OUTSIDE.TXT", "\\OUTSIDE.TXT", "C:\\OUTSIDE.TXT", "C:OUTSIDE.TXT",
                                 "SUB\\..\\..\\OUTSIDE.TXT", "..", "../OUTSIDE.TXT", longName.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        const Extraction run = Extract(ArchiveFile({StoredEntry("GOOD1.TXT", "one"), StoredEntry(name, "evil"),
                                             StoredEntry("GOOD2.TXT", "two")}),
                                tree.Os2("deep/target"));
        EXPECT_EQ(run.code, EXTRACT_UNSAFE_NAME);
        EXPECT_EQ(run.messages, name == longName ? NAME_TOO_LONG : NO_COPY);
        // The entries around it still come out; nothing at all lands beside the target.
        EXPECT_EQ(Names(FilesUnder(tree.Root())),
                  (std::set<std::string>{"deep/target/GOOD1.TXT", "deep/target/GOOD2.TXT"}));
        for (const auto& [file, content] : FilesUnder(tree.Folder().Root()))
            EXPECT_EQ(file.find("OUTSIDE"), std::string::npos) << file;
        EXPECT_FALSE(Exists("/OUTSIDE.TXT"));
    }
}

// A name OS/2 can hold whose host form (UTF-8) the host cannot: the create fails for that cause,
// which the message names, and the date step then finds no file.
TEST(ExtractDriver, ANameLongerThanTheHostAllowsIsNamedAsTheCause)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    const std::string longName(130, '\x82');   // é: 130 bytes in code page 850, 260 in UTF-8
    const Extraction run = Extract(ArchiveFile({StoredEntry("GOOD1.TXT", "one"), StoredEntry(longName, "long"),
                                                StoredEntry("GOOD2.TXT", "two")}),
                                   tree.Os2("target"));
    EXPECT_EQ(run.code, OPEN_FAILED);
    EXPECT_EQ(run.messages, NAME_TOO_LONG);
    EXPECT_EQ(Names(FilesUnder(tree / "target")), (std::set<std::string>{"GOOD1.TXT"}));
}

// Names no OS/2 file can have are refused like names that leave the target; a name that is an
// existing folder is no such name: its date step fails and the walk ends there.
TEST(ExtractDriver, NamesNoFileCanHaveAreDecodedButNeverWritten)
{
    const struct {
        std::string name;
        int32_t code;
        std::set<std::string> left;   // below the target, besides the folder SUB
    } cases[] = {
        {"BAD\x01.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"TAB\tNAME", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A*B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A?B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A|B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A<B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A>B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"A\"B.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB\\A*.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {".", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB\\.", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"NEW\\", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB\\", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        // Devices, and names OS/2 would take for another: never written, never opened.
        {"CON", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB\\lpt1.txt", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"NUL.DAT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"Clock$", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"AUX\\X.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"GOOD1.TXT.", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"GOOD1.TXT ", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB.\\X.TXT", EXTRACT_UNSAFE_NAME, {"GOOD1.TXT", "GOOD2.TXT"}},
        {"SUB", ACCESS_DENIED, {"GOOD1.TXT"}},
        {"sub", ACCESS_DENIED, {"GOOD1.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        std::filesystem::create_directories(tree / "target/SUB");
        const Extraction run = Extract(ArchiveFile({StoredEntry("GOOD1.TXT", "one"), StoredEntry(c.name, "bad"),
                                                    StoredEntry("GOOD2.TXT", "two")}),
                                       tree.Os2("target"));
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.messages, NO_COPY);
        EXPECT_EQ(Names(FilesUnder(tree / "target")), c.left);
        EXPECT_EQ(ReadFile(tree / "target/GOOD1.TXT"), "one");
        EXPECT_TRUE(std::filesystem::is_empty(tree / "target/SUB"));
    }
}

// The settings file reaches its name only whole: a failure while it is written leaves neither it
// nor its temporary file, and the walk ends with the failure shown.
TEST(ExtractDriver, TheSettingsFileTakesItsNameOnlyOnceItsChecksumHolds)
{
    const std::string big(100000, 's');
    const struct {
        const char* what;
        HostFault host;       // call nullptr: none
        const char* faults;   // OS2FAULT's list
        bool badChecksum;
        int32_t code;
        const char* message;
    } cases[] = {
        {"a checksum that fails", {nullptr, 0, 0, 0}, "", true, EXTRACT_BROKEN, NO_COPY},
        {"a disk that fills up in it", {"host.write", ENOSPC, 1, 0}, "", false, EXTRACT_BROKEN, DISK_FULL},
        // The date step then finds no file of the name.
        {"a move that fails", {nullptr, 0, 0, 0}, "DosMove", false, OPEN_FAILED, NO_COPY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        TestEntry settings = StoredEntry("DADIDED.SET", big);
        if (c.badChecksum)
            settings.dataCrc ^= 1;
        const std::string archive = ArchiveFile({StoredEntry("F1.TXT", "one"), settings, StoredEntry("F3.TXT", "x")});
        const Extraction run = ExtractUnderFaults(archive, tree.Os2("target"), c.host, c.faults);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.messages, c.message);
        EXPECT_EQ(Names(FilesUnder(tree / "target")), (std::set<std::string>{"F1.TXT"}));
    }
}

// The settings file's temporary name never costs the user a file: one of that name that is not
// what an earlier install cut short left of the same entry (its first bytes) stays, and the next
// free name is taken; such a leftover goes once the file is in place.
TEST(ExtractDriver, TheSettingsFilesTemporaryNameLeavesTheUsersOwnFile)
{
    const std::string settings = "settings of the new install";
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* what;
        Files before;   // in the target
        Files after;    // besides F1.TXT and the settings file
    } cases[] = {
        {"the user's own", {{"DADIDED.$$$", "mine"}}, {{"DADIDED.$$$", "mine"}}},
        {"the user's own, longer than the entry", {{"DADIDED.$$$", settings + "!"}}, {{"DADIDED.$$$", settings + "!"}}},
        {"a leftover cut short", {{"DADIDED.$$$", settings.substr(0, 8)}}, {}},
        {"a whole leftover", {{"DADIDED.$$$", settings}}, {}},
        {"the user's two", {{"DADIDED.$$$", "one"}, {"dadided.$$1", "two"}},
         {{"DADIDED.$$$", "one"}, {"dadided.$$1", "two"}}},
        {"the user's and a leftover", {{"DADIDED.$$$", "one"}, {"DADIDED.$$1", "settings"}},
         {{"DADIDED.$$$", "one"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        for (const auto& [name, content] : c.before)
            WriteFile(tree / ("target/" + name), content);
        const Extraction run = Extract(
            ArchiveFile({StoredEntry("F1.TXT", "one"), StoredEntry("DADIDED.SET", settings)}), tree.Os2("target"));
        EXPECT_EQ(run.code, EXTRACT_OK);
        EXPECT_EQ(run.messages, "");
        Files expected = c.after;
        expected["F1.TXT"] = "one";
        expected["DADIDED.SET"] = settings;
        EXPECT_EQ(FilesUnder(tree / "target"), expected);
    }
}

// What else may stand at the temporary name: a second name of a kept settings file, left by a move
// cut short, goes with the next install; a user's own file beside a kept one stays; a pipe is
// never opened (nothing of the user's is in it) and a folder is passed over.
TEST(ExtractDriver, TheTemporaryNameBesideAKeptFileAPipeOrAFolder)
{
    const std::string settings = "settings of the new install";
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* what;
        std::function<void(const MachineTree&)> before;
        Files after;   // besides F1.TXT
        bool folderLeft;
    } cases[] = {
        {"a second name of the kept file",
         [](const MachineTree& tree) {
             WriteFile(tree / "target/DADIDED.SET", "mine");
             std::filesystem::create_hard_link(tree / "target/DADIDED.SET", tree / "target/DADIDED.$$$");
         },
         {{"DADIDED.SET", "mine"}}, false},
        {"the user's own beside the kept file",
         [](const MachineTree& tree) {
             WriteFile(tree / "target/DADIDED.SET", "mine");
             WriteFile(tree / "target/DADIDED.$$$", "my notes");
         },
         {{"DADIDED.SET", "mine"}, {"DADIDED.$$$", "my notes"}}, false},
        {"a pipe",
         [](const MachineTree& tree) {
             std::filesystem::create_directories(tree / "target");
             ASSERT_EQ(::mkfifo((tree / "target/DADIDED.$$$").c_str(), 0644), 0);
         },
         {{"DADIDED.SET", settings}}, false},
        {"a folder", [](const MachineTree& tree) { std::filesystem::create_directories(tree / "target/DADIDED.$$$"); },
         {{"DADIDED.SET", settings}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        c.before(tree);
        const Extraction run = Extract(
            ArchiveFile({StoredEntry("F1.TXT", "one"), StoredEntry("DADIDED.SET", settings)}), tree.Os2("target"));
        EXPECT_EQ(run.code, EXTRACT_OK);
        Files expected = c.after;
        expected["F1.TXT"] = "one";
        EXPECT_EQ(FilesUnder(tree / "target"), expected);
        EXPECT_EQ(Exists(tree / "target/DADIDED.$$$"), c.folderLeft || expected.count("DADIDED.$$$") != 0);
    }
}

TEST(ExtractDriver, DirectoryAndLabelEntriesArePassedOverAtTheNextBlockEvenWithData)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    // Packed data that would read as a block header if the walk went on inside it.
    TestEntry directory = StoredEntry("DIR", std::string(reinterpret_cast<const char*>(MarkerBytes().data()), 7) +
                                                 std::string(40, '\x74'));
    directory.fileAttr = 0x10;
    TestEntry label = StoredEntry("LABEL", std::string(64, '\x7A'));
    label.fileAttr = 0x08;
    const Extraction run = Extract(ArchiveFile({directory, label, StoredEntry("AFTER.TXT", "after")}), tree.Os2("target"));
    EXPECT_EQ(run.code, EXTRACT_OK);
    EXPECT_EQ(run.names, "AFTER.TXT\n");
    EXPECT_EQ(Names(FilesUnder(tree / "target")), (std::set<std::string>{"AFTER.TXT"}));
}

TEST(ExtractDriver, RealSolidArchivesComeOutWhole)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    const struct {
        const char* file;
        size_t files;
    } archives[] = {{"DARKX.RAR", 66}, {"DARKXSRC.RAR", 24}, {"SOLID.RAR", 2}, {"BIGLZ.RAR", 1}};
    for (const auto& a : archives) {
        SCOPED_TRACE(a.file);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        // The target through Z:, as the tool gives it.
        const Extraction run = Extract(std::string(MIRA_FIXTURES) + "/" + a.file, ZPath(tree.Root()) + "\\out");
        EXPECT_EQ(run.code, EXTRACT_OK);
        EXPECT_EQ(FilesUnder(tree / "out").size(), a.files);
    }
}

TEST(ExtractHelpers, PathTexts)
{
    const struct {
        const char* path;
        uint16_t nameStart;
        const char* cut;
        const char* appended;
    } cases[] = {
        {"C:\\MIRA\\MIRA.EXE", 8, "C:\\MIRA", "C:\\MIRA\\MIRA.EXE\\"},
        {"C:\\MIRA\\", 8, "C:\\MIRA", "C:\\MIRA\\"},
        {"SUB/FILE", 4, "", "SUB/FILE\\"},
        {"NAME", 0, "", "NAME\\"},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NameStart(c.path), c.nameStart);
        char text[260] = {};
        std::strcpy(text, c.path);
        CutAtLastBackslash(text);
        EXPECT_STREQ(text, c.cut);
        std::strcpy(text, c.path);
        AppendBackslash(text);
        EXPECT_STREQ(text, c.appended);
    }
    // A full buffer takes no backslash: the text stays inside its 260 bytes.
    char full[260];
    std::memset(full, 'A', 259);
    full[259] = '\0';
    AppendBackslash(full);
    EXPECT_EQ(std::strlen(full), 259u);
}

TEST(ExtractHelpers, MakePathCreatesMissingParentsAndFailsBelowAFile)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    const std::string deep = tree.Os2("A\\B\\C");
    EXPECT_EQ(MakePath(deep.c_str()), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(tree / "A/B/C"));
    EXPECT_EQ(MakePath(deep.c_str()), 0u);   // existing already
    WriteFile(tree / "FILE", "x");
    const std::string belowFile = tree.Os2("FILE\\SUB");
    EXPECT_EQ(MakePath(belowFile.c_str()), 1u);
    EXPECT_EQ(MakePath(""), 1u);
}

// A main header longer than the 13 bytes read: the walk starts past all of it.
TEST(ExtractDriver, TheRestOfALongMainHeaderIsSkipped)
{
    constexpr uint16_t LONG_MAIN_HEADER = 13 + 7;
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    Bytes archive = MarkerBytes();
    Append(archive, MainHeaderBytes(0, false, LONG_MAIN_HEADER));
    Append(archive, EntryBytes(StoredEntry("A.TXT", "after the long header")));
    const Extraction run = Extract(WriteTempFile(archive), tree.Os2("target"));
    EXPECT_EQ(run.code, EXTRACT_OK);
    EXPECT_EQ(FilesUnder(tree / "target"), (std::map<std::string, std::string>{{"A.TXT", "after the long header"}}));
}

// A subblock between entries is passed over by a seek to its end; a walk that did not seek would
// read the same subblock for ever, so the walk runs in a child that an alarm ends.
TEST(ExtractDriver, ASubblockIsPassedOverToTheEntryAfterIt)
{
    constexpr uint8_t BLOCK_SUBBLOCK = 0x77;
    constexpr uint16_t LONG_BLOCK_FLAG = 0x8000;
    constexpr unsigned WALK_SECONDS = 10;
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    Bytes archive = MarkerBytes();
    Append(archive, MainHeaderBytes(0));
    Append(archive, EntryBytes(StoredEntry("BEFORE.TXT", "before")));
    Append(archive, BlockBytes(BLOCK_SUBBLOCK, LONG_BLOCK_FLAG, 11, 24));
    Append(archive, EntryBytes(StoredEntry("AFTER.TXT", "after")));
    const std::string file = WriteTempFile(archive);
    // The death test owns the child's standard error: the driver is called as it is, uncaptured.
    const auto walk = [&] {
        alarm(WALK_SECONDS);
        char archivePath[260] = {};
        char targetDir[260] = {};
        std::strncpy(archivePath, ZPath(file).c_str(), sizeof archivePath - 1);
        std::strncpy(targetDir, tree.Os2("target").c_str(), sizeof targetDir - 1);
        const int32_t code = ExtractArchive(archivePath, targetDir);
        const std::map<std::string, std::string> whole = {{"AFTER.TXT", "after"}, {"BEFORE.TXT", "before"}};
        std::_Exit(code == EXTRACT_OK && FilesUnder(tree / "target") == whole ? 0 : 1);
    };
    EXPECT_EXIT(walk(), testing::ExitedWithCode(0), "");
}

// The driver's kernel calls that may fail in ordinary use, each as the test sees it: the link
// wraps (--wrap) the driver's references to them, and each call notes whether hard-error pop-ups
// were on.
struct KernelCall {
    std::string name;
    std::string path;   // empty for calls on a handle
    bool hardErrors;
};
std::vector<KernelCall>* noted = nullptr;

void Note(const char* name, PCSZ path)
{
    if (noted != nullptr)
        noted->push_back({name, path != nullptr ? path : "", Os2HardErrorsEnabled()});
}

}  // namespace

APIRET RealDosQueryPathInfo(PCSZ, ULONG, PVOID, ULONG) __asm__("__real__Z16DosQueryPathInfoPKcjPvj");
APIRET RealDosSetPathInfo(PCSZ, ULONG, PVOID, ULONG, ULONG) __asm__("__real__Z14DosSetPathInfoPKcjPvjj");
APIRET RealDosDelete(PCSZ) __asm__("__real__Z9DosDeletePKc");
APIRET RealDosMove(PCSZ, PCSZ) __asm__("__real__Z7DosMovePKcS0_");
APIRET RealDosOpen(PCSZ, PHFILE, PULONG, ULONG, ULONG, ULONG, ULONG, PEAOP2) __asm__("__real__Z7DosOpenPKcPjS1_jjjjP6_EAOP2");
APIRET RealDosQueryFileInfo(HFILE, ULONG, PVOID, ULONG) __asm__("__real__Z16DosQueryFileInfojjPvj");
APIRET RealDosSetFileInfo(HFILE, ULONG, PVOID, ULONG) __asm__("__real__Z14DosSetFileInfojjPvj");

APIRET WrapDosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size) __asm__("__wrap__Z16DosQueryPathInfoPKcjPvj");
APIRET WrapDosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size)
{
    Note("DosQueryPathInfo", path);
    return RealDosQueryPathInfo(path, level, buffer, size);
}
APIRET WrapDosSetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size, ULONG options) __asm__("__wrap__Z14DosSetPathInfoPKcjPvjj");
APIRET WrapDosSetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size, ULONG options)
{
    Note("DosSetPathInfo", path);
    return RealDosSetPathInfo(path, level, buffer, size, options);
}
APIRET WrapDosDelete(PCSZ path) __asm__("__wrap__Z9DosDeletePKc");
APIRET WrapDosDelete(PCSZ path)
{
    Note("DosDelete", path);
    return RealDosDelete(path);
}
APIRET WrapDosMove(PCSZ from, PCSZ to) __asm__("__wrap__Z7DosMovePKcS0_");
APIRET WrapDosMove(PCSZ from, PCSZ to)
{
    Note("DosMove", from);
    return RealDosMove(from, to);
}
APIRET WrapDosOpen(PCSZ path, PHFILE file, PULONG action, ULONG size, ULONG attribute, ULONG flags, ULONG mode,
                   PEAOP2 ea) __asm__("__wrap__Z7DosOpenPKcPjS1_jjjjP6_EAOP2");
APIRET WrapDosOpen(PCSZ path, PHFILE file, PULONG action, ULONG size, ULONG attribute, ULONG flags, ULONG mode,
                   PEAOP2 ea)
{
    Note("DosOpen", path);
    return RealDosOpen(path, file, action, size, attribute, flags, mode, ea);
}
APIRET WrapDosQueryFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG size) __asm__("__wrap__Z16DosQueryFileInfojjPvj");
APIRET WrapDosQueryFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG size)
{
    Note("DosQueryFileInfo", nullptr);
    return RealDosQueryFileInfo(file, level, buffer, size);
}
APIRET WrapDosSetFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG size) __asm__("__wrap__Z14DosSetFileInfojjPvj");
APIRET WrapDosSetFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG size)
{
    Note("DosSetFileInfo", nullptr);
    return RealDosSetFileInfo(file, level, buffer, size);
}

namespace {

// The existence test, MakeWritable, RemoveFile, the settings file's move and each call of the
// date step run with hard-error pop-ups off, and the walk leaves them on; MakePath, which looks
// at folders, leaves them as they are.
TEST(ExtractDriver, HardErrorsAreOffAroundEachCallThatMayFailInOrdinaryUse)
{
    MachineTree tree;
    ASSERT_TRUE(tree.Ready());
    WriteFile(tree / "target/README.TXT", "old");
    chmod((tree / "target/README.TXT").c_str(), 0444);
    std::vector<KernelCall> calls;
    noted = &calls;
    const Extraction run = Extract(
        ArchiveFile({StoredEntry("README.TXT", "new"), StoredEntry("DADIDED.SET", "defaults")}), tree.Os2("target"));
    noted = nullptr;
    EXPECT_EQ(run.code, EXTRACT_OK);
    EXPECT_EQ(ReadFile(tree / "target/README.TXT"), "new");
    EXPECT_TRUE(Os2HardErrorsEnabled());

    std::set<std::string> seen;
    const std::string folder = tree.Os2("target");
    for (const KernelCall& call : calls) {
        SCOPED_TRACE(call.name + " " + call.path);
        const bool onFolder = call.path == folder || call.path == folder + "\\" || call.path + "\\" == folder;
        if (onFolder)
            continue;
        seen.insert(call.name);
        EXPECT_FALSE(call.hardErrors);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"DosQueryPathInfo", "DosSetPathInfo", "DosDelete", "DosMove", "DosOpen",
                                           "DosQueryFileInfo", "DosSetFileInfo"}));
}

}  // namespace

namespace {

// Makes the folder at `path` just before the layer's mkdir number `at` (from 0): another
// install's MakePath between this one's look and its own mkdir.
struct FolderRace {
    std::string path;
    int at;
};

Os2HostOutcome MakeFolderFirst(const char* callName, void* context)
{
    FolderRace& race = *static_cast<FolderRace*>(context);
    if (!race.path.empty() && std::strcmp(callName, "host.mkdir") == 0 && race.at-- == 0) {
        std::filesystem::create_directories(race.path);
        race.path.clear();
    }
    return {0, -1};
}

}  // namespace

// A folder that another program makes while MakePath makes it is made, for both: on the way
// (the parent's mkdir, the first made) and at the end of the path (the second).
TEST(ExtractHelpers, MakePathTakesAFolderAnotherProgramMadeMeanwhile)
{
    const struct {
        const char* raced;
        int at;
    } cases[] = {{"T", 0}, {"T/SUB", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raced);
        MachineTree tree;
        ASSERT_TRUE(tree.Ready());
        FolderRace race{tree / c.raced, c.at};
        Os2SetHostHook(MakeFolderFirst, &race);
        EXPECT_EQ(MakePath(tree.Os2("T\\SUB").c_str()), 0u);
        Os2SetHostHook(nullptr, nullptr);
        EXPECT_TRUE(race.path.empty()) << "the race happened";
        EXPECT_TRUE(std::filesystem::is_directory(tree / "T/SUB"));
    }
}
