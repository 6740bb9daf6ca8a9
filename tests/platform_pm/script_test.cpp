// The headless display's script language, the transcript, and the end of a used-up script.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/display/script.h"
#include "pm_test_support.h"

namespace {

// Key names are matched without regard to case, and a bare letter always yields its lower-case
// character: "I" gives 'i' with no KC_SHIFT, and only "Shift+i" gives 'I'.
TEST(PmScriptTest, KeyNamesGiveWmCharFields)
{
    struct Case {
        const char* name;
        USHORT flags;
        USHORT ch;
        USHORT vk;
    };
    // Enter and PadEnter carry the same character '\r' and differ only in the virtual key.
    // Shift+Tab is a virtual key of its own, VK_BACKTAB, with no character. Keys that type
    // nothing, such as Delete, leave ch at 0 and lack KC_CHAR; plain characters leave vk at 0 and
    // lack KC_VIRTUALKEY.
    const Case cases[] = {
        {"Enter", KC_VIRTUALKEY | KC_CHAR, '\r', VK_NEWLINE},
        {"PadEnter", KC_VIRTUALKEY | KC_CHAR, '\r', VK_ENTER},
        {"esc", KC_VIRTUALKEY | KC_CHAR, 0x1B, VK_ESC},
        {"Tab", KC_VIRTUALKEY | KC_CHAR, '\t', VK_TAB},
        {"Shift+Tab", KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB},
        {"Backspace", KC_VIRTUALKEY | KC_CHAR, 0x08, VK_BACKSPACE},
        {"Delete", KC_VIRTUALKEY, 0, VK_DELETE},
        {"Home", KC_VIRTUALKEY, 0, VK_HOME},
        {"End", KC_VIRTUALKEY, 0, VK_END},
        {"Left", KC_VIRTUALKEY, 0, VK_LEFT},
        {"Up", KC_VIRTUALKEY, 0, VK_UP},
        {"F4", KC_VIRTUALKEY, 0, VK_F4},
        {"Alt+F4", KC_VIRTUALKEY | KC_ALT, 0, VK_F4},
        {"F10", KC_VIRTUALKEY, 0, VK_F10},
        {"Space", KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE},
        {"i", KC_CHAR, 'i', 0},
        {"I", KC_CHAR, 'i', 0},
        {"Shift+i", KC_CHAR | KC_SHIFT, 'I', 0},
        {"Ctrl+I", KC_CHAR | KC_CTRL, 'i', 0},
        {"Alt+Ctrl+e", KC_CHAR | KC_CTRL | KC_ALT, 'e', 0},
        {"7", KC_CHAR, '7', 0},
        {"\\", KC_CHAR, '\\', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        USHORT flags = 0;
        USHORT ch = 0;
        USHORT vk = 0;
        // A failed parse leaves the test here, since the three fields would mean nothing.
        ASSERT_TRUE(ParseKeyName(c.name, flags, ch, vk));
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(ch, c.ch);
        EXPECT_EQ(vk, c.vk);
    }
    // Refused are an empty name, function keys outside the range, a modifier with no key after it,
    // an unknown modifier, a name with a letter too many and two characters that form no name.
    for (const char* bad : {"", "F13", "F0", "Ctrl+", "Hyper+A", "Enterr", "ab"}) {
        USHORT flags = 0;
        USHORT ch = 0;
        USHORT vk = 0;
        EXPECT_FALSE(ParseKeyName(bad, flags, ch, vk)) << bad;
    }
}

TEST(PmScriptTest, LinesParseIntoActionsOrClearErrors)
{
    // Rows without an id or a count expect the defaults, id 0 and repeat 1.
    struct Case {
        const char* line;
        ScriptActionKind kind;
        const char* text;   // Type's text, or the start of the error
        ULONG id;
        int repeat;
    };
    // Only the first blank after "type" separates; further ones, trailing ones included, belong to
    // the text, so "type  two  blanks " keeps one leading blank. The file name of "screen png" is
    // trimmed instead. Leading blanks, upper-case verbs and a final carriage return are accepted,
    // and ids may be decimal or hexadecimal.
    const Case cases[] = {
        {"type C:\\MIRA", ScriptActionKind::Type, "C:\\MIRA", 0, 1},
        {"type  two  blanks ", ScriptActionKind::Type, " two  blanks ", 0, 1},
        {"type", ScriptActionKind::Type, "", 0, 1},
        {"type \xC3\xA9t\xC3\xA9", ScriptActionKind::Type, "\x82t\x82", 0, 1},   // UTF-8 in, code page 850 out
        {"key Backspace 3", ScriptActionKind::Key, "", 0, 3},
        {"  KEY Enter\r", ScriptActionKind::Key, "", 0, 1},
        {"click 1006", ScriptActionKind::Click, "", 1006, 1},
        {"menu 0x8004", ScriptActionKind::Menu, "", 0x8004, 1},
        {"drag 50 7 40 4", ScriptActionKind::Drag, "", 0, 1},
        {"screen", ScriptActionKind::Screen, "", 0, 1},
        {"screen png  out/main.png ", ScriptActionKind::ScreenPng, "out/main.png", 0, 1},
        {"# a comment", ScriptActionKind::Nothing, "", 0, 1},
        {"   ", ScriptActionKind::Nothing, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptAction action;
        std::string error;
        ASSERT_TRUE(ParseScriptLine(c.line, action, error)) << error;
        EXPECT_EQ(action.kind, c.kind);
        // Other kinds are not checked for text, so the empty string in their rows asserts nothing.
        if (c.kind == ScriptActionKind::Type || c.kind == ScriptActionKind::ScreenPng) {
            EXPECT_EQ(action.text, c.text);
        }
        EXPECT_EQ(action.id, c.id);
        EXPECT_EQ(action.repeat, c.repeat);
        // The expected cells are written here and not in the table, so a second drag row with
        // other numbers would need a field in Case.
        if (c.kind == ScriptActionKind::Drag) {
            EXPECT_EQ(std::vector<int>(action.cells, action.cells + 4), (std::vector<int>{50, 7, 40, 4}));
        }
    }
    // Each message is the start of the expected error. "screen now" and "screen pngs x" are
    // reported under the first word alone, because "png" has to match as a whole word.
    const std::pair<const char*, const char*> errors[] = {
        {"jump 3", "unknown action \"jump\""},
        {"key Nokey", "key: unknown key name \"Nokey\""},
        {"key Enter 0", "key: the count"},
        {"key", "key: unknown key name"},
        {"click abc", "click: needs a window id"},
        {"menu", "menu: needs a window id"},
        {"drag 1 2 3", "drag: needs four cell numbers"},
        {"drag 1 2 3 4 5", "drag: needs four cell numbers"},
        {"drag 1 -2 3 4", "drag: needs four cell numbers"},
        {"drag 1 2 3 x", "drag: needs four cell numbers"},
        {"screen now", "unknown action \"screen\""},
        {"screen png", "screen png: needs the name of the file"},
        {"screen pngs x", "unknown action \"screen\""},
        {"type \xE2\x82\xAC", "type: the text has a character outside code page 850"},
    };
    for (const auto& [line, message] : errors) {
        SCOPED_TRACE(line);
        ScriptAction action;
        std::string error;
        EXPECT_FALSE(ParseScriptLine(line, action, error));
        // With position 0, rfind can match only at the very start, so this is a prefix test that
        // leaves the rest of the message free.
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    }
}

using PmTranscriptTest = PmTest;

TEST_F(PmTranscriptTest, RecordsWhatAPersonSawAndSkipsBadLines)
{
    // The first box meets "jump", which is reported and skipped, so the Enter after it closes that
    // box. The second box stays open through "click 4242" and "menu 4242", which find no target,
    // until the next Enter answers Yes. Alt+F4 is left for the main window and ends the loop.
    Os2EmuSetScript("jump\nkey Enter\nclick 4242\nmenu 4242\nkey Enter\nkey Alt+F4");
    const MainWindow w = CreateMainWindow(hab);
    // WinMessageBox returns only when its box is closed, so the second box and then the alarm
    // follow in a fixed order within this one message.
    onClientMessage = [](HWND, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_USER) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "I can't make the new path.", "", 0, MB_OK | MB_ERROR);
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Go on?", "Question", 0, MB_YESNO | MB_MOVEABLE);
            WinAlarm(HWND_DESKTOP, WA_NOTE);
        }
    };
    // Posted rather than sent, so the boxes open from inside RunUntilQuit, when the message is
    // dispatched.
    WinPostMsg(w.client, WM_USER, MPVOID, MPVOID);
    RunUntilQuit(hab);
    // The whole transcript is compared, so an extra line fails too. A line with "> " echoes an
    // action that was read, and a "script:" line after it tells why it had no effect; a line that
    // does not parse gets no echo, only its line number and the error.
    const std::vector<std::string> expected = {
        "message box: caption \"\" text \"I can't make the new path.\" style MB_OK|MB_ERROR",
        "script line 1: unknown action \"jump\"",
        "> key Enter",
        "message box closed: MBID_OK",
        "message box: caption \"Question\" text \"Go on?\" style MB_YESNO|MB_MOVEABLE",
        "> click 4242",
        "script: click 4242: no control with this id in the active window",
        "> menu 4242",
        "script: menu 4242: no such item in the menus of the active window",
        "> key Enter",
        "message box closed: MBID_YES",
        "alarm: WA_NOTE",
        "> key Alt+F4",
    };
    EXPECT_EQ(Os2EmuTranscript(), expected);
}

TEST_F(PmTranscriptTest, ScreenDumpShowsTheWindowAndTheBox)
{
    // "screen" is read while the box waits for input, so the dump shows the box over the window.
    // This Esc is for the box; the one appended below is for the main window.
    Os2EmuSetScript("screen\nkey Esc");
    const MainWindow w = CreateMainWindow(hab);
    onClientMessage = [](HWND, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_USER)
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Boxed text", "Caption", 0, MB_OK);
        // The Esc that reaches the main window arrives as a command and ends the loop here.
        // Without the quit message the loop would go on waiting, and a used-up script ends the
        // whole test process.
        if (msg == WM_COMMAND)
            WinPostMsg(0, WM_QUIT, MPVOID, MPVOID);
    };
    WinPostMsg(w.client, WM_USER, MPVOID, MPVOID);
    Os2EmuAppendScript("key Esc");
    RunUntilQuit(hab);
    const std::vector<std::string> lines = Os2EmuTranscript();
    const auto dump = std::find(lines.begin(), lines.end(), "screen 100x30");
    ASSERT_NE(dump, lines.end());
    // A dump is its heading and 30 rows, 31 lines in all; checking this first keeps the loop below
    // from running past the end of the transcript.
    ASSERT_GE(lines.end() - dump, 31);
    std::string screen;
    for (auto it = dump + 1; it != dump + 31; ++it) {
        ASSERT_EQ((*it)[0], '|');
        // The line break after each row keeps a search from matching text that runs over from one
        // row to the next.
        screen += *it + "\n";
    }
    EXPECT_NE(screen.find("Install"), std::string::npos);
    EXPECT_NE(screen.find("Option"), std::string::npos);
    EXPECT_NE(screen.find("Boxed text"), std::string::npos);
    EXPECT_NE(screen.find("Caption"), std::string::npos);
    EXPECT_NE(screen.find("<   OK   >"), std::string::npos);   // the box's button, the default
}

// A used-up script while the program waits ends the process with its own exit code and a line
// in the transcript file.
TEST(PmScriptEndDeathTest, UsedUpScriptEndsTheProgramWithItsExitCode)
{
    const std::string transcript = ::testing::TempDir() + "pm_used_up_transcript";
    // The temporary stream is closed at the end of this statement, so the old line is on disk
    // before the child process starts.
    std::ofstream(transcript) << "a line of an earlier run\n";   // each run starts the transcript afresh
    // The block runs in a child process, so its environment and window system do not touch the
    // other tests. If the loop did return, exit(0) would give a status the expectation rejects.
    EXPECT_EXIT(
        {
            setenv("OS2TRANSCRIPT", transcript.c_str(), 1);
            Os2EmuReset();
            Os2EmuSelectDisplay(OS2EMU_DISPLAY_HEADLESS);
            Os2EmuSetScript("type abc");
            const HAB hab = WinInitialize(0);
            WinCreateMsgQueue(hab, 0);
            CreateMainWindow(hab);
            RunUntilQuit(hab);
            std::exit(0);
        },
        ::testing::ExitedWithCode(OS2EMU_EXIT_SCRIPT_USED_UP), "script used up while waiting for input");
    // EXPECT_EXIT has waited for the child to end, so the file is complete by now.
    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    // The exact match shows that the earlier line is gone. The number 86 is spelled out here and
    // in the last test, while the status is checked through OS2EMU_EXIT_SCRIPT_USED_UP, so a
    // change of that constant has to be made in these texts too.
    EXPECT_EQ(text.str(), "> type abc\nscript used up while waiting for input: exit 86\n");
}

// A script that cannot be read ends the program as the display opens, before any window, with
// the display's exit code and the reason.
TEST(PmScriptEndDeathTest, UnreadableScriptEndsTheProgramAtStart)
{
    const std::string missing = ::testing::TempDir() + "pm_no_such_script";
    // Clears a leftover of that name; the result is ignored because the file is normally absent.
    std::remove(missing.c_str());
    const std::pair<std::string, std::string> cases[] = {
        {missing, "No such file or directory"},
        {::testing::TempDir(), "Is a directory"},   // opens, but cannot be read
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path);
        // WinInitialize is the last call before exit(0), so the expected status can only come from
        // the display opening. The anchors ^ and $ require the reason to be all that is written to
        // stderr.
        EXPECT_EXIT(
            {
                setenv("OS2INPUT", path.c_str(), 1);
                Os2EmuReset();
                Os2EmuSelectDisplay(OS2EMU_DISPLAY_HEADLESS);
                WinInitialize(0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(OS2EMU_EXIT_NO_DISPLAY),
            "^os2: the script .* \\(OS2INPUT\\) cannot be read: " + why + "\n$");
    }
}

// With no script at all, the line that ends the wait says how to give one.
TEST(PmScriptEndDeathTest, NoScriptSaysHowToGiveOne)
{
    // Both variables are removed in the child, so a script set in the tester's own environment
    // cannot slip in. In the pattern, [^\n]* keeps the whole hint on one line.
    EXPECT_EXIT(
        {
            unsetenv("OS2INPUT");
            unsetenv("OS2TRANSCRIPT");
            Os2EmuReset();
            Os2EmuSelectDisplay(OS2EMU_DISPLAY_HEADLESS);
            const HAB hab = WinInitialize(0);
            WinCreateMsgQueue(hab, 0);
            CreateMainWindow(hab);
            RunUntilQuit(hab);
            std::exit(0);
        },
        ::testing::ExitedWithCode(OS2EMU_EXIT_SCRIPT_USED_UP),
        "^no input script while waiting for input: give one with OS2INPUT=SCRIPT [^\n]*key Enter[^\n]*, or run in a "
        "terminal: exit 86\n$");
}

}  // namespace
