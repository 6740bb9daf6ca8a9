// Keys as PM delivers them: accelerators over the entry field, editing and the text limit, a
// click that places the field's cursor, Tab between tab stops, Space on a button, the action bar
// and its check mark.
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

// The desktop pixel column at the middle of a screen cell, as the terminal reports a click there,
// in the window's own coordinates.
LONG WindowXOfCell(HWND hwnd, int col)
{
    LONG x = col * OS2EMU_CELL_CX + OS2EMU_CELL_CX / 2;
    for (HWND w = hwnd; w != 0 && w != HWND_DESKTOP; w = WinQueryWindow(w, QW_PARENT)) {
        SWP swp;
        EXPECT_TRUE(WinQueryWindowPos(w, &swp));
        x -= swp.x;
    }
    return x;
}

// The cell of the entry field's '[' on the screen, where the field shows `shown` after it; -1
// when no row does.
int FieldBracketCell(const std::string& shown)
{
    for (const std::string& line : Os2EmuScreen()) {
        const size_t at = line.find("[" + shown);
        if (at == std::string::npos || line.find(']', at) == std::string::npos)
            continue;
        int cell = 0;   // one cell for each character: count the bytes that start one
        for (size_t i = 0; i < at; i++)
            cell += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
        return cell;
    }
    return -1;
}

void ClickCell(HWND entry, int col)
{
    WinSendMsg(entry, WM_BUTTON1DOWN, MPFROM2SHORT(WindowXOfCell(entry, col), 9), MPVOID);
    WinSendMsg(entry, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('X', 0));
}

TEST_F(PmKeyboardTest, ClickInTheEntryFieldPutsTheCursorAtTheClickedCharacter)
{
    struct Case {
        const char* text;
        int cellsAfterBracket;   // the clicked cell, counted from the field's '[' (0 is the bracket)
        const char* expected;    // after typing X there
    };
    const Case cases[] = {
        {"abcdef", 1, "Xabcdef"},   // on the first character
        {"abcdef", 4, "abcXdef"},   // on the fourth
        {"abcdef", 0, "Xabcdef"},   // on the bracket: before the first shown character
        {"abcdef", 12, "abcdefX"},  // beyond the end
        {"", 5, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.cellsAfterBracket));
        TearDown();
        SetUp();
        const MainWindow w = CreateMainWindow(hab);
        WinSetWindowText(w.entry, c.text);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(w.client, CMD_EXIT));
        const int bracket = FieldBracketCell(std::string(c.text) + "     ");
        ASSERT_GE(bracket, 0);
        ClickCell(w.entry, bracket + c.cellsAfterBracket);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), w.entry);   // the click also gave the field the focus
        EXPECT_EQ(WindowText(w.entry), c.expected);
    }

    // A text longer than the field shows its end; a click on the first shown character puts the
    // cursor there, not at the text's start.
    TearDown();
    SetUp();
    const MainWindow w = CreateMainWindow(hab);
    const std::string longText = "C:\\A\\LONG\\PATH\\THAT\\IS\\WIDER\\THAN\\THE\\FIELD";
    WinSetWindowText(w.entry, longText.c_str());
    size_t first = 1;
    while (first < longText.size() && FieldBracketCell(longText.substr(first)) < 0)
        first++;
    ASSERT_LT(first, longText.size());
    ClickCell(w.entry, FieldBracketCell(longText.substr(first)) + 1);
    EXPECT_EQ(WindowText(w.entry), longText.substr(0, first) + "X" + longText.substr(first));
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
