// Message order at frame creation and on every way of closing the main window.
#include "pm_test_support.h"

namespace {

using PmMessageOrderTest = PmTest;

TEST_F(PmMessageOrderTest, FrameCreationSendsCreateToTheClientDuringTheCall)
{
    const MainWindow w = CreateMainWindow(hab);
    // WM_CREATE builds the controls (the focus going to the entry field notifies the client),
    // WM_SIZE follows creation at the client's size, and again when main sizes the frame.
    const std::vector<ULONG> expected = {WM_CREATE, WM_CONTROL, WM_SIZE, WM_SIZE};
    EXPECT_EQ(MessagesOf(w.client), expected);
    EXPECT_EQ(MessagesOf(w.frame), std::vector<ULONG>{WM_SIZE});
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[1].mp1, LONGFROMMP(MPFROM2SHORT(ID_TARGET_ENTRY, EN_SETFOCUS)));

    // The shell keeps placing it (centred); the size is the one asked for; the client fits the border,
    // the title bar and the menu.
    SWP frame;
    SWP client;
    ASSERT_TRUE(WinQueryWindowPos(w.frame, &frame));
    ASSERT_TRUE(WinQueryWindowPos(w.client, &client));
    EXPECT_EQ(frame.cx, 470);
    EXPECT_EQ(frame.cy, 250 + 16 + 16);
    EXPECT_GT(frame.x, 0);
    EXPECT_GT(frame.y, 0);
    EXPECT_EQ(client.cx, 470 - 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME));
    EXPECT_EQ(client.cy, 250 - 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME));
    EXPECT_EQ(WinWindowFromID(w.frame, FID_CLIENT), w.client);
    EXPECT_NE(WinWindowFromID(w.frame, FID_MENU), 0u);
    EXPECT_NE(WinWindowFromID(w.frame, FID_SYSMENU), 0u);
    EXPECT_NE(WinWindowFromID(w.frame, FID_TITLEBAR), 0u);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), w.frame);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), w.entry);
    EXPECT_EQ(Os2EmuTaskList(), std::vector<std::string>{"Install"});
    EXPECT_TRUE(ScreenHas("Install"));
    EXPECT_TRUE(ScreenHas("Mirrandel  V.2.36"));
    EXPECT_TRUE(ScreenHas("Option"));

    // The first message taken is the client's WM_PAINT, and what it filled shows.
    QMSG msg;
    ASSERT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.hwnd, w.client);
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_PAINT));
    WinDispatchMsg(hab, &msg);

    // Teardown: the frame hears of its destruction before its client does; nothing stays
    // active, focused or in the task list.
    Log().clear();
    EXPECT_TRUE(WinDestroyWindow(w.frame));
    EXPECT_EQ(MessagesOf(0, {WM_CONTROL, WM_SETFOCUS}), (std::vector<ULONG>{WM_DESTROY, WM_DESTROY}));
    EXPECT_EQ(Log().front().hwnd, w.frame);
    EXPECT_EQ(MessagesOf(w.client, {WM_CONTROL}), std::vector<ULONG>{WM_DESTROY});
    EXPECT_FALSE(WinIsWindow(hab, w.client));
    EXPECT_FALSE(WinIsWindow(hab, w.entry));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
    EXPECT_TRUE(Os2EmuTaskList().empty());
    EXPECT_FALSE(WinDestroyWindow(w.frame));
}

TEST_F(PmMessageOrderTest, EveryWayOfClosingReachesTheClientAsClose)
{
    struct Case {
        const char* name;
        const char* script;
        std::vector<ULONG> frame;    // WM_SYSCOMMAND, WM_COMMAND, WM_CLOSE at the frame
        std::vector<ULONG> client;   // WM_COMMAND, WM_CLOSE at the client
        USHORT source;               // of the command or system command
    };
    const Case cases[] = {
        {"Alt+F4", "key Alt+F4", {WM_SYSCOMMAND}, {WM_CLOSE}, CMDSRC_ACCELERATOR},
        {"system menu by id", "menu 32772", {WM_SYSCOMMAND}, {WM_CLOSE}, CMDSRC_MENU},
        {"system menu by keys (Close below Move)", "key Alt+Space\nkey Down\nkey Enter", {WM_SYSCOMMAND}, {WM_CLOSE},
         CMDSRC_MENU},
        {"Esc accelerator", "key Esc", {WM_COMMAND, WM_CLOSE}, {WM_COMMAND, WM_CLOSE}, CMDSRC_ACCELERATOR},
        {"Exit button", "click 1005", {WM_CLOSE}, {WM_COMMAND, WM_CLOSE}, CMDSRC_PUSHBUTTON},
        {"Exit menu item", "menu 1005", {WM_COMMAND, WM_CLOSE}, {WM_COMMAND, WM_CLOSE}, CMDSRC_MENU},
        {"F10 and cursor keys", "key F10\nkey Enter\nkey Down\nkey Enter", {WM_COMMAND, WM_CLOSE},
         {WM_COMMAND, WM_CLOSE}, CMDSRC_MENU},
        {"Alt and mnemonics", "key Alt+O\nkey x", {WM_COMMAND, WM_CLOSE}, {WM_COMMAND, WM_CLOSE}, CMDSRC_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Os2EmuSetScript(c.script);
        const MainWindow w = CreateMainWindow(hab);
        Log().clear();
        RunUntilQuit(hab);
        EXPECT_EQ(MessagesOf(w.frame, {WM_SIZE, WM_ACTIVATE, WM_PAINT, WM_CHAR, WM_CONTROL, WM_BUTTON1DOWN,
                                       WM_BUTTON1UP, WM_SETFOCUS}),
                  c.frame);
        const std::vector<ULONG> client = MessagesOf(w.client, {WM_PAINT, WM_CONTROL, WM_CHAR, WM_SIZE});
        EXPECT_EQ(client, c.client);
        for (const Received& r : Log()) {
            if ((r.msg == WM_COMMAND || r.msg == WM_SYSCOMMAND) && r.hwnd == w.frame) {
                EXPECT_EQ(r.mp2 & 0xFFFF, c.source);
            }
        }
    }
}

}  // namespace
