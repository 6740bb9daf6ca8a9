// Keys as PM delivers them: accelerators over the entry field, editing and the text limit, Tab
// between tab stops, Space on a button, the action bar and its check mark.
#include "pm_test_support.h"

namespace {

using PmKeyboardTest = PmTest;

// Ends the loop at the first command, so that each case sees one key's effect.
void QuitOnCommand()
{
    onClientMessage = [](HWND client, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_COMMAND)
            WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
    };
}

TEST_F(PmKeyboardTest, AcceleratorsTranslateKeysOverTheEntryField)
{
    struct Case {
        const char* key;
        USHORT command;
    };
    const Case cases[] = {
        {"Enter", CMD_INSTALL},  {"PadEnter", CMD_INSTALL}, {"Ctrl+I", CMD_INSTALL}, {"Ctrl+Shift+I", CMD_INSTALL},
        {"Alt+I", CMD_INSTALL},  {"Esc", CMD_EXIT},         {"Ctrl+E", CMD_EXIT},    {"Alt+Shift+E", CMD_EXIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TearDown();
        SetUp();
        Os2EmuSetScript(std::string("type C:\\X\nkey ") + c.key);
        const MainWindow w = CreateMainWindow(hab);
        QuitOnCommand();
        RunUntilQuit(hab);
        const auto commands = CommandsOf(w.client);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].first, c.command);
        EXPECT_EQ(commands[0].second, CMDSRC_ACCELERATOR);
        EXPECT_EQ(WindowText(w.entry), "C:\\X");   // the typing reached the field, the key did not
    }
}

TEST_F(PmKeyboardTest, EntryFieldEditsAtTheCursor)
{
    struct Case {
        const char* script;
        const char* text;
    };
    const Case cases[] = {
        {"type de", "abcde"},
        {"key Home\ntype X", "Xabc"},
        {"key Left\nkey Backspace", "ac"},
        {"key Home\nkey Delete", "bc"},
        {"key Home\nkey Right\ntype -", "a-bc"},
        {"key End\nkey Backspace 2", "a"},
        {"key Delete\nkey Backspace 5\ntype Z", "Z"},
        {"key Ctrl+B", "abc"},
        {"type ab cd", "abcab cd"},
        {"key Home\nkey Insert\ntype XYZW", "XYZW"},
        {"key Home\nkey Insert\nkey Insert\ntype X", "Xabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        Os2EmuSetScript(std::string(c.script) + "\nkey Alt+F4");
        const MainWindow w = CreateMainWindow(hab);
        WinSetWindowText(w.entry, "abc");
        WinSendMsg(w.entry, EM_QUERYCHANGED, MPVOID, MPVOID);
        RunUntilQuit(hab);
        EXPECT_EQ(WindowText(w.entry), c.text);
    }
}

TEST_F(PmKeyboardTest, TextLimitRefusesExtraCharacters)
{
    Os2EmuSetScript(std::string("type ") + std::string(250, 'x') + "\nkey Alt+F4");
    const MainWindow w = CreateMainWindow(hab);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(w.entry, EM_QUERYTEXTLIMIT, MPVOID, MPVOID)), TARGET_TEXT_LIMIT);
    RunUntilQuit(hab);
    EXPECT_EQ(WindowText(w.entry), std::string(TARGET_TEXT_LIMIT, 'x'));
    EXPECT_TRUE(WinSendMsg(w.entry, EM_QUERYCHANGED, MPVOID, MPVOID));
    EXPECT_FALSE(WinSendMsg(w.entry, EM_QUERYCHANGED, MPVOID, MPVOID));

    // A smaller limit; WinSetWindowText is held to it as well.
    WinSendMsg(w.entry, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    WinSetWindowText(w.entry, "abcdefgh");
    EXPECT_EQ(WindowText(w.entry), "abcde");
}

TEST_F(PmKeyboardTest, TabMovesBetweenTabStopsAndSpacePressesTheButton)
{
    Os2EmuSetScript("key Tab\nkey Tab\nkey Shift+Tab\nkey Space\nkey Tab\nkey Tab\nkey Tab\nkey Space");
    const MainWindow w = CreateMainWindow(hab);
    std::vector<HWND> focus;
    onClientMessage = [&](HWND client, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_COMMAND) {
            focus.push_back(WinQueryFocus(HWND_DESKTOP));
            if (focus.size() == 2)
                WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
        }
    };
    RunUntilQuit(hab);
    const auto commands = CommandsOf(w.client);
    ASSERT_EQ(commands.size(), 2u);
    // Tab, Tab, Shift+Tab: the Install button; then round through Exit and the entry field.
    EXPECT_EQ(commands[0].first, CMD_INSTALL);
    EXPECT_EQ(commands[0].second, CMDSRC_PUSHBUTTON);
    EXPECT_EQ(focus[0], WinWindowFromID(w.client, CMD_INSTALL));
    EXPECT_EQ(commands[1].first, CMD_INSTALL);
}

TEST_F(PmKeyboardTest, MenuCheckMarkShowsInTheOpenSubmenu)
{
    Os2EmuSetScript("key Alt+O\nscreen\nkey Esc\nkey Esc\nkey Alt+F4");
    const MainWindow w = CreateMainWindow(hab);
    const HWND menu = WinWindowFromID(w.frame, FID_MENU);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(CMD_INSTALL, TRUE),
                                      MPFROMSHORT(MIA_CHECKED))),
              0);
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CMD_INSTALL, TRUE),
                           MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(4242, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    // Without submenus the item, which sits in a submenu, is not found.
    EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CMD_INSTALL, FALSE),
                            MPFROM2SHORT(MIA_CHECKED, 0)));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(CMD_INSTALL, TRUE),
                                      MPFROMSHORT(MIA_CHECKED | MIA_DISABLED))),
              MIA_CHECKED);
    RunUntilQuit(hab);
    bool checked = false;
    bool exitUnchecked = false;
    for (const std::string& line : Os2EmuTranscript()) {
        checked = checked || (line[0] == '|' && line.find("✓ Install") != std::string::npos);
        exitUnchecked = exitUnchecked || (line[0] == '|' && line.find("│  Exit") != std::string::npos);
    }
    EXPECT_TRUE(checked);
    EXPECT_TRUE(exitUnchecked);
    EXPECT_TRUE(CommandsOf(w.client).empty());   // Esc closed the menu, then left menu mode
}

}  // namespace
