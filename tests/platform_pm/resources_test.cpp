// Resources and strings, WinUpper, faults on demand, system values and window positions.
#include <algorithm>

#include "pm_test_support.h"

namespace {

using PmResourcesTest = PmTest;

TEST(PmStringTest, LoadStringWorksBeforeInitialiseAndCutsAtTheLimit)
{
    // A plain TEST has no fixture to set the state up, so what earlier tests left is cleared by
    // hand.
    Os2EmuReset();
    char text[60];
    // hab 0: PM is not initialised yet.
    EXPECT_EQ(WinLoadString(0, 0, IDS_CLASSNAME, 21, text), 7);
    EXPECT_STREQ(text, "Install");
    // The limit counts the closing zero but the result does not: 60 bytes hold 59 characters, and
    // a limit of 4 below gives 3, "Ins".
    EXPECT_EQ(WinLoadString(0, 0, IDS_LONG, sizeof text, text), 59);
    EXPECT_EQ(std::string(text).size(), 59u);
    EXPECT_EQ(WinLoadString(0, 0, IDS_CLASSNAME, 4, text), 3);
    EXPECT_STREQ(text, "Ins");
    // Makes the buffer visibly not empty, so the empty string expected next can only come from the
    // failing call itself.
    text[0] = 'x';
    EXPECT_EQ(WinLoadString(0, 0, 4242, sizeof text, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(WinLoadString(0, 1, IDS_CLASSNAME, sizeof text, text), 0);   // only module 0 has resources
}

TEST(PmStringTest, UpperUsesCodePage850)
{
    // Fifteen bytes, one for each character: 8 up to the second backslash, 3 for the accented
    // word, then a blank, the umlaut, a blank and the x. Upper case maps 0x82 to 0x90 and 0x84 to
    // 0x8E, which an ASCII-only conversion would leave alone.
    char text[] = "c:\\mira\\\x82t\x82 \x84 x";   // é t é, ä
    EXPECT_EQ(WinUpper(0, 0, 0, text), 15u);
    EXPECT_STREQ(text, "C:\\MIRA\\\x90T\x90 \x8E X");
}

TEST_F(PmResourcesTest, FaultsMakeTheNamedCallFail)
{
    struct Case {
        const char* call;
        std::function<bool()> fails;
    };
    // The calls are wrapped in lambdas so that they run only after the fault is set. Each checks
    // the failure value of its own call, which is 0, FALSE, DID_ERROR or MBID_ERROR. The queue
    // case first destroys the fixture's queue, so the cases after it run without one.
    const Case cases[] = {
        {"WinInitialize", [] { return WinInitialize(0) == 0; }},
        {"WinCreateMsgQueue", [this] { WinDestroyMsgQueue(hmq); return WinCreateMsgQueue(hab, 0) == 0; }},
        {"WinRegisterClass", [this] { return !WinRegisterClass(hab, "Any", WinDefWindowProc, 0, 0); }},
        {"WinCreateStdWindow",
         [] {
             ULONG flags = FCF_TITLEBAR;
             // Starts as a non-zero value to prove that the failing call clears the client handle.
             HWND client = 1;
             return WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "t", 0, 0, 0, &client) == 0 && client == 0;
         }},
        {"WinCreateWindow",
         [] { return WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr) == 0; }},
        {"WinDlgBox", [] { return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, DLG_TEST, nullptr) == DID_ERROR; }},
        {"WinMessageBox", [] { return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "", 0, MB_OK) == MBID_ERROR; }},
        {"WinLoadString", [] { char t[8]; return WinLoadString(0, 0, IDS_CLASSNAME, 8, t) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Os2SetFaults(c.call);
        EXPECT_TRUE(c.fails());
        Os2SetFaults("");
    }
}

MRESULT EXPENTRY RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // In PM a TRUE reply to WM_CREATE stops the creation and FALSE lets it go on.
    if (msg == WM_CREATE)
        return MRFROMSHORT(TRUE);   // refuse to be created
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Three causes are tried in turn: a client class that refuses WM_CREATE, a class nobody
// registered, and a resource id that does not exist. Each must fail the whole call.
TEST_F(PmResourcesTest, StandardWindowFailsWithoutItsResourcesOrClient)
{
    ULONG flags = 0x8D07;
    HWND client = 0;
    ASSERT_TRUE(WinRegisterClass(hab, "Refusing", RefusingProc, 0, 0));
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Refusing", "t", 0, 0, ID_MAIN, &client), 0u);
    EXPECT_EQ(client, 0u);
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Unregistered", "t", 0, 0, ID_MAIN, &client), 0u);
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "t", 0, 0, 4242, &client), 0u);
    // No half-built frame may stay behind: nothing is active and the task list has no entry.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
    EXPECT_TRUE(Os2EmuTaskList().empty());
    EXPECT_FALSE(WinRegisterClass(0, "NoAnchor", WinDefWindowProc, 0, 0));
}

TEST_F(PmResourcesTest, DesktopPositionsAreInPixelsFromTheLowerLeft)
{
    SWP desktop;
    ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &desktop));
    EXPECT_EQ(desktop.x, 0);
    EXPECT_EQ(desktop.y, 0);
    EXPECT_EQ(desktop.cx, OS2EMU_HEADLESS_COLS * OS2EMU_CELL_CX);
    EXPECT_EQ(desktop.cy, OS2EMU_HEADLESS_ROWS * OS2EMU_CELL_CY);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), desktop.cx);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), desktop.cy);

    const MainWindow w = CreateMainWindow(hab);
    // SWP_MOVE alone keeps the size; the window lands where the pixels say, top row at the top.
    ASSERT_TRUE(WinSetWindowPos(w.frame, HWND_TOP, 0, desktop.cy - 282, 0, 0, SWP_MOVE));
    SWP frame;
    ASSERT_TRUE(WinQueryWindowPos(w.frame, &frame));
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, desktop.cy - 282);
    EXPECT_EQ(frame.cx, 470);
    EXPECT_EQ(frame.cy, 282);
    const std::vector<std::string> screen = Os2EmuScreen();
    // rfind with position 0 tests only the start of the line. The frame's corner must be in the
    // first cell of the top row, and the title one row below.
    EXPECT_EQ(screen[0].rfind("┌", 0), 0u);
    EXPECT_NE(screen[1].find("Install"), std::string::npos);
    EXPECT_FALSE(WinSetWindowPos(0xDEAD, HWND_TOP, 0, 0, 0, 0, SWP_MOVE));
}

TEST_F(PmResourcesTest, WaitPointerShowsAsBusyAndGoesBack)
{
    const MainWindow w = CreateMainWindow(hab);
    const HPOINTER arrow = WinQueryPointer(HWND_DESKTOP);
    EXPECT_EQ(arrow, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    ASSERT_NE(wait, 0u);
    EXPECT_NE(wait, arrow);
    // An unknown system pointer number gives 0, not the arrow as a substitute.
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 999, FALSE), 0u);
    EXPECT_FALSE(ScreenHas("(busy)"));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, wait));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
    EXPECT_TRUE(ScreenHas("Install") && ScreenHas("(busy)"));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, arrow));
    EXPECT_FALSE(ScreenHas("(busy)"));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0xBAD));
    // The whole transcript is compared, so the refused WinSetPointer and the queries must not have
    // added a line.
    EXPECT_EQ(Os2EmuTranscript(), (std::vector<std::string>{"pointer: SPTR_WAIT", "pointer: SPTR_ARROW"}));
    // ShowMessage's anchor block: that of the active window.
    EXPECT_EQ(WinQueryAnchorBlock(WinQueryActiveWindow(HWND_DESKTOP)), hab);
    EXPECT_EQ(WinQueryAnchorBlock(0), 0u);
    (void)w;
}

// The busy mark is the program's: a message box up while the wait pointer is set waits for the
// user, and neither it nor the main window shows the mark until the box is gone.
TEST_F(PmResourcesTest, BoxWaitingForTheUserShowsNoBusyMark)
{
    // The script is used while the box waits for input, so the dump is taken with the box on the
    // screen, and only then does Enter close it.
    Os2EmuSetScript("screen\nkey Enter");
    const MainWindow w = CreateMainWindow(hab);
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE)));
    EXPECT_TRUE(ScreenHas("(busy)"));
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, w.client, "Boxed text", "Caption", 0, MB_OK | MB_ERROR), MBID_OK);
    const std::vector<std::string> lines = Os2EmuTranscript();
    const auto dump = std::find(lines.begin(), lines.end(), "screen 100x30");
    ASSERT_NE(dump, lines.end());
    std::string screen;
    // Rows of a dump start with a bar. The first line without one ends the picture, so later
    // transcript lines cannot slip into the search.
    for (auto it = dump + 1; it != lines.end() && (*it)[0] == '|'; ++it)
        screen += *it + "\n";
    EXPECT_NE(screen.find("Caption"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Boxed text"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("(busy)"), std::string::npos) << screen;
    EXPECT_TRUE(ScreenHas("(busy)"));   // busy again once the box is gone
}

TEST_F(PmResourcesTest, PresentationParametersAreCheckedAndAnnounced)
{
    const MainWindow w = CreateMainWindow(hab);
    const HWND title = WinWindowFromID(w.client, ID_TITLE);
    const LONG gray = CLR_PALEGRAY;
    const LONG bad = 99;
    char font[] = "18.Helv";
    char noSize[] = "Helv";
    EXPECT_TRUE(WinSetPresParam(title, PP_BACKGROUNDCOLORINDEX, sizeof gray, const_cast<LONG*>(&gray)));
    EXPECT_TRUE(WinSetPresParam(title, PP_FONTNAMESIZE, sizeof font, font));
    // From here on each call breaks one rule: a size too small for a colour index, a colour out of
    // range, a font without its point size, a dead window, and an unknown parameter number.
    EXPECT_FALSE(WinSetPresParam(title, PP_FOREGROUNDCOLORINDEX, 2, const_cast<LONG*>(&gray)));
    EXPECT_FALSE(WinSetPresParam(title, PP_FOREGROUNDCOLORINDEX, sizeof bad, const_cast<LONG*>(&bad)));
    EXPECT_FALSE(WinSetPresParam(title, PP_FONTNAMESIZE, sizeof noSize, noSize));
    EXPECT_FALSE(WinSetPresParam(0xDEAD, PP_FONTNAMESIZE, sizeof font, font));
    EXPECT_FALSE(WinSetPresParam(title, 4242, sizeof gray, const_cast<LONG*>(&gray)));
    EXPECT_TRUE(ScreenHas("Mirrandel  V.2.36"));
    // Emptied so that the log holds only what the next call causes.
    Log().clear();
    EXPECT_TRUE(WinSetPresParam(w.client, PP_BACKGROUNDCOLORINDEX, sizeof gray, const_cast<LONG*>(&gray)));
    // Exactly one message, and it is there without any message loop having run, so it is sent and
    // not posted. Its mp1 names the parameter that changed.
    ASSERT_EQ(MessagesOf(w.client), std::vector<ULONG>{WM_PRESPARAMCHANGED});
    EXPECT_EQ(Log()[0].mp1, static_cast<ULONG>(PP_BACKGROUNDCOLORINDEX));
}

}  // namespace
