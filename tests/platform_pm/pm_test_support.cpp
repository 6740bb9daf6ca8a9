/*
 * Builds a small PM program for the tests and keeps one log of what its windows receive. Resources
 * are registered during static initialisation, so a test only has to create the window and read
 * the log. ClientProc and RecordingFrameProc append to the same log, which therefore keeps the
 * order of arrival across both windows, and the query functions filter it without changing it. The
 * fixture resets the emulator, the log and the hook before a test creates its window, because all
 * three outlive a single test.
 */
#include "pm_test_support.h"

#include <algorithm>

namespace {

// The first number is the depth: items at 1 belong to the submenu at 0 above them. Order matters
// to scripts that walk the menu: Down from Install passes the separator and lands on Exit.
const MENUITEMDEF MAIN_MENU[] = {
    {0, "~Option", 0, MIS_TEXT | MIS_SUBMENU, 0},
    {1, "~Install", CMD_INSTALL, MIS_TEXT, 0},
    {1, "", 0xFFFF, MIS_SEPARATOR, MIA_DISABLED},
    {1, "E~xit", CMD_EXIT, MIS_TEXT, 0},
    {0, "~Help", 0, MIS_SUBMENU | MIS_BUTTONSEPARATOR, 0},
    {1, "~About Install...", CMD_ABOUT, MIS_TEXT, 0},
};

// Character entries match by case, so each letter is listed in both.
const ACCEL MAIN_ACCELERATORS[] = {
    {AF_CHAR | AF_CONTROL, 'i', CMD_INSTALL}, {AF_CHAR | AF_CONTROL, 'I', CMD_INSTALL},
    {AF_CHAR | AF_ALT, 'i', CMD_INSTALL},     {AF_CHAR | AF_ALT, 'I', CMD_INSTALL},
    {AF_VIRTUALKEY, VK_ESC, CMD_EXIT},        {AF_VIRTUALKEY, VK_ENTER, CMD_INSTALL},
    {AF_VIRTUALKEY, VK_NEWLINE, CMD_INSTALL}, {AF_CHAR | AF_CONTROL, 'e', CMD_EXIT},
    {AF_CHAR | AF_CONTROL, 'E', CMD_EXIT},    {AF_CHAR | AF_ALT, 'e', CMD_EXIT},
    {AF_CHAR | AF_ALT, 'E', CMD_EXIT},
};

const DLGITEMDEF TEST_DIALOG[] = {
    {WC_FRAME, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 0, 0, 215, 85, DLG_TEST, "", 0},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER, 50, 66, 115, 8, 0xFFFF, "Install", 0},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER, 5, 34, 200, 8, 1004, "A notice", 0},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 91, 2, 33, 14, DID_OK, "~OK", 0},
};

const char CLASS_NAME[] = "Install";
const char LONG_TEXT[] = "This text is a good deal longer than the sixty bytes of a message buffer.";

bool Register()
{
    // The lengths of the two strings leave out the terminating NUL.
    static const RESOURCEDEF resources[] = {
        {RT_MENU, ID_MAIN, MAIN_MENU, sizeof MAIN_MENU / sizeof MAIN_MENU[0]},
        {RT_ACCELTABLE, ID_MAIN, MAIN_ACCELERATORS, sizeof MAIN_ACCELERATORS / sizeof MAIN_ACCELERATORS[0]},
        {RT_DIALOG, DLG_TEST, TEST_DIALOG, sizeof TEST_DIALOG / sizeof TEST_DIALOG[0]},
        {RT_STRING, IDS_CLASSNAME, CLASS_NAME, sizeof CLASS_NAME - 1},
        {RT_STRING, IDS_LONG, LONG_TEXT, sizeof LONG_TEXT - 1},
    };
    return Os2RegisterResources(resources, sizeof resources / sizeof resources[0]) != FALSE;
}

// Registered from a static initialiser, as a program's resources are.
[[maybe_unused]] const bool registered = Register();

PFNWP frameProc = nullptr;
HWND mainFrame = 0;

void Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Log().push_back({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
}

HWND Control(HWND client, PCSZ cls, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id, PCSZ text)
{
    // The client is parent and owner alike; as owner it gets the controls' WM_CONTROL and
    // WM_COMMAND.
    return WinCreateWindow(client, cls, text, style, x, y, cx, cy, client, HWND_TOP, id, nullptr, nullptr);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recorded before handling, so messages that the handling sends come later in the log:
    // WM_CREATE stands before the WM_CONTROL that its WinSetFocus causes.
    Record(hwnd, msg, mp1, mp2);
    if (onClientMessage)
        onClientMessage(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        Control(hwnd, WC_STATIC, 0x80000501, 0, 170, 470, 40, ID_TITLE, "");
        const HWND entry = Control(hwnd, WC_ENTRYFIELD, 0x80010008, 140, 70, 250, 18, ID_TARGET_ENTRY, "");
        Control(hwnd, WC_BUTTON, 0x80020000, 10, 10, 100, 30, CMD_INSTALL, "~Install");
        Control(hwnd, WC_BUTTON, 0x80020000, 130, 10, 100, 30, CMD_EXIT, "~Exit");
        WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(TARGET_TEXT_LIMIT), MPVOID);
        WinSetWindowText(WinWindowFromID(hwnd, ID_TITLE), "Mirrandel  V.2.36");
        WinSetFocus(HWND_DESKTOP, entry);
        // Zero lets creation go on; a nonzero result from WM_CREATE would cancel the window.
        return nullptr;
    }
    case WM_PAINT: {
        RECTL rect;
        const HPS ps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
        WinFillRect(ps, &rect, CLR_PALEGRAY);
        WinEndPaint(ps);
        return nullptr;
    }
    case WM_CLOSE:
        // Ends the message loop but destroys nothing, so a test can still query the windows after
        // RunUntilQuit.
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    case WM_COMMAND:
        // Exit closes by way of the frame, so the log shows WM_CLOSE at the frame and then at the
        // client. Other commands are only recorded.
        if (SHORT1FROMMP(mp1) == CMD_EXIT)
            WinPostMsg(mainFrame, WM_CLOSE, MPVOID, MPVOID);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

std::function<void(HWND, ULONG, MPARAM, MPARAM)> onClientMessage;

std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

std::vector<ULONG> MessagesOf(HWND hwnd, const std::vector<ULONG>& ignore)
{
    std::vector<ULONG> messages;
    // A zero hwnd matches every window, which gives the combined order of frame and client.
    for (const Received& r : Log())
        if ((hwnd == 0 || r.hwnd == hwnd) && std::find(ignore.begin(), ignore.end(), r.msg) == ignore.end())
            messages.push_back(r.msg);
    return messages;
}

std::vector<std::pair<USHORT, USHORT>> CommandsOf(HWND hwnd)
{
    std::vector<std::pair<USHORT, USHORT>> commands;
    // The casts keep the low words: the command id from mp1 (0x03ED is 1005) and the source from
    // mp2, without the pointer flag in its high word.
    for (const Received& r : Log())
        if (r.hwnd == hwnd && r.msg == WM_COMMAND)
            commands.emplace_back(static_cast<USHORT>(r.mp1), static_cast<USHORT>(r.mp2));
    return commands;
}

MRESULT EXPENTRY RecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Record(hwnd, msg, mp1, mp2);
    return frameProc(hwnd, msg, mp1, mp2);
}

MainWindow CreateMainWindow(HAB hab)
{
    MainWindow w;
    EXPECT_TRUE(WinRegisterClass(hab, CLASS_NAME, ClientProc, CS_SIZEREDRAW, 0));
    ULONG flags = 0x8D07;
    w.frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | FS_BORDER, &flags, CLASS_NAME, CLASS_NAME, CS_SIZEREDRAW, 0,
                                 ID_MAIN, &w.client);
    mainFrame = w.frame;
    EXPECT_NE(w.frame, 0u);
    // Subclassed only once the frame exists, so the frame's own creation messages are not logged.
    // frameProc must be set before the sizing below sends WM_SIZE through RecordingFrameProc.
    frameProc = WinSubclassWindow(w.frame, RecordingFrameProc);
    w.entry = WinWindowFromID(w.client, ID_TARGET_ENTRY);
    // Without SWP_MOVE the zero position is ignored and the shell's placing stays. With a title
    // bar and menu of 16 each, the height is 282.
    WinSetWindowPos(w.frame, HWND_TOP, 0, 0, 470,
                    250 + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) + WinQuerySysValue(HWND_DESKTOP, SV_CYMENU),
                    SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    return w;
}

void RunUntilQuit(HAB hab)
{
    QMSG msg;
    while (WinGetMsg(hab, &msg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &msg);
}

bool ScreenHas(const std::string& text)
{
    // Text that runs over two screen rows is not found.
    for (const std::string& line : Os2EmuScreen())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool TranscriptHas(const std::string& line)
{
    const std::vector<std::string> lines = Os2EmuTranscript();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string WindowText(HWND hwnd)
{
    char text[300];
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

void PmTest::SetUp()
{
    Os2SetFaults("");
    Os2EmuReset();
    Os2EmuSelectDisplay(OS2EMU_DISPLAY_HEADLESS);
    Os2EmuSetScript("");
    Log().clear();
    onClientMessage = nullptr;
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
}

void PmTest::TearDown()
{
    // Dropped before the reset, as the hook may refer to locals of a test body that has already
    // returned.
    onClientMessage = nullptr;
    Os2EmuReset();
    Os2SetFaults("");
}
