// The message queue and the modal loops of message boxes and dialogs.
#include <thread>

#include "pm_test_support.h"

namespace {

using PmQueueTest = PmTest;

// WM_USER answers mp1 plus one, so a test can see that the parameter went in and the result came
// back through WinSendMsg: 41 gives 42. What is not one of the two test messages takes the default
// path.
MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER)
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    // Sends itself the same message forever: the nesting guard has to stop it.
    if (msg == WM_USER + 1)
        return WinSendMsg(hwnd, WM_USER + 1, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmQueueTest, PostedMessagesComeInOrderAndQuitEndsTheLoop)
{
    ASSERT_TRUE(WinRegisterClass(hab, "Echo", EchoProc, 0, 0));
    const HWND hwnd = WinCreateWindow(HWND_OBJECT, "Echo", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 10, MPFROMLONG(1), MPVOID));
    EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 11, MPFROMLONG(2), MPVOID));
    EXPECT_TRUE(WinPostMsg(0, WM_QUIT, MPVOID, MPVOID));
    // Posted behind WM_QUIT on purpose. WinGetMsg answers FALSE for the quit message but still
    // fills in msg, and the queue lives on, so the fourth call below must fetch this one.
    EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 12, MPVOID, MPVOID));
    QMSG msg;
    ASSERT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_USER + 10));
    EXPECT_EQ(LONGFROMMP(msg.mp1), 1u);
    ASSERT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_USER + 11));
    EXPECT_FALSE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_QUIT));
    ASSERT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_USER + 12));

    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(41), MPVOID)), 42u);
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 1, MPVOID, MPVOID), nullptr);   // stopped, not overflowed
    EXPECT_TRUE(WinDestroyWindow(hwnd));
    // A destroyed handle is refused by both ways of delivery. If EchoProc were still reached, the
    // send below would give 2, not null.
    EXPECT_FALSE(WinPostMsg(hwnd, WM_USER, MPVOID, MPVOID));
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER, MPFROMLONG(1), MPVOID), nullptr);
    EXPECT_FALSE(WinIsWindow(hab, hwnd));

    // The queue belongs to this thread: another one neither gets it nor a queue of its own.
    std::thread other([&] {
        QMSG otherMsg;
        EXPECT_EQ(WinCreateMsgQueue(hab, 0), 0u);
        EXPECT_FALSE(WinGetMsg(hab, &otherMsg, NULLHANDLE, 0, 0));
    });
    // Joined before the queue is destroyed below, so the other thread is refused while a queue
    // does exist.
    other.join();

    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
    EXPECT_FALSE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));   // no queue: nothing to wait for
    EXPECT_FALSE(WinPostMsg(0, WM_USER, MPVOID, MPVOID));
}

// The main window posts itself a message and then shows a box; the box's loop must dispatch it.
TEST_F(PmQueueTest, MessageBoxLoopKeepsDispatchingTheMainWindow)
{
    struct Case {
        const char* name;
        HWND owner;               // 0: the client
        bool frameEnabledInBox;   // a box of the desktop disables nothing
    };
    // The client does not exist until the loop body creates it, so 0 stands for it here and is
    // replaced when the box is opened.
    const Case cases[] = {{"owned by the desktop", HWND_DESKTOP, true}, {"owned by the client", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once and will run TearDown once more at the end, so
        // this pair starts each case afresh and keeps the calls balanced: three of each for two
        // cases.
        TearDown();
        SetUp();
        // Enter closes the box; Alt+F4 then closes the main window, which lets RunUntilQuit
        // return.
        Os2EmuSetScript("key Enter\nkey Alt+F4");
        MainWindow w = CreateMainWindow(hab);
        bool inBox = false;
        bool dispatchedInBox = false;
        bool frameEnabled = false;
        ULONG result = 0;
        // This handler is entered twice at once. The WM_USER call is still inside WinMessageBox
        // when the box's loop delivers WM_USER + 1, and the inner call sees inBox as true.
        onClientMessage = [&](HWND client, ULONG msg, MPARAM, MPARAM) {
            if (msg == WM_USER) {
                // Must be posted before the box opens. Sent afterwards, it would arrive in the
                // main loop with inBox already false.
                WinPostMsg(client, WM_USER + 1, MPVOID, MPVOID);
                inBox = true;
                result = WinMessageBox(HWND_DESKTOP, c.owner != 0 ? c.owner : client, "Text", "", 0,
                                       MB_OK | MB_ERROR);
                inBox = false;
            } else if (msg == WM_USER + 1) {
                dispatchedInBox = inBox;
                frameEnabled = WinIsWindowEnabled(w.frame) != FALSE;
            }
        };
        WinPostMsg(w.client, WM_USER, MPVOID, MPVOID);
        RunUntilQuit(hab);
        EXPECT_TRUE(dispatchedInBox);
        EXPECT_EQ(frameEnabled, c.frameEnabledInBox);
        EXPECT_EQ(result, static_cast<ULONG>(MBID_OK));
        // Whatever the box disabled has to be enabled again once it is closed.
        EXPECT_TRUE(WinIsWindowEnabled(w.frame));
        EXPECT_TRUE(TranscriptHas("message box: caption \"\" text \"Text\" style MB_OK|MB_ERROR"));
        EXPECT_TRUE(TranscriptHas("message box closed: MBID_OK"));
    }
}

// Logs each message before the default handling, with both parameters turned into numbers, so the
// test can look for WM_INITDLG after the dialog is gone.
MRESULT EXPENTRY RecordingDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Log().push_back({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmQueueTest, DialogBoxRunsItsOwnLoopUntilDismissed)
{
    struct Case {
        const char* script;
        ULONG result;
    };
    const Case cases[] = {{"key Esc", DID_CANCEL}, {"click 1", DID_OK}, {"key Enter", DID_OK},
                          {"key Alt+F4", DID_CANCEL}, {"key o", DID_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        // The first line dismisses the dialog, the added Alt+F4 ends the main loop. In the Alt+F4
        // case the two presses therefore reach different windows.
        Os2EmuSetScript(std::string(c.script) + "\nkey Alt+F4");
        MainWindow w = CreateMainWindow(hab);
        int params = 0;
        ULONG result = 0;
        bool mainDispatched = false;
        SWP dialogPos = {};
        SWP itemPos = {};
        onClientMessage = [&](HWND client, ULONG msg, MPARAM, MPARAM) {
            if (msg == WM_USER) {
                WinPostMsg(client, WM_USER + 1, MPVOID, MPVOID);
                result = WinDlgBox(HWND_DESKTOP, client, RecordingDialogProc, 0, DLG_TEST, &params);
            } else if (msg == WM_USER + 1) {
                mainDispatched = true;
                // The positions have to be read here, while the dialog is open and active; after
                // WinDlgBox returns there is no window left to ask.
                const HWND dialog = WinQueryActiveWindow(HWND_DESKTOP);
                WinQueryWindowPos(dialog, &dialogPos);
                WinQueryWindowPos(WinWindowFromID(dialog, 1004), &itemPos);
            }
        };
        WinPostMsg(w.client, WM_USER, MPVOID, MPVOID);
        RunUntilQuit(hab);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(mainDispatched);
        // Dialog units are two pixels each way.
        EXPECT_EQ(dialogPos.cx, 430);
        EXPECT_EQ(dialogPos.cy, 170);
        EXPECT_EQ(itemPos.x, 10);
        EXPECT_EQ(itemPos.y, 68);
        EXPECT_EQ(itemPos.cx, 400);
        EXPECT_EQ(itemPos.cy, 16);
        ASSERT_FALSE(Log().empty());
        const auto init = std::find_if(Log().begin(), Log().end(), [](const Received& r) { return r.msg == WM_INITDLG; });
        ASSERT_NE(init, Log().end());
        // The log keeps mp2 as a ULONG, so the address is narrowed the same way before comparing.
        // It shows that the last argument of WinDlgBox reaches WM_INITDLG.
        EXPECT_EQ(init->mp2, static_cast<ULONG>(reinterpret_cast<uintptr_t>(&params)));
        EXPECT_TRUE(TranscriptHas("dialog 1017 opened"));
        EXPECT_TRUE(TranscriptHas("dialog 1017 closed: " + std::to_string(c.result)));
        EXPECT_TRUE(WinIsWindowEnabled(w.frame));
    }
}

}  // namespace
