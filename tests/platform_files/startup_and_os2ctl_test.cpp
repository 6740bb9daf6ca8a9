// The start-up seen from outside, as a person starts an OS/2 program, and os2ctl on a prefix.
#include <algorithm>
#include <cstdio>

#include "temp_prefix.h"
#include "tests/support/run_command.h"

namespace {

const std::string PROBE = MIRA_BINARY_DIR "/tests/platform_files/platform_start_probe";
const std::string OS2CTL = OS2CTL_TOOL;

// Runs a shell command line; its standard output and exit status.
CommandRun Shell(const std::string& command) { return RunCommand(command); }

class StartupAndOs2ctl : public TempPrefix {
protected:
    // The trailing space lets a command follow directly. The assignment holds for that one command
    // only, so after a "cd ... &&" it has to stand right before the program.
    std::string Env() const { return "OS2PREFIX='" + prefix + "' "; }
};

TEST_F(StartupAndOs2ctl, TheProgramGetsItsOwnOs2PathAndItsArgumentsAndGivesItsExitCode)
{
    std::string self;
    ASSERT_TRUE(Os2PathOfHost(PROBE, self));
    ASSERT_EQ(self.rfind("Z:\\", 0), 0u) << self;
    // The shell turns the unquoted C:\\X it receives into C:\X, and '' is an empty argument that
    // must not get lost. With the program's own path that makes argc 4, hence status 44. Starting
    // inside drive_c makes C: the current drive, which is number 3.
    const CommandRun run = Shell("cd '" + driveC + "' && " + Env() + "'" + PROBE + "' 'two words' '' C:\\\\X");
    EXPECT_EQ(run.status, 4 + 40);
    EXPECT_EQ(run.output, "arg " + self + "\narg two words\narg \narg C:\\X\ndisk 3\nself ELF\n");

    const CommandRun elsewhere = Shell("cd / && " + Env() + "'" + PROBE + "'");
    EXPECT_EQ(elsewhere.status, 1 + 40);
    EXPECT_NE(elsewhere.output.find("disk 26\n"), std::string::npos) << "the host's / is reached through Z:";

    // Nothing can be created below /proc, so this prefix cannot come into being. The empty output
    // shows that main never ran, since it would have printed an "arg" line first.
    const CommandRun noPrefix = Shell("OS2PREFIX=/proc/self/none '" + PROBE + "' 2>/dev/null");
    EXPECT_EQ(noPrefix.status, OS2_EXIT_NO_PREFIX);
    EXPECT_EQ(noPrefix.output, "");
}

TEST_F(StartupAndOs2ctl, Os2ctlShowsProfileDesktopDrivesAndPaths)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", "\x82t\x82%"));
    ASSERT_NE(WinCreateObject("WPProgram", "Mirrandel", "PROGTYPE=PM", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    WriteHost("Mira/Mira.exe", "");
    const std::string tool = Env() + "'" + OS2CTL + "' ";
    const struct {
        std::string arguments;
        int status;
        std::string output;
    } cases[] = {
        {"profile", 0, "[Karvendolin]\nDIR=C:\\MIRA\n\n[Other]\nKey=été%25\n"},
        {"profile Karvendolin", 0, "DIR=C:\\MIRA\n"},
        {"profile Karvendolin DIR", 0, "C:\\MIRA\n"},
        {"profile Karvendolin NONE 2>/dev/null", 2, ""},
        {"desktop", 0, "1\tWPProgram\tMirrandel\t<WP_DESKTOP>\tPROGTYPE=PM\n"},
        {"drives", 0, "C:\t../drive_c\nZ:\t/\n"},
        {"path 'c:\\mira\\MIRA.EXE'", 0, std::filesystem::canonical(Host("Mira/Mira.exe")).string() + "\n"},
        {"path 'C:\\MIRA\\New.TXT' 2>/dev/null", 0,
         std::filesystem::canonical(Host("Mira")).string() + "/New.TXT\n"},
        {"path 'Q:\\X' 2>/dev/null", 2, ""},
        {"nonsense 2>/dev/null", 64, ""},
        // Output that cannot be written is a failure of its own; a failed look keeps its status.
        {"desktop 2>&1 >/dev/full", 74, "os2ctl: standard output cannot be written: No space left on device\n"},
        {"profile Karvendolin NONE 2>/dev/null >/dev/full", 2, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CommandRun run = Shell(tool + cases[i].arguments);
        EXPECT_EQ(run.status, cases[i].status) << "case " << i << ": " << cases[i].arguments;
        EXPECT_EQ(run.output, cases[i].output) << "case " << i << ": " << cases[i].arguments;
    }
    const CommandRun other = Shell("OS2PREFIX=/nonexistent '" + OS2CTL + "' --prefix '" + prefix + "' profile Karvendolin DIR");
    EXPECT_EQ(other.output, "C:\\MIRA\n");
}

// Every name under the folder, with the kind of entry it is.
std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().string() + (entry.is_directory() ? "/" : ""));
    // A directory iterator promises no order, so two snapshots of an unchanged folder compare
    // equal only when sorted.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StartupAndOs2ctl, Os2ctlOnlyLooksAndSaysSoWhenThereIsNoPrefix)
{
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/plain");
    WriteHost(root + "/file", "not a folder");
    const std::string tool = "'" + OS2CTL + "' ";
    const struct {
        std::string command;
        int status;
        std::string told;   // a part of what it prints
    } cases[] = {
        {tool + "--prefix '" + root + "/missing' profile", 2, "no prefix at " + root + "/missing"},
        {"OS2PREFIX='" + root + "/missing/deeper' " + tool + "desktop", 2, "no prefix at " + root + "/missing/deeper"},
        {"env -u OS2PREFIX HOME='" + root + "/home' " + tool + "drives", 2, "no prefix at " + root + "/home/.os2"},
        {tool + "--prefix '" + root + "/plain' path 'C:\\MIRA'", 2, "no prefix at " + root + "/plain"},
        {tool + "--prefix '" + root + "/file' profile Karvendolin DIR", 2, "no prefix at " + root + "/file"},
        {"OS2FAULT=host.stat " + Env() + tool + "profile", 3, "cannot be looked at"},
        {Env() + tool + "profile", 0, ""},   // an existing prefix is only read
        {Env() + tool + "desktop", 0, ""},
        {tool + "--help", 0, "Exit status:\n  0   done\n"},
    };
    const std::vector<std::string> before = Tree(root);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CommandRun run = Shell(cases[i].command + " 2>&1");
        EXPECT_EQ(run.status, cases[i].status) << "case " << i << ": " << cases[i].command;
        EXPECT_NE(run.output.find(cases[i].told), std::string::npos) << "case " << i << ": " << run.output;
        EXPECT_EQ(Tree(root), before) << "case " << i << ": " << cases[i].command;
    }
}

// init makes a prefix, refuses one that is there, and with --force resets one: the machine's
// entries removed without following a link out of the prefix, the rest of the folder kept.
TEST_F(StartupAndOs2ctl, InitMakesAPrefixAndForceResetsIt)
{
    const std::string fresh = root + "/fresh";
    const std::string tool = "'" + OS2CTL + "' --prefix '" + fresh + "' ";
    const CommandRun made = Shell(tool + "init 2>&1");
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(made.output, "made " + fresh + "\n");
    EXPECT_EQ(Shell(tool + "drives").output, "C:\t../drive_c\nZ:\t/\n");

    const CommandRun again = Shell(tool + "init 2>&1");
    EXPECT_EQ(again.status, 5);
    EXPECT_NE(again.output.find(fresh + " already exists as a prefix; init --force resets it"), std::string::npos)
        << again.output;

    // Machine state, a link from drive C: to a folder outside, and a file of the user's beside.
    WriteHost(fresh + "/drive_c/MIRA/MIRA.EXE", "installed");
    WriteHost(root + "/outside/KEEP.TXT", "outside");
    std::filesystem::create_directory_symlink(root + "/outside", fresh + "/drive_c/LINK");
    std::filesystem::create_directory_symlink(root + "/outside", fresh + "/desktop");
    WriteHost(fresh + "/notes.txt", "mine");
    ASSERT_EQ(Shell("OS2PREFIX='" + fresh + "' '" + OS2CTL + "' path 'C:\\LINK\\KEEP.TXT'").status, 0);
    const CommandRun reset = Shell(tool + "init --force 2>&1");
    EXPECT_EQ(reset.status, 0) << reset.output;
    EXPECT_EQ(reset.output, "reset " + fresh + "\n");
    EXPECT_FALSE(std::filesystem::exists(fresh + "/drive_c/MIRA"));
    EXPECT_FALSE(std::filesystem::exists(fresh + "/drive_c/LINK"));
    EXPECT_EQ(ReadHost(root + "/outside/KEEP.TXT"), "outside");
    EXPECT_EQ(ReadHost(fresh + "/notes.txt"), "mine");
    EXPECT_EQ(Shell(tool + "drives").output, "C:\t../drive_c\nZ:\t/\n");

    // An empty folder holds no machine to keep: it becomes one without --force.
    std::filesystem::create_directories(root + "/empty");
    const CommandRun intoEmpty = Shell("'" + OS2CTL + "' --prefix '" + root + "/empty' init 2>&1");
    EXPECT_EQ(intoEmpty.status, 0) << intoEmpty.output;
    EXPECT_TRUE(std::filesystem::is_directory(root + "/empty/dosdevices"));

    // What is not a folder is never reset.
    WriteHost(root + "/plainfile", "x");
    const CommandRun onFile = Shell("'" + OS2CTL + "' --prefix '" + root + "/plainfile' init --force 2>&1");
    EXPECT_EQ(onFile.status, 5) << onFile.output;
    EXPECT_EQ(ReadHost(root + "/plainfile"), "x");
}

// Errors in words, and the same answer to a word that is no command as mira-archive gives.
TEST_F(StartupAndOs2ctl, Os2ctlNamesErrorsInWords)
{
    const std::string tool = Env() + "'" + OS2CTL + "' ";
    const struct {
        std::string arguments;
        int status;
        std::string told;
    } cases[] = {
        {"path 'C:\\X\\NEW\\FILE'", 2,
         "os2ctl: C:\\X\\NEW\\FILE cannot be mapped: OS/2 error 3 (ERROR_PATH_NOT_FOUND: "},
        {"path 'Q:\\X'", 2, "cannot be mapped: OS/2 error 15 (ERROR_INVALID_DRIVE: no such drive)"},
        {"bogus", 64, "os2ctl: 'bogus' is not a command; the commands are: profile, desktop, drives, path, init (see --help)"},
        {"--prefix /tmp bogus", 64, "'bogus' is not a command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = Shell(tool + c.arguments + " 2>&1");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
    }
}

// A FIFO where the profile or a desktop record belongs is never waited on: os2ctl names the file,
// exits with its status and leaves the FIFO; the calls of a program refuse it at once.
TEST_F(StartupAndOs2ctl, AFifoAtTheProfileOrADesktopRecordIsRefusedAndNamed)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    ASSERT_NE(WinCreateObject("WPProgram", "Mirrandel", "PROGTYPE=PM", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    const std::string profile = prefix + "/os2.ini";
    const std::string record = prefix + "/desktop/00000002.obj";
    const struct {
        std::string fifo;
        const char* command;
    } cases[] = {{profile, "profile"}, {profile, "profile Karvendolin DIR"}, {record, "desktop"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::rename(profile, profile + ".kept");
        if (c.fifo == record)
            std::filesystem::rename(profile + ".kept", profile);
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0644), 0);
        // The time limit only turns a hang into a failure.
        const CommandRun run = Shell(Env() + "timeout 30 '" + OS2CTL + "' " + c.command + " 2>&1");
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find(c.fifo + " cannot be read"), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::is_fifo(c.fifo));

        Os2ResetLayer();
        char value[16] = "";
        if (c.fifo == profile) {
            EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "none", value, sizeof value), 5u);
            EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\ELSE"));
        } else {
            EXPECT_EQ(WinCreateObject("WPProgram", "Other", "PROGTYPE=PM", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(c.fifo));
        std::filesystem::remove(c.fifo);
        if (c.fifo == profile)
            std::filesystem::rename(profile + ".kept", profile);
    }
}

// What another program starting on the same new prefix would find at any moment of its making:
// no drive map, or the whole one, never one without its drives.
struct MapSeen {
    std::string devices;
    int calls = 0;
    int halfMade = 0;
};

Os2HostOutcome LookAtTheMap(const char* /*callName*/, void* context)
{
    MapSeen& seen = *static_cast<MapSeen*>(context);
    seen.calls++;
    std::error_code ignored;
    if (std::filesystem::is_directory(seen.devices, ignored) &&
        (!std::filesystem::is_symlink(seen.devices + "/c:", ignored) ||
         !std::filesystem::is_symlink(seen.devices + "/z:", ignored)))
        seen.halfMade++;
    return {0, -1};
}

TEST_F(StartupAndOs2ctl, ANewPrefixsDriveMapAppearsWhole)
{
    const std::string fresh = root + "/fresh";
    ::setenv("OS2PREFIX", fresh.c_str(), 1);
    Os2ResetLayer();
    MapSeen seen{fresh + "/dosdevices"};
    Os2SetHostHook(LookAtTheMap, &seen);
    EXPECT_EQ(Os2InitializeLayer(), 0u);
    Os2SetHostHook(nullptr, nullptr);
    EXPECT_GT(seen.calls, 0);
    EXPECT_EQ(seen.halfMade, 0);
    EXPECT_EQ(std::filesystem::read_symlink(seen.devices + "/c:").string(), "../drive_c");
    EXPECT_EQ(std::filesystem::read_symlink(seen.devices + "/z:").string(), "/");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh), {}), 2) << "drive_c and dosdevices only";
}

}  // namespace

