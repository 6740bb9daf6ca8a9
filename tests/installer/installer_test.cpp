// The installer stub end to end: built fresh, an archive appended, run headless in its own
// emulated machine with a script; what it shows, what it installs and how it ends.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tests/installer/installer_run.h"

namespace {

const char* const NO_COPY = "I can't copy the program file.";
const char* const NO_PATH = "I can't make the new path.";
const char* const DISK_FULL = "The disk is full.";
const char* const NO_WRITE = "The target cannot be written.";
// Forty backspaces from the end of the field are more than enough for the seven characters of the
// preset C:\\MIRA.
constexpr const char* ERASE_TARGET = "key End\nkey Backspace 40\n";

// Six stored entries, each with its own date; the settings file second.
std::vector<TestEntry> SmallPayload()
{
    // The order is relied on: tests change or read entry 1 as the settings file and entry 4 as
    // DATA\\F5.DAT, and expect entries after a failing one to be missing.
    const char* const names[] = {"MIRA.EXE", "DADIDED.SET", "README.TXT", "DATA\\DICT.DAT", "DATA\\F5.DAT", "F6.TXT"};
    std::vector<TestEntry> entries;
    uint32_t date = 0x2A8E5C20;
    for (const char* name : names) {
        TestEntry e = StoredEntry(name, std::string("content of ") + name + std::string(300, '.'));
        e.fileTime = date;
        // The day field starts at bit 16 and the seconds count in steps of two. The day begins at
        // 14 and ends at 19 for the sixth entry, so no field carries into the next.
        date += 0x00010002;   // a day and two seconds later
        entries.push_back(e);
    }
    return entries;
}

std::string SmallInstaller(const ScratchFolder& tree) { return MakeInstaller(tree, BuildArchive(SmallPayload())); }

// The installed file of an entry, read through the machine's C: drive.
std::string Installed(const Machine& m, const std::string& target, const std::string& name)
{
    const std::string host = m.Host(target + "\\" + name);
    // The marker text keeps a missing file apart from an empty one, so callers can test for either
    // with a plain comparison.
    return Exists(host) ? ReadFile(host) : "(missing)";
}

// An error box with this text and an empty caption appeared.
bool ShowedMessage(const InstallerRun& run, const std::string& text)
{
    // Caption, text and style are matched as one string, so the right text in another kind of box
    // does not count.
    return Contains(run.transcript, "message box: caption \"\" text \"" + text + "\" style MB_OK|MB_ERROR");
}
bool ShowedAnyMessage(const InstallerRun& run) { return Contains(run.transcript, "message box:"); }

// The part of the transcript after the script line `action` (its echo), up to the next action.
std::string After(const InstallerRun& run, const std::string& action, int occurrence = 1)
{
    size_t at = 0;
    for (int i = 0; i < occurrence; i++) {
        // The line break is part of the match, so \"key E\" does not find \"key Enter\". A later
        // occurrence is looked for one character past the previous one.
        at = run.transcript.find("> " + action + "\n", at == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return "";
    }
    // The echo of the next action ends the part; after the last action it runs to the end of the
    // transcript.
    const size_t next = run.transcript.find("\n> ", at + 1);
    return run.transcript.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// The boxes drawn on a dumped screen, outermost first: top-left corner, then the corners that
// close it, in cells.
struct Box {
    int top, left, bottom, right;
};
std::vector<Box> Boxes(const std::string& dump)
{
    std::vector<std::u32string> rows;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        // Only lines that begin with a bar belong to the dumped screen; the transcript's other
        // lines are passed over.
        if (line.empty() || line[0] != '|')
            continue;
        std::u32string row;
        // Decoding starts after the bar and turns UTF-8 into one code per character, so that an
        // index in a row is a screen column. Byte positions would drift, as a box corner takes
        // three bytes.
        for (size_t i = 1; i < line.size();) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask drops the length bits of the first byte. For the corner E2 94 8C the length
            // is 3, E2 leaves 2, and adding six bits from each of the other two gives 0x250C.
            char32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
            // The second condition keeps a character that is cut off at the line's end from
            // reading past it.
            for (int k = 1; k < length && i + k < line.size(); k++)
                code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
            row.push_back(code);
            i += length;
        }
        rows.push_back(row);
    }
    std::vector<Box> boxes;
    for (int r = 0; r < static_cast<int>(rows.size()); r++) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); c++) {
            if (rows[r][c] != U'\u250C')
                continue;
            // The right edge is the first upper right corner in the same row. The bottom stays -1
            // until a lower left corner turns up below in the same column, which also stops the
            // search.
            Box box{r, c, -1, static_cast<int>(rows[r].find(U'\u2510', c))};
            for (int b = r + 1; b < static_cast<int>(rows.size()) && box.bottom < 0; b++) {
                if (c < static_cast<int>(rows[b].size()) && rows[b][c] == U'\u2514')
                    box.bottom = b;
            }
            // Rows are scanned from the top and each row from the left, so an outer box comes
            // before one whose upper left corner lies in a lower row.
            boxes.push_back(box);
        }
    }
    return boxes;
}

std::string ExpectedSetup(const std::string& target)
{
    // The target is put in as remembered, with no tidying: a target that still ends in a backslash
    // gives two of them before MIRA.EXE.
    return "PROGTYPE=PM;EXENAME=" + target + "\\MIRA.EXE;STARTUPDIR=" + target;
}

TEST(Installer, FreshInstallOfTheSamplePayload)
{
    ScratchFolder tree;
    const auto dates = StageSample(tree / "payload");
    const ProcessResult made = RunProcess({MIRA_ARCHIVE_TOOL, "create", "-q", "--sfx", MIRA_INSTALL_STUB, "-o",
                                           tree / "INSTALL.EXE", "-C", tree / "payload", "."},
                                          {}, tree.Root());
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const InstallerRun run = RunInstaller(tree, tree / "INSTALL.EXE", "screen\nkey Enter\n");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;

    Machine m(tree);
    const std::string source = m.Os2PathOf(tree / "INSTALL.EXE");
    std::string upperSource = source;
    for (char& c : upperSource)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string window = After(run, "screen");
    EXPECT_TRUE(Contains(window, "Mirrandel  V.2.36")) << window;
    EXPECT_TRUE(Contains(window, "Installing from")) << window;
    EXPECT_TRUE(Contains(window, upperSource.substr(0, 30))) << window;
    EXPECT_TRUE(Contains(window, "Install to")) << window;
    EXPECT_TRUE(Contains(window, "C:\\MIRA")) << window;

    const auto expected = FilesUnder(tree / "payload");
    const std::string target = m.Host("C:\\MIRA");
    EXPECT_EQ(FilesUnder(target), expected);
    for (const auto& [name, when] : dates)
        EXPECT_EQ(ModificationTime(target + "/" + name), when) << name;

    EXPECT_EQ(m.TargetDir(), "C:\\MIRA");
    const auto objects = m.Desktop();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].className, "WPProgram");
    EXPECT_EQ(objects[0].title, "Mirrandel");
    EXPECT_EQ(objects[0].location, "<WP_DESKTOP>");
    EXPECT_EQ(objects[0].setup, ExpectedSetup("C:\\MIRA"));

    EXPECT_FALSE(ShowedAnyMessage(run)) << run.transcript;
    EXPECT_TRUE(Contains(run.transcript, "alarm: WA_NOTE")) << run.transcript;
    EXPECT_TRUE(Contains(run.transcript, "pointer: SPTR_WAIT")) << run.transcript;
}

TEST(Installer, TheFreshStubIsSmallAndItsArchiveIsFoundByTheScan)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    const size_t stubSize = StubBytes().size();
    std::printf("installer stub: %zu bytes\n", stubSize);
    EXPECT_LT(stubSize, SCAN_LAST_MARKER);
    // What the stub may grow to: room for the archive core built for speed and for what comes,
    // well before the scan's limit.
    constexpr size_t STUB_BUDGET = 96 * 1024;
    EXPECT_LE(stubSize, STUB_BUDGET);

    ArchiveContext* context = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    InitCrcTable(context);
    context->archiveStream = std::fopen(installer.c_str(), "rb");
    ASSERT_NE(context->archiveStream, nullptr);
    EXPECT_EQ(OpenArchive(context), 3);
    EXPECT_EQ(static_cast<size_t>(context->archiveOffset), stubSize);   // not a marker inside the stub
    std::fclose(context->archiveStream);
    std::free(context);
}

TEST(Installer, KeepsAnExistingSettingsFileAndGivesItTheArchiveDate)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    {
        Machine m(tree);
        WriteFile(m.Host("C:\\MIRA") + "/DADIDED.SET", "the user's settings");
    }
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    Machine m(tree);
    EXPECT_EQ(Installed(m, "C:\\MIRA", "DADIDED.SET"), "the user's settings");
    EXPECT_EQ(ModificationTime(m.Host("C:\\MIRA\\DADIDED.SET")), DosTimeToHost(SmallPayload()[1].fileTime));
    for (const TestEntry& e : SmallPayload()) {
        if (e.name == "DADIDED.SET")
            continue;
        EXPECT_EQ(Installed(m, "C:\\MIRA", e.name), std::string(e.packed.begin(), e.packed.end())) << e.name;
    }
    EXPECT_EQ(m.Desktop().size(), 1u);
}

// A second install finds the first one's desktop object: that is no failure, and nothing is shown.
TEST(Installer, AReinstallKeepsTheDesktopObjectAndShowsNoMessage)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const InstallerRun install = RunInstaller(tree, installer, "key Enter\nkey Enter\n");
        EXPECT_EQ(install.exitCode, 0) << install.transcript << install.err;
        EXPECT_FALSE(Contains(install.transcript, "MB_ERROR")) << install.transcript;
        EXPECT_TRUE(Contains(install.transcript, "alarm: WA_NOTE")) << install.transcript;
    }
    Machine m(tree);
    EXPECT_EQ(m.Desktop().size(), 1u);
}

TEST(Installer, AReadOnlySettingsFileEndsTheWalkAndTheWindowStays)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    {
        Machine m(tree);
        WriteFile(m.Host("C:\\MIRA") + "/DADIDED.SET", "mine");
        chmod((m.Host("C:\\MIRA") + "/DADIDED.SET").c_str(), 0444);
    }
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nscreen\nkey Esc\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;   // left by Esc
    Machine m(tree);
    EXPECT_EQ(Installed(m, "C:\\MIRA", "DADIDED.SET"), "mine");
    EXPECT_NE(Installed(m, "C:\\MIRA", "MIRA.EXE"), "(missing)");
    EXPECT_EQ(Installed(m, "C:\\MIRA", "README.TXT"), "(missing)");   // nothing after it
    EXPECT_TRUE(ShowedMessage(run, NO_COPY)) << run.transcript;
    EXPECT_TRUE(m.Desktop().empty());
    EXPECT_TRUE(Contains(After(run, "screen"), "C:\\MIRA")) << run.transcript;   // the target again
}

TEST(Installer, AChecksumFailureInTheFifthEntryKeepsFourAndTheWindow)
{
    ScratchFolder tree;
    std::vector<TestEntry> entries = SmallPayload();
    entries[4].dataCrc ^= 0x10;
    const std::string installer = MakeInstaller(tree, BuildArchive(entries));
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nscreen\nkey Esc\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    EXPECT_TRUE(ShowedMessage(run, NO_COPY)) << run.transcript;
    Machine m(tree);
    for (size_t i = 0; i < entries.size(); i++) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(Installed(m, "C:\\MIRA", entries[i].name) != "(missing)", i < 4);
    }
    EXPECT_TRUE(m.Desktop().empty());
    EXPECT_TRUE(Contains(After(run, "screen"), "Install to")) << run.transcript;
}

TEST(Installer, ATargetThatCannotBeMadeIsReportedAndRemembered)
{
    // A drive that does not exist; a device on the way, which is no folder on OS/2.
    for (const char* target : {"Q:\\NOWHERE", "C:\\CON\\X", "C:\\MIRA\\lpt1.dat\\X"}) {
        SCOPED_TRACE(target);
        ScratchFolder tree;
        const std::string installer = SmallInstaller(tree);
        const InstallerRun run = RunInstaller(
            tree, installer, std::string(ERASE_TARGET) + "type " + target + "\nkey Enter\nkey Enter\nkey Esc\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_TRUE(ShowedMessage(run, NO_PATH)) << run.transcript;
        Machine m(tree);
        EXPECT_EQ(m.TargetDir(), target);
        EXPECT_TRUE(m.Desktop().empty());
        EXPECT_FALSE(Exists(m.Host("C:\\") + "/CON"));
        EXPECT_FALSE(Exists(m.Host("C:\\") + "/MIRA/lpt1.dat"));
    }
}

TEST(Installer, TargetsAreUsedAsTypedLessOneTrailingBackslash)
{
    const struct {
        const char* typed;
        const char* remembered;
    } cases[] = {{"C:\\INST\\", "C:\\INST"}, {"C:\\INST\\\\", "C:\\INST\\"}, {"c:\\inst", "c:\\inst"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScratchFolder tree;
        const InstallerRun run =
            RunInstaller(tree, SmallInstaller(tree), std::string(ERASE_TARGET) + "type " + c.typed + "\nkey Enter\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        Machine m(tree);
        EXPECT_EQ(m.TargetDir(), c.remembered);
        EXPECT_NE(Installed(m, "C:\\INST", "DATA\\DICT.DAT"), "(missing)");
        const auto objects = m.Desktop();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].setup, ExpectedSetup(c.remembered));
    }
}

TEST(Installer, ASourceEqualToTheTargetSkipsTheCopyButCreatesTheObject)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    std::string source;
    {
        Machine m(tree);
        source = m.Os2PathOf(installer);
    }
    for (char& c : source)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const InstallerRun run = RunInstaller(tree, installer, std::string(ERASE_TARGET) + "key Backspace 250\ntype " +
                                                               source + "\nkey Enter\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    Machine m(tree);
    EXPECT_EQ(m.TargetDir(), source);
    const auto objects = m.Desktop();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].setup, ExpectedSetup(source));
    EXPECT_FALSE(Exists(m.Host("C:\\MIRA")));
    EXPECT_EQ(FilesUnder(tree.Root()).count("MIRA.EXE"), 0u);
}

TEST(Installer, EveryWayOutEndsWithCodeZeroAndNoQuestion)
{
    const char* const ways[] = {"click 1005", "menu 1005", "key Esc", "key Ctrl+E", "key Ctrl+e", "key Alt+E",
                                "menu 32772"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        ScratchFolder tree;
        const InstallerRun run = RunInstaller(tree, SmallInstaller(tree), std::string(way) + "\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_FALSE(ShowedAnyMessage(run)) << run.transcript;
        Machine m(tree);
        EXPECT_FALSE(m.HasProfileEntry("Karvendolin", "DIR"));
        EXPECT_TRUE(m.Desktop().empty());
        EXPECT_FALSE(Exists(m.Host("C:\\MIRA")));
    }
}

TEST(Installer, EveryInstallCommandInstalls)
{
    const char* const ways[] = {"key PadEnter", "key Ctrl+I", "key Ctrl+i", "key Alt+I", "click 1006", "menu 1006"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        ScratchFolder tree;
        const InstallerRun run = RunInstaller(tree, SmallInstaller(tree), std::string(way) + "\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        Machine m(tree);
        EXPECT_EQ(m.Desktop().size(), 1u);
        EXPECT_NE(Installed(m, "C:\\MIRA", "F6.TXT"), "(missing)");
    }
}

TEST(Installer, TheTargetFieldRefusesThe245thCharacter)
{
    ScratchFolder tree;
    const InstallerRun run =
        RunInstaller(tree, SmallInstaller(tree), "key End\ntype " + std::string(250, 'A') + "\nkey Enter\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    Machine m(tree);
    EXPECT_EQ(m.TargetDir(), "C:\\MIRA" + std::string(244 - 7, 'A'));
}

TEST(Installer, TheAboutDialogOpensAndAnyKeyClosesIt)
{
    const char* const keys[] = {"key x", "key Esc", "key Enter", "click 1"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ScratchFolder tree;
        const InstallerRun run =
            RunInstaller(tree, SmallInstaller(tree), std::string("menu 1016\nscreen\n") + key + "\nscreen\nkey Esc\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_TRUE(Contains(run.transcript, "dialog 1017 opened\n")) << run.transcript;
        EXPECT_TRUE(Contains(run.transcript, "dialog 1017 closed: 0\n")) << run.transcript;
        const std::string withDialog = After(run, "screen", 1);
        EXPECT_TRUE(Contains(withDialog, "Puts Mirrandel on your disk and desktop")) << run.transcript;
        // Centred on the main window, to the cell.
        const std::vector<Box> boxes = Boxes(withDialog);
        ASSERT_EQ(boxes.size(), 2u) << withDialog;
        const Box& frame = boxes[0];
        const Box& dialog = boxes[1];
        EXPECT_LE(std::abs((frame.left + frame.right) - (dialog.left + dialog.right)), 2) << withDialog;
        EXPECT_LE(std::abs((frame.top + frame.bottom) - (dialog.top + dialog.bottom)), 2) << withDialog;
        // Its OK button is shown inside it, not on its border row.
        int okRow = -1;
        std::istringstream lines(withDialog);
        int row = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] != '|')
                continue;
            if (Contains(line, "OK"))
                okRow = row;
            row++;
        }
        EXPECT_GT(okRow, dialog.top) << withDialog;
        EXPECT_LT(okRow, dialog.bottom) << withDialog;
        EXPECT_FALSE(Contains(After(run, "screen", 2), "Puts Mirrandel on your disk and desktop")) << run.transcript;
        Machine m(tree);
        EXPECT_TRUE(m.Desktop().empty());
    }
}

TEST(Installer, NamesLeadingOutsideTheTargetLeaveNothingThere)
{
    ScratchFolder tree;
    std::string outsideByDrive;
    {
        Machine m(tree);
        outsideByDrive = m.Os2PathOf(tree.Root()) + "\\OUTSIDE3.TXT";
    }
    const std::string installer =
        MakeInstaller(tree, BuildArchive({StoredEntry("GOOD1.TXT", "one"), StoredEntry("..\\..\\OUTSIDE1.TXT", "x"),
                                          StoredEntry("\\OUTSIDE2.TXT", "x"), StoredEntry(outsideByDrive, "x"),
                                          StoredEntry("GOOD2.TXT", "two")}));
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nkey Esc\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    EXPECT_TRUE(ShowedMessage(run, NO_COPY)) << run.transcript;
    Machine m(tree);
    EXPECT_EQ(Installed(m, "C:\\MIRA", "GOOD1.TXT"), "one");
    EXPECT_EQ(Installed(m, "C:\\MIRA", "GOOD2.TXT"), "two");
    for (const auto& [name, content] : FilesUnder(tree.Root()))
        EXPECT_FALSE(Contains(name, "OUTSIDE")) << name;
    EXPECT_FALSE(Exists("/OUTSIDE2.TXT"));
    EXPECT_TRUE(m.Desktop().empty());
}

TEST(Installer, StartUpFailuresShowTheirMessageAndEnd)
{
    const char* const noWindows = "The standard windows could not be created.";
    const struct {
        const char* fault;
        const char* message;   // nullptr: no box can be shown
        int exitCode;
        const char* err;       // on standard error; nullptr: nothing
    } cases[] = {
        {"WinRegisterClass", "Window class could not be registered.", 2, nullptr},
        {"WinCreateStdWindow", noWindows, 2, nullptr},
        // A control that cannot be made fails the frame: the caption, the target field, a button.
        {"WinCreateWindow", noWindows, 2, nullptr},
        {"WinCreateWindow:4", noWindows, 2, nullptr},
        {"WinCreateWindow:6", noWindows, 2, nullptr},
        {"WinInitialize", nullptr, 2, "WinInitialize failed"},
        {"WinCreateMsgQueue", nullptr, 2, "WinCreateMsgQueue failed"},
        {"os2_calloc", nullptr, 1, "not enough memory"},
        {"os2_calloc:0", nullptr, 1, "not enough memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchFolder tree;
        const InstallerRun run = RunInstaller(tree, SmallInstaller(tree), "key Enter\n", c.fault);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.transcript << run.err;
        if (c.message != nullptr) {
            EXPECT_TRUE(ShowedMessage(run, c.message)) << run.transcript;
        } else {
            EXPECT_FALSE(ShowedAnyMessage(run)) << run.transcript;
        }
        EXPECT_TRUE(c.err != nullptr ? Contains(run.err, c.err) : run.err.empty()) << run.err;
        Machine m(tree);
        EXPECT_TRUE(m.Desktop().empty());
        EXPECT_FALSE(m.HasProfileEntry("Karvendolin", "DIR"));
        EXPECT_FALSE(Exists(m.Host("C:\\MIRA")));
    }
}

// An install that fails shows one message box in the install's own step, sounds no note,
// creates no desktop object and leaves the window for another try (Esc then ends it).
void ExpectFailureShownOnceAndWindowKept(const InstallerRun& run, const Machine& m, const char* message)
{
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    // Only the part between the first Enter and the next action is counted, which is the install
    // itself. Boxes of any text count, so a second message beside the expected one is caught.
    const std::string install = After(run, "key Enter");
    size_t boxes = 0;
    for (size_t at = install.find("message box:"); at != std::string::npos; at = install.find("message box:", at + 1))
        boxes++;
    EXPECT_EQ(boxes, 1u) << run.transcript;
    EXPECT_TRUE(ShowedMessage(run, message)) << run.transcript;
    EXPECT_FALSE(Contains(run.transcript, "alarm: WA_NOTE")) << run.transcript;
    // The echo of Esc shows that the window was still taking input; had the failed install closed
    // it, this line of the script would not have been reached.
    EXPECT_TRUE(Contains(run.transcript, "> key Esc\n")) << run.transcript;
    EXPECT_TRUE(m.Desktop().empty());
}

// The sample payload made into an installer by the tool, as it is shipped: compressed, solid.
std::string SampleInstaller(const ScratchFolder& tree)
{
    static std::string bytes;
    if (bytes.empty()) {
        ScratchFolder scratch;
        StageSample(scratch / "payload");
        const ProcessResult made = RunProcess({MIRA_ARCHIVE_TOOL, "create", "-q", "--sfx", MIRA_INSTALL_STUB, "-o",
                                               scratch / "INSTALL.EXE", "-C", scratch / "payload", "."},
                                              {}, scratch.Root());
        EXPECT_EQ(made.exitCode, 0) << made.err;
        bytes = ReadFile(scratch / "INSTALL.EXE");
    }
    const std::string path = tree / "INSTALL.EXE";
    WriteFile(path, bytes);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(Installer, EveryFailureInsideTheInstallIsShownOnceAndKeepsTheWindow)
{
    const struct {
        const char* fault;   // OS2FAULT
        const char* what;
        bool nothingInstalled = false;
        const char* message = NO_COPY;
    } cases[] = {
        {"os2_calloc:1", "no memory for the extraction context", true},
        {"os2_calloc:2", "no memory for the window", true},
        {"DosSetDefaultDisk", "the installer's drive cannot be made the default", true},
        {"DosOpen", "the date step cannot open the first file"},
        {"DosQueryFileInfo:2", "the date step cannot query the third file"},
        {"DosSetFileInfo:3", "the date step cannot set the fourth file's date"},
        {"host.utimens:1", "the host refuses a date"},
        {"host.fstat:2", "the host cannot describe an open file"},
        {"DosCreateDir:1", "an entry's folder cannot be made"},
        {"DosMove", "the settings file cannot be moved into place"},
        {"host.read:8", "a read of the installer's own file fails"},
        {"host.read:3", "an early read of the installer's own file fails"},
        // A seek of the installer's own stream makes no host call (the stream keeps its place
        // itself), so no host fault reaches one; the stream tests cover what a seek costs.
        {"host.write:12", "the disk fills up", false, DISK_FULL},
        {"host.open:5", "the outputs cannot be opened", false, NO_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder tree;
        const InstallerRun run = RunInstaller(tree, SampleInstaller(tree), "key Enter\nkey Enter\nkey Esc\n", c.fault);
        Machine m(tree);
        ExpectFailureShownOnceAndWindowKept(run, m, c.message);
        if (c.nothingInstalled) {
            EXPECT_TRUE(FilesUnder(m.Host("C:\\MIRA")).empty());
        }
    }
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search moves on by one character, not by the length of the part, so overlapping finds
    // would count separately.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Every platform call the install makes, failing from its first, second, ... use on: an install
// either ends with the note and every file in place, or shows its failure exactly once and keeps
// the window. A profile or desktop that refuses is told in a box of its own. (Memory is in the
// fault table above: its first use is start-up's.)
TEST(Installer, NoFaultEndsAnInstallInSilenceOrWithAFalseNote)
{
    const char* const calls[] = {"DosOpen", "DosQueryFileInfo", "DosSetFileInfo", "DosClose", "DosCreateDir",
                                 "DosQueryPathInfo", "DosSetPathInfo", "DosDelete", "DosMove", "host.open", "host.read", "host.write", "host.close", "host.lseek", "host.fstat",
                                 "host.futimens", "host.utimens", "host.unlink", "host.link", "host.fchmod", "host.rename",
                                 "host.opendir", "PrfWriteProfileString", "WinCreateObject"};
    const int succeeding[] = {0, 1, 3, 6};
    const std::vector<TestEntry> payload = SmallPayload();
    for (const char* call : calls) {
        for (int n : succeeding) {
            const std::string fault = std::string(call) + ":" + std::to_string(n);
            SCOPED_TRACE(fault);
            ScratchFolder tree;
            const InstallerRun run =
                RunInstaller(tree, SmallInstaller(tree), "key Enter\nkey Enter\nkey Esc\nkey Esc\n", fault);
            ASSERT_FALSE(run.timedOut);
            if (run.exitCode == OS2_EXIT_NO_PREFIX) {   // the machine itself could not start
                EXPECT_FALSE(run.err.empty());
                continue;
            }
            EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
            size_t failures = 0;
            for (const char* message : {NO_COPY, NO_PATH, DISK_FULL, NO_WRITE})
                failures += Occurrences(run.transcript, std::string("text \"") + message + "\"");
            Machine m(tree);
            if (Contains(run.transcript, "alarm: WA_NOTE")) {
                EXPECT_EQ(failures, 0u) << run.transcript;
                for (const TestEntry& e : payload)
                    EXPECT_EQ(Installed(m, "C:\\MIRA", e.name), std::string(e.packed.begin(), e.packed.end())) << e.name;
                EXPECT_TRUE(m.Desktop().size() == 1 || ShowedMessage(run, "I can't put the program on the desktop."))
                    << run.transcript;
            } else {
                EXPECT_EQ(failures, 1u) << run.transcript;
                EXPECT_TRUE(Contains(run.transcript, "> key Esc\n")) << run.transcript;
                EXPECT_TRUE(m.Desktop().empty());
            }
        }
    }
}

TEST(Installer, ATargetThatTakesNoFilesIsShownOnceAndKeepsTheWindow)
{
    const struct {
        const char* what;
        bool file;       // C:\MIRA is a file; else a read-only folder
    } cases[] = {{"the target is an existing file", true}, {"the target is a read-only folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder tree;
        const std::string installer = SmallInstaller(tree);
        std::string target;
        {
            Machine m(tree);
            target = m.Host("C:\\MIRA");
        }
        if (c.file) {
            WriteFile(target, "not a folder");
        } else {
            std::filesystem::create_directories(target);
            chmod(target.c_str(), 0555);
            if (access(target.c_str(), W_OK) == 0)
                continue;   // the superuser writes there anyway; "host.open" in the fault table stands in
        }
        const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nkey Esc\n");
        Machine m(tree);
        ExpectFailureShownOnceAndWindowKept(run, m, c.file ? NO_COPY : NO_WRITE);
        if (c.file) {
            EXPECT_EQ(ReadFile(target), "not a folder");
        } else {
            EXPECT_TRUE(FilesUnder(target).empty());
        }
    }
}

// Names no OS/2 file can have are refused as names that leave the target are: decoded without
// writing, the entries after them still installed, the failure shown once. A name that is an
// existing folder ends the walk there, also shown once.
TEST(Installer, NamesNoFileCanHaveAreShownOnceAndTheRestIsInstalled)
{
    const struct {
        std::string name;
        bool restInstalled;
    } cases[] = {
        {"A*B.TXT", true}, {"A?B.TXT", true}, {"A|B.TXT", true}, {"A<B.TXT", true}, {"A>B.TXT", true},
        {"A\"B.TXT", true}, {"CTRL\x07.TXT", true}, {".", true}, {"DATA\\", true}, {"DATA\\.", true},
        {"DATA", false}, {"data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder tree;
        const std::string installer =
            MakeInstaller(tree, BuildArchive({StoredEntry("DATA\\DICT.DAT", "dict"), StoredEntry(c.name, "bad"),
                                              StoredEntry("AFTER.TXT", "after")}));
        const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nkey Esc\n");
        Machine m(tree);
        ExpectFailureShownOnceAndWindowKept(run, m, NO_COPY);
        EXPECT_EQ(Installed(m, "C:\\MIRA", "DATA\\DICT.DAT"), "dict");
        EXPECT_EQ(Installed(m, "C:\\MIRA", "AFTER.TXT"), c.restInstalled ? "after" : "(missing)");
        std::map<std::string, std::string> expected = {{"DATA/DICT.DAT", "dict"}};
        if (c.restInstalled)
            expected["AFTER.TXT"] = "after";
        EXPECT_EQ(FilesUnder(m.Host("C:\\MIRA")), expected);
    }
}

// OS/2's devices and the names it would read as others ("C.TXT." is C.TXT) are refused like
// names no file can have, all of them in one archive: nothing is made or opened for them, the
// user's settings file is not written through its dotted spellings, the good entries are
// installed and the failure is shown once.
TEST(Installer, DeviceAndDottedNamesMakeNothingAndTheRestIsInstalled)
{
    const char* const refused[] = {"CON",     "SUB\\LPT1.TXT", "NUL.DAT", "COM1",         "AUX.X",
                                   "prn",     "CLOCK$",        "KBD$",    "SCREEN$",      "Mouse$.X",
                                   "C.TXT.",  "D.TXT ",        "DIR.\\E", "DADIDED.SET.", "DADIDED.SET "};
    std::vector<TestEntry> entries = {StoredEntry("GOOD.TXT", "good")};
    for (const char* name : refused)
        entries.push_back(StoredEntry(name, "bad"));
    entries.push_back(StoredEntry("SUB\\AFTER.TXT", "after"));
    ScratchFolder tree;
    const std::string installer = MakeInstaller(tree, BuildArchive(entries));
    {
        Machine m(tree);
        WriteFile(m.Host("C:\\MIRA") + "/DADIDED.SET", "the user's settings");
    }
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nkey Esc\n");
    Machine m(tree);
    ExpectFailureShownOnceAndWindowKept(run, m, NO_COPY);
    EXPECT_EQ(FilesUnder(m.Host("C:\\MIRA")),
              (std::map<std::string, std::string>{
                  {"GOOD.TXT", "good"}, {"SUB/AFTER.TXT", "after"}, {"DADIDED.SET", "the user's settings"}}));
    EXPECT_FALSE(Exists(m.Host("C:\\MIRA") + "/DIR"));
}

// The user's settings file is found as OS/2 finds names, whatever case or "." components the
// entry's name has.
TEST(Installer, KeepsTheSettingsFileWhateverTheEntrysNameLooksLike)
{
    const char* const names[] = {"DADIDED.SET", "dadided.set", ".\\DADIDED.SET", ".\\Dadided.Set"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScratchFolder tree;
        std::vector<TestEntry> entries = SmallPayload();
        entries[1].name = name;
        const std::string installer = MakeInstaller(tree, BuildArchive(entries));
        {
            Machine m(tree);
            WriteFile(m.Host("C:\\MIRA") + "/DADIDED.SET", "the user's settings");
        }
        const InstallerRun run = RunInstaller(tree, installer, "key Enter\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_FALSE(ShowedAnyMessage(run)) << run.transcript;
        Machine m(tree);
        const auto files = FilesUnder(m.Host("C:\\MIRA"));
        EXPECT_EQ(files.at("DADIDED.SET"), "the user's settings");
        EXPECT_EQ(files.size(), entries.size());   // no second settings file, no temporary one
    }
}

// Killed while the settings file is written, an install leaves no cut-short DADIDED.SET that the
// next install would keep for good: the next one writes it whole.
TEST(Installer, AnInstallKilledWhileWritingTheSettingsFileLeavesNoneOfIt)
{
    ScratchFolder tree;
    const std::string settings(300000, 's');
    const std::string installer = MakeInstaller(
        tree, BuildArchive({StoredEntry("DADIDED.SET", settings), StoredEntry("AFTER.TXT", "after")}));
    // The profile takes the first write; the settings file's stream the following ones.
    const InstallerRun killed = RunInstaller(tree, installer, "key Enter\n", "host.write:4:kill");
    EXPECT_EQ(killed.exitCode, -1) << killed.transcript << killed.err;
    {
        Machine m(tree);
        const auto files = FilesUnder(m.Host("C:\\MIRA"));
        EXPECT_EQ(files.count("DADIDED.SET"), 0u);
        ASSERT_EQ(files.size(), 1u);   // the temporary file, cut short
        EXPECT_GT(files.begin()->second.size(), 0u);
        EXPECT_LT(files.begin()->second.size(), settings.size());
    }
    const InstallerRun again = RunInstaller(tree, installer, "key Enter\n");
    EXPECT_EQ(again.exitCode, 0) << again.transcript << again.err;
    Machine m(tree);
    EXPECT_EQ(FilesUnder(m.Host("C:\\MIRA")),
              (std::map<std::string, std::string>{{"DADIDED.SET", settings}, {"AFTER.TXT", "after"}}));
}

// The files are installed when only the profile or the desktop refuses: the user is told which,
// in a box of its own, and the install ends as a successful one.
TEST(Installer, AProfileOrDesktopThatRefusesIsToldAndTheInstallEnds)
{
    const struct {
        const char* fault;
        const char* message;
        bool remembered;
        size_t objects;
    } cases[] = {
        {"PrfWriteProfileString", "I can't remember the new path.", false, 1},
        {"WinCreateObject", "I can't put the program on the desktop.", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchFolder tree;
        const InstallerRun run = RunInstaller(tree, SmallInstaller(tree), "key Enter\nkey Enter\n", c.fault);
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_TRUE(ShowedMessage(run, c.message)) << run.transcript;
        EXPECT_FALSE(ShowedMessage(run, NO_COPY)) << run.transcript;
        EXPECT_TRUE(Contains(run.transcript, "alarm: WA_NOTE")) << run.transcript;
        Machine m(tree);
        EXPECT_EQ(m.HasProfileEntry("Karvendolin", "DIR"), c.remembered);
        EXPECT_EQ(m.Desktop().size(), c.objects);
        for (const TestEntry& e : SmallPayload())
            EXPECT_NE(Installed(m, "C:\\MIRA", e.name), "(missing)") << e.name;
    }
}

}  // namespace

namespace {

// A FIFO where the installer reads or writes a file of its own is refused at once, never waited
// on: the install says what failed, and the FIFO stays.
TEST(Installer, AFifoAtTheSettingsFileTheProfileOrADesktopRecordIsToldNotWaitedOn)
{
    const struct {
        const char* where;   // in the prefix
        const char* message;
    } cases[] = {
        {"drive_c/MIRA/DADIDED.SET", NO_COPY},
        {"os2.ini", "I can't remember the new path."},
        {"desktop/00000001.obj", "I can't put the program on the desktop."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ScratchFolder tree;
        const std::string installer = SmallInstaller(tree);
        { Machine made(tree); }
        const std::string fifo = tree / ("prefix/" + std::string(c.where));
        std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const InstallerRun run = RunInstaller(tree, installer, "key Enter\nkey Enter\nkey Esc\n");
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
        EXPECT_TRUE(ShowedMessage(run, c.message)) << run.transcript;
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
}

// A DADIDED.$$$ that is a second name of the settings file (a move killed between its two steps
// on a file system that cannot move in one) goes with the next install; the settings stay.
TEST(Installer, ASecondNameOfTheSettingsFileLeftByAKilledMoveGoesWithTheNextInstall)
{
    ScratchFolder tree;
    const std::string installer = SmallInstaller(tree);
    std::string target;
    {
        Machine m(tree);
        target = m.Host("C:\\MIRA");
    }
    WriteFile(target + "/DADIDED.SET", "the user's settings");
    ASSERT_EQ(::link((target + "/DADIDED.SET").c_str(), (target + "/DADIDED.$$$").c_str()), 0);
    const InstallerRun run = RunInstaller(tree, installer, "key Enter\n");
    EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;
    EXPECT_FALSE(ShowedAnyMessage(run)) << run.transcript;
    EXPECT_FALSE(Exists(target + "/DADIDED.$$$"));
    EXPECT_EQ(ReadFile(target + "/DADIDED.SET"), "the user's settings");
    struct stat status {};
    ASSERT_EQ(::stat((target + "/DADIDED.SET").c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
}

// Installers run at once into one target of one machine: none takes what another just removed
// or made for a failure of its own. Each ends with the note and the tree is whole. The payload is
// the sample's less its settings file, which every install writes under one temporary name.
TEST(Installer, SixteenInstallsAtOnceIntoOneTargetAllSucceed)
{
    constexpr int INSTALLS = 16;
    ScratchFolder tree;
    StageSample(tree / "payload");
    std::filesystem::remove(tree / "payload/DADIDED.SET");
    const std::string installer = tree / "INSTALL.EXE";
    const ProcessResult made = RunProcess({MIRA_ARCHIVE_TOOL, "create", "-q", "--sfx", MIRA_INSTALL_STUB, "-o",
                                           installer, "-C", tree / "payload", "."},
                                          {}, tree.Root());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    WriteFile(tree / "input.txt", "key Enter\n");
    std::string script = "cd '" + tree.Root() + "' && export OS2PREFIX='" + (tree / "prefix") +
                         "' OS2DISPLAY=headless OS2INPUT=input.txt; unset OS2FAULT; ";
    for (int i = 0; i < INSTALLS; ++i) {
        const std::string n = std::to_string(i);
        script += "(OS2TRANSCRIPT=t" + n + ".txt timeout 120 '" + installer + "' >/dev/null 2>e" + n +
                  ".txt; echo $? >rc" + n + ".txt) & ";
    }
    script += "wait";
    ASSERT_EQ(RunCommand(script).status, 0);
    for (int i = 0; i < INSTALLS; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const std::string transcript = ReadFile(tree / ("t" + n + ".txt"));
        EXPECT_EQ(ReadFile(tree / ("rc" + n + ".txt")), "0\n") << ReadFile(tree / ("e" + n + ".txt"));
        EXPECT_TRUE(Contains(transcript, "alarm: WA_NOTE")) << transcript;
        EXPECT_FALSE(Contains(transcript, "message box:")) << transcript;
    }
    Machine m(tree);
    const std::string target = m.Host("C:\\MIRA");
    EXPECT_EQ(FilesUnder(target), FilesUnder(tree / "payload"));
    for (const auto& [name, when] : FilesUnder(tree / "payload"))
        EXPECT_EQ(ModificationTime(target + "/" + name), ModificationTime(tree / ("payload/" + name))) << name;
    EXPECT_EQ(m.Desktop().size(), 1u);
}

}  // namespace
