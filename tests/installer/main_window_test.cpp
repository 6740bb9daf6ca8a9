// Start-up and the main window procedure against a recording fake of Presentation Manager: the
// calls main makes on every path, the controls WM_CREATE builds with their exact values, and
// where each message and command goes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/about.h"
#include "frontend/app.h"
#include "frontend/install.h"
#include "frontend/main_window.h"
#include "os2main.h"
#include "resources/resource_ids.h"

namespace {

// The expected call lists spell these handles out as plain numbers ("queue 21 0", "destroy queue
// 22", "setpos 30 ..."), so a new value here means changing those strings too. They all differ, so
// a handle passed in the wrong place changes the recorded text.
constexpr HAB HAB_VALUE = 21;
constexpr HMQ HMQ_VALUE = 22;
constexpr HWND FRAME = 30, CLIENT = 31, ACTIVE = 32;
constexpr HPS PS = 40;

// The log that nearly every fake appends to. Tests compare it whole, so an extra, missing or
// reordered call fails them. WinQuerySysValue, WinQueryActiveWindow, WinQueryAnchorBlock and
// AboutDialogProc leave no entry.
std::vector<std::string> calls;
// Each flag makes one fake report failure after it has recorded its call. The start-up cases point
// at them by address, and Reset clears them.
bool failInitialize, failQueue, failRegister, failFrame, failAlloc;
// The handle the next created control gets. Control tests must start it at 100, because
// failControl is matched against nextControl - 100 and the expected lists name handles from 100
// up.
HWND nextControl;
int failControl = -1;   // the index of the control that cannot be created; -1: none

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC rejects it in this position on a definition.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    // Longer text is cut at 399 characters by vsnprintf, not written past the array. The return
    // copies it into a std::string before the array goes away.
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
void Record(const std::string& call) { calls.push_back(call); }

}  // namespace

// Recorded before the failure is decided, so a run without memory still shows "calloc" as its one
// call.
void* os2_calloc(size_t count, size_t size)
{
    Record("calloc");
    return failAlloc ? nullptr : std::calloc(count, size);
}
void os2_free(void* block)
{
    Record("free");
    std::free(block);
}
// Knows two strings; any other id gives an empty one and length 0, as for a string missing from
// the table. The length is measured after snprintf has cut the text to bufferMax, so it is what
// the buffer really holds.
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG bufferMax, PSZ buffer)
{
    Record(Text("load %u %u %u %d", hab, module, id, bufferMax));
    const char* text = id == IDS_CLASSNAME ? "Install" : id == IDS_NOCOPY ? "I can't copy the program file." : "";
    std::snprintf(buffer, static_cast<size_t>(bufferMax), "%s", text);
    return static_cast<LONG>(std::strlen(buffer));
}
HAB WinInitialize(ULONG options)
{
    Record(Text("initialize %u", options));
    return failInitialize ? 0 : HAB_VALUE;
}
HMQ WinCreateMsgQueue(HAB hab, LONG size)
{
    Record(Text("queue %u %d", hab, size));
    return failQueue ? 0 : HMQ_VALUE;
}
// The window procedure is logged by name, since its address could not be written into an expected
// string. "?" would show that another procedure was registered.
BOOL WinRegisterClass(HAB hab, PCSZ name, PFNWP proc, ULONG style, ULONG words)
{
    Record(Text("register %u %s %s 0x%X %u", hab, name, proc == MainWindowProc ? "MainWindowProc" : "?", style, words));
    return !failRegister;
}
// The client handle is written only on success, so a failed creation leaves the caller's variable
// as it was.
HWND WinCreateStdWindow(HWND parent, ULONG style, PULONG flags, PCSZ clientClass, PCSZ title, ULONG clientStyle,
                        HMODULE module, ULONG id, PHWND client)
{
    Record(Text("frame %u 0x%08X 0x%04X %s %s %u %u %u", parent, style, *flags, clientClass, title, clientStyle, module,
                id));
    if (failFrame)
        return 0;
    *client = CLIENT;
    return FRAME;
}
// Fixed sizes keep any position worked out from them the same on every machine. Other indexes give
// 0.
LONG WinQuerySysValue(HWND, LONG index) { return index == SV_CYTITLEBAR ? 16 : index == SV_CYMENU ? 17 : 0; }
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    Record(Text("setpos %u %u %d %d %d %d 0x%X", hwnd, behind, x, y, cx, cy, flags));
    return TRUE;
}
// Delivers WM_PAINT, then WM_QUIT, which returns FALSE and ends the loop after one dispatch. The
// count is static and Reset does not touch it, so each run of the loop must take both messages or
// the next would begin with WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG message, HWND, ULONG, ULONG)
{
    static int delivered = 0;
    Record(Text("getmsg %u", hab));
    message->msg = delivered++ % 2 == 0 ? WM_PAINT : WM_QUIT;
    return message->msg != WM_QUIT;
}
// Does not call the window procedure, so no painting calls appear in the start-up lists.
MRESULT WinDispatchMsg(HAB hab, PQMSG message)
{
    Record(Text("dispatch %u 0x%X", hab, message->msg));
    return 0;
}
BOOL WinDestroyWindow(HWND hwnd)
{
    Record(Text("destroy %u", hwnd));
    return TRUE;
}
BOOL WinDestroyMsgQueue(HMQ hmq)
{
    Record(Text("destroy queue %u", hmq));
    return TRUE;
}
BOOL WinTerminate(HAB hab)
{
    Record(Text("terminate %u", hab));
    return TRUE;
}
HWND WinQueryActiveWindow(HWND) { return ACTIVE; }
// Only the active window yields the anchor block. "load 21" in the ShowMessage test therefore
// shows that the lookup did not go through some other window, which would log "load 0".
HAB WinQueryAnchorBlock(HWND hwnd) { return hwnd == ACTIVE ? HAB_VALUE : 0; }
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style)
{
    Record(Text("box %u %u \"%s\" \"%s\" %u 0x%X", parent, owner, text, caption, id, style));
    return MBID_OK;
}
ULONG WinUpper(HAB hab, ULONG codePage, ULONG country, PSZ text)
{
    Record(Text("upper %u %u %u", hab, codePage, country));
    // Converts in place. The cast matters because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    for (char* p = text; *p != '\0'; p++)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return static_cast<ULONG>(std::strlen(text));
}
HWND WinCreateWindow(HWND parent, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, HWND owner,
                     HWND behind, ULONG id, PVOID data, PVOID presParams)
{
    // Recorded before the failure check, so the control that could not be made is the last entry
    // in the log. The two pointers are logged only as present or absent.
    Record(Text("create %u %s \"%s\" 0x%08X %d %d %d %d %u %u %u %s %s", parent, cls, text, style, x, y, cx, cy, owner,
                behind, id, data ? "data" : "-", presParams ? "pp" : "-"));
    // With failControl 2, handles 100 and 101 are given out and the third call returns 0. The
    // counter does not move on failure, so a further attempt would fail as well.
    if (failControl >= 0 && nextControl - 100 == static_cast<HWND>(failControl))
        return 0;
    return nextControl++;
}
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value)
{
    // The value's type depends on the id: the font is a string, everything else is read as a LONG.
    // Another string parameter would need its own branch here.
    if (id == PP_FONTNAMESIZE)
        Record(Text("pp %u %u %u %s", hwnd, id, size, static_cast<const char*>(value)));
    else
        Record(Text("pp %u %u %u %d", hwnd, id, size, *static_cast<const LONG*>(value)));
    return TRUE;
}
MRESULT WinSendMsg(HWND hwnd, ULONG message, MPARAM mp1, MPARAM mp2)
{
    Record(Text("send %u 0x%X %u %u", hwnd, message, LONGFROMMP(mp1), LONGFROMMP(mp2)));
    return 0;
}
BOOL WinSetWindowText(HWND hwnd, PCSZ text)
{
    Record(Text("text %u %s", hwnd, text));
    return TRUE;
}
BOOL WinSetFocus(HWND desktop, HWND focus)
{
    Record(Text("focus %u %u", desktop, focus));
    return TRUE;
}
// Four different numbers in the rectangle let the paint case prove that the fill uses what
// WinBeginPaint returned: "fill 40 1,2,3,4".
HPS WinBeginPaint(HWND hwnd, HPS ps, PRECTL rect)
{
    Record(Text("begin %u %u", hwnd, ps));
    *rect = {1, 2, 3, 4};
    return PS;
}
BOOL WinFillRect(HPS ps, PRECTL rect, LONG colour)
{
    Record(Text("fill %u %d,%d,%d,%d %d", ps, rect->xLeft, rect->yBottom, rect->xRight, rect->yTop, colour));
    return TRUE;
}
BOOL WinEndPaint(HPS ps)
{
    Record(Text("end %u", ps));
    return TRUE;
}
BOOL WinPostMsg(HWND hwnd, ULONG message, MPARAM mp1, MPARAM mp2)
{
    Record(Text("post %u 0x%X %u %u", hwnd, message, LONGFROMMP(mp1), LONGFROMMP(mp2)));
    return TRUE;
}
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID)
{
    Record(Text("dialog %u %u %s %u %u", parent, owner, proc == AboutDialogProc ? "AboutDialogProc" : "?", module, id));
    return 0;
}
// A result no other handler gives, so the test can see that the window procedure passes the
// default's answer back.
MRESULT WinDefWindowProc(HWND hwnd, ULONG message, MPARAM, MPARAM)
{
    Record(Text("default %u 0x%X", hwnd, message));
    return MRFROMLONG(55);
}
// These three are defined here so that the test sees control arrive without installing anything or
// opening a dialog. AboutDialogProc only has to have an address for WinDlgBox to compare.
void InstallCommand() { Record("InstallCommand"); }
void LoadTargetDirectory(HWND entry) { Record(Text("LoadTargetDirectory %u", entry)); }
MRESULT AboutDialogProc(HWND, ULONG, MPARAM, MPARAM) { return 0; }

namespace {

// Leaves nextControl alone; the fixture and the control failure loop set it themselves.
void Reset()
{
    calls.clear();
    failInitialize = failQueue = failRegister = failFrame = failAlloc = false;
    failControl = -1;
}

TEST(Main, RunsTheStartUpStepsAndTearsDownWhatWasMadeOnEveryPath)
{
    // Common to every run that gets its memory. The class name is loaded before WinInitialize,
    // hence anchor block 0; the closing 21 is the buffer size, not HAB_VALUE.
    const std::vector<std::string> head = {"calloc", "load 0 0 1001 21", "initialize 0"};
    const std::string frame = "frame 1 0x80000100 0x8D07 Install Install 4 0 1000";
    // Teardown runs in the reverse order of creation: queue, anchor block, then the globals.
    const std::vector<std::string> tail = {"destroy queue 22", "terminate 21", "free"};
    // One row per start-up path: the flag to raise, or null for none, and the calls expected
    // between head and tail. The message boxes show "1002" and "1003" because the fake has no text
    // for those ids.
    const struct {
        const char* what;
        bool* fault;
        std::vector<std::string> middle;
        int exitCode;
    } cases[] = {
        {"a normal run",
         nullptr,
         {"queue 21 0", "register 21 Install MainWindowProc 0x4 0", frame, "setpos 30 3 0 0 470 283 0x89",
          "getmsg 21", "dispatch 21 0x23", "getmsg 21", "destroy 30"},
         0},
        {"WinInitialize fails", &failInitialize, {}, EXIT_START_FAILED},
        {"WinCreateMsgQueue fails", &failQueue, {"queue 21 0"}, EXIT_START_FAILED},
        {"WinRegisterClass fails",
         &failRegister,
         {"queue 21 0", "register 21 Install MainWindowProc 0x4 0", "load 21 0 1002 60",
          "box 1 1 \"1002\" \"\" 0 0x40"},
         EXIT_START_FAILED},
        {"WinCreateStdWindow fails",
         &failFrame,
         {"queue 21 0", "register 21 Install MainWindowProc 0x4 0", frame, "load 21 0 1003 60",
          "box 1 1 \"1003\" \"\" 0 0x40"},
         EXIT_START_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the flag raised by the previous row would still be set.
        Reset();
        if (c.fault != nullptr)
            *c.fault = true;
        char name[] = "Z:\\INSTALL.EXE";
        char* argv[] = {name, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(Os2ProgramMain(1, argv), c.exitCode);
        const std::string err = testing::internal::GetCapturedStderr();
        // Without PM no box can be shown: the failure goes to standard error.
        if (failInitialize)
            EXPECT_NE(err.find("WinInitialize failed"), std::string::npos) << err;
        else if (failQueue)
            EXPECT_NE(err.find("WinCreateMsgQueue failed"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        // Teardown undoes exactly what was made.
        for (const std::string& step : tail) {
            // A failed WinInitialize leaves only "free" to expect; a failed queue leaves
            // "terminate 21" and "free".
            if ((step == "destroy queue 22" && (failInitialize || failQueue)) || (step == "terminate 21" && failInitialize))
                continue;
            expected.push_back(step);
        }
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(appGlobals, nullptr);
    }
    Reset();
    failAlloc = true;
    char name[] = "Z:\\INSTALL.EXE";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(Os2ProgramMain(1, argv), EXIT_NO_GLOBALS);
    EXPECT_EQ(calls, std::vector<std::string>{"calloc"});   // nothing shown
}

TEST(ShowMessage, LoadsTheStringForTheActiveWindowAndShowsItOwnedByTheDesktop)
{
    Reset();
    EXPECT_EQ(ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR), static_cast<ULONG>(MBID_OK));
    EXPECT_EQ(ShowMessage(4242, MB_OK | MB_ERROR), static_cast<ULONG>(MBID_OK));
    // A string missing from the table shows its id.
    EXPECT_EQ(calls, (std::vector<std::string>{"load 21 0 1019 60", "box 1 1 \"I can't copy the program file.\" \"\" 0 0x40",
                                                "load 21 0 4242 60", "box 1 1 \"4242\" \"\" 0 0x40"}));
}

// Gives the window procedure the globals that main would have allocated. They live inside the
// fixture, so TearDown clears the pointer before they disappear.
class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        appGlobals = &globals;
        std::memset(&globals, 0, sizeof globals);
        globals.hab = HAB_VALUE;
        globals.hwndFrame = FRAME;
        globals.hwndClient = CLIENT;
        // Lower case on purpose: the path control must show it as Z:\HOME\INSTALL.EXE, which
        // proves that WinUpper ran before the text was set.
        std::strcpy(globals.installerPath, "z:\\home\\install.exe");
        nextControl = 100;
    }
    void TearDown() override { appGlobals = nullptr; }
    AppGlobals globals;
};

TEST_F(MainWindow, CreateBuildsTheControlsInOrderWithTheirValuesThenTextsAndFocus)
{
    EXPECT_EQ(MainWindowProc(CLIENT, WM_CREATE, MPVOID, MPVOID), MRESULT(0));
    const std::vector<std::string> expected = {
        "upper 21 0 0",
        "create 31 #5 \"\" 0x80000501 0 170 470 40 31 3 1010 - -",
        "create 31 #5 \"\" 0x80000401 10 110 120 20 31 3 1011 - -",
        "create 31 #5 \"\" 0x80000401 140 110 330 20 31 3 1012 - -",
        "create 31 #5 \"\" 0x80000401 10 70 120 20 31 3 1013 - -",
        "create 31 #6 \"\" 0x80010008 140 70 250 18 31 3 1014 - -",
        "create 31 #3 \"~Install\" 0x80020000 10 10 100 30 31 3 1006 - -",
        "create 31 #3 \"~Exit\" 0x80020000 130 10 100 30 31 3 1005 - -",
        "pp 100 4 4 15", "pp 101 4 4 15", "pp 102 4 4 15", "pp 103 4 4 15",
        "pp 100 2 4 -1", "pp 101 2 4 -1", "pp 102 2 4 -1", "pp 103 2 4 -1",
        "pp 100 15 8 18.Helv",
        "send 104 0x143 244 0",
        "text 100 Mirrandel  V.2.36",
        "text 101 Installing from",
        "text 102 Z:\\HOME\\INSTALL.EXE",
        "text 103 Install to",
        "LoadTargetDirectory 104",
        "focus 1 104",
    };
    EXPECT_EQ(calls, expected);
    // Handles follow creation order, so these also check that each control is stored in its own
    // field.
    EXPECT_EQ(globals.hwndTitle, 100u);
    EXPECT_EQ(globals.hwndSourceLabel, 101u);
    EXPECT_EQ(globals.hwndSourcePath, 102u);
    EXPECT_EQ(globals.hwndTargetLabel, 103u);
    EXPECT_EQ(globals.hwndTargetEntry, 104u);
}

// A control that cannot be made stops the creation of the frame at once: nothing is shown or
// loaded into a window that lacks it.
TEST_F(MainWindow, CreateFailsTheFrameWhenAControlCannotBeMade)
{
    for (int index = 0; index < 7; index++) {
        SCOPED_TRACE(index);
        calls.clear();
        // The previous round left the counter at the control that failed, so it has to go back to
        // 100 for index to pick the right one.
        nextControl = 100;
        failControl = index;
        EXPECT_NE(MainWindowProc(CLIENT, WM_CREATE, MPVOID, MPVOID), MRESULT(0));
        // For index 0 that is "upper" and one "create"; for index 6, "upper" and seven. An
        // assertion, not an expectation, so calls.back() is never used on an empty log.
        ASSERT_EQ(calls.size(), static_cast<size_t>(index) + 2);   // WinUpper, then the controls up to it
        EXPECT_EQ(calls.back().rfind("create ", 0), 0u) << calls.back();
    }
}

TEST_F(MainWindow, EachMessageAndCommandGoesToItsOneHandler)
{
    // Leaving takes two posted messages: Exit posts WM_CLOSE (0x29) to the frame, and WM_CLOSE
    // posts WM_QUIT (0x2A), which ends the loop in main.
    const struct {
        const char* what;
        ULONG message;
        MPARAM mp1;
        std::vector<std::string> expected;
        ULONG result;
    } cases[] = {
        {"Exit closes the frame", WM_COMMAND, MPFROMSHORT(CMD_EXIT), {"post 30 0x29 0 0"}, 0},
        {"Install", WM_COMMAND, MPFROMSHORT(CMD_INSTALL), {"InstallCommand"}, 0},
        {"About is modal, owned by the client", WM_COMMAND, MPFROMSHORT(CMD_ABOUT),
         {"dialog 1 31 AboutDialogProc 0 1017"}, 0},
        {"another command does nothing", WM_COMMAND, MPFROM2SHORT(1234, CMDSRC_MENU), {}, 0},
        {"close ends the message loop", WM_CLOSE, MPVOID, {"post 31 0x2A 0 0"}, 0},
        {"paint fills pale grey", WM_PAINT, MPVOID, {"begin 31 0", "fill 40 1,2,3,4 15", "end 40"}, 0},
        {"anything else goes to the default", WM_SIZE, MPVOID, {"default 31 0x7"}, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        EXPECT_EQ(LONGFROMMR(MainWindowProc(CLIENT, c.message, c.mp1, MPVOID)), c.result);
        EXPECT_EQ(calls, c.expected);
    }
}

}  // namespace
