// A small PM program for trying the displays: a frame with a menu, a label, an entry field and
// two push buttons. "~Show" (or Enter) shows the field's text in a message box; the menu's
// "~Mark" toggles its check mark; "~About" opens a dialog; Esc, "E~xit" and Close end it.
#include <cstring>

#include "os2main.h"

namespace {

// Menu and accelerator table share this id with the frame, which is how WinCreateStdWindow finds
// them.
constexpr ULONG ID_SAMPLE = 100;
constexpr ULONG DLG_SAMPLE_ABOUT = 200;
constexpr ULONG IDS_TITLE = 300;
// The menu item, both Enter keys and the push button carry this same number, so Command needs one
// case for all of them.
constexpr USHORT CMD_SHOW = 101;
constexpr USHORT CMD_MARK = 102;
constexpr USHORT CMD_ABOUT = 103;
constexpr USHORT CMD_EXIT = 104;
constexpr USHORT ID_LABEL = 110;
constexpr USHORT ID_ENTRY = 111;
constexpr LONG ENTRY_LIMIT = 40;
// Has to hold ENTRY_LIMIT characters and the closing zero: 41 of these 64 bytes at most.
constexpr LONG TEXT_MAX = 64;

// The first number is the depth: entries with 1 belong to the submenu of the nearest 0 above them.
const MENUITEMDEF MENU[] = {
    {0, "~File", 0, MIS_TEXT | MIS_SUBMENU, 0},
    {1, "~Show", CMD_SHOW, MIS_TEXT, 0},
    {1, "~Mark", CMD_MARK, MIS_TEXT, 0},
    {1, "", 0xFFFF, MIS_SEPARATOR, MIA_DISABLED},
    {1, "E~xit", CMD_EXIT, MIS_TEXT, 0},
    {0, "~Help", 0, MIS_SUBMENU | MIS_BUTTONSEPARATOR, 0},
    {1, "~About...", CMD_ABOUT, MIS_TEXT, 0},
};

// VK_NEWLINE is the main Enter key and VK_ENTER the one on the keypad.
const ACCEL ACCELERATORS[] = {
    {AF_VIRTUALKEY, VK_ESC, CMD_EXIT},
    {AF_VIRTUALKEY, VK_NEWLINE, CMD_SHOW},
    {AF_VIRTUALKEY, VK_ENTER, CMD_SHOW},
};

// The first entry is the dialog's frame and the others are controls inside it.
const DLGITEMDEF ABOUT[] = {
    {WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 40, 40, 160, 60, DLG_SAMPLE_ABOUT, "", FCF_TITLEBAR},
    {WC_STATIC, WS_VISIBLE | SS_TEXT | DT_CENTER, 10, 32, 140, 8, 0xFFFF, "A PM sample of the layer", 0},
    {WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 60, 6, 40, 14, DID_OK, "~OK", 0},
};

const char TITLE[] = "PM Sample";

const RESOURCEDEF RESOURCES[] = {
    {RT_MENU, ID_SAMPLE, MENU, sizeof MENU / sizeof MENU[0]},
    {RT_ACCELTABLE, ID_SAMPLE, ACCELERATORS, sizeof ACCELERATORS / sizeof ACCELERATORS[0]},
    {RT_DIALOG, DLG_SAMPLE_ABOUT, ABOUT, sizeof ABOUT / sizeof ABOUT[0]},
    {RT_STRING, IDS_TITLE, TITLE, sizeof TITLE - 1},
};

// `entry` is set first, in WM_CREATE, while WinCreateStdWindow is still running; `frame` is set
// only when that call returns. Command needs both.
HWND frame = 0;
HWND entry = 0;

HWND Control(HWND client, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id)
{
    // The client is parent and owner at once. Ownership is what brings a button's WM_COMMAND to
    // SampleWindowProc.
    return WinCreateWindow(client, cls, text, style, x, y, cx, cy, client, HWND_TOP, id, nullptr, nullptr);
}

void Command(HWND client, USHORT command)
{
    switch (command) {
    case CMD_SHOW: {
        char text[TEXT_MAX];
        WinQueryWindowText(entry, sizeof text, text);
        WinMessageBox(HWND_DESKTOP, client, text, "You typed", 0, MB_OK | MB_INFORMATION);
        break;
    }
    case CMD_MARK: {
        // The menu is a child of the frame, not of the client.
        const HWND menu = WinWindowFromID(frame, FID_MENU);
        const USHORT now = SHORT1FROMMR(
            WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(CMD_MARK, TRUE), MPFROMSHORT(MIA_CHECKED)));
        // The first half is the mask and the second the new value. As the query returned that one
        // bit alone, `now` turns from 0 into MIA_CHECKED, or from MIA_CHECKED into 0.
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CMD_MARK, TRUE), MPFROM2SHORT(MIA_CHECKED, now ^ MIA_CHECKED));
        break;
    }
    case CMD_ABOUT:
        WinDlgBox(HWND_DESKTOP, client, WinDefDlgProc, 0, DLG_SAMPLE_ABOUT, nullptr);
        break;
    case CMD_EXIT:
        // Takes the same way out as the system menu's Close: the frame hands WM_CLOSE to its
        // client, which posts WM_QUIT.
        WinPostMsg(frame, WM_CLOSE, MPVOID, MPVOID);
        break;
    default:
        break;
    }
}

MRESULT EXPENTRY SampleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE: {
        const LONG gray = CLR_PALEGRAY;
        const HWND label = Control(hwnd, WC_STATIC, "Your name", WS_VISIBLE | SS_TEXT | DT_VCENTER, 16, 112, 96, 16,
                                   ID_LABEL);
        WinSetPresParam(label, PP_BACKGROUNDCOLORINDEX, sizeof gray, const_cast<LONG*>(&gray));
        entry = Control(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 120, 112, 240, 16, ID_ENTRY);
        WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(ENTRY_LIMIT), MPVOID);
        Control(hwnd, WC_BUTTON, "~Show", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 16, 32, 96, 16, CMD_SHOW);
        Control(hwnd, WC_BUTTON, "E~xit", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 136, 32, 96, 16, CMD_EXIT);
        WinSetFocus(HWND_DESKTOP, entry);
        return nullptr;
    }
    case WM_PAINT: {
        RECTL rect;
        const HPS ps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
        // `rect` is the part that needs painting. The begin and end calls also mark it as painted;
        // without them WM_PAINT would keep coming.
        WinFillRect(ps, &rect, CLR_PALEGRAY);
        WinEndPaint(ps);
        return nullptr;
    }
    case WM_COMMAND:
        Command(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

int main(int, char*[])
{
    // Has to come before the string, the menu and the dialog are looked up by their ids.
    Os2RegisterResources(RESOURCES, sizeof RESOURCES / sizeof RESOURCES[0]);
    char title[TEXT_MAX] = "";
    WinLoadString(0, 0, IDS_TITLE, sizeof title, title);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (hab == 0 || hmq == 0 || !WinRegisterClass(hab, "Sample", SampleWindowProc, CS_SIZEREDRAW, 0))
        return 1;
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_DLGBORDER | FCF_SHELLPOSITION | FCF_TASKLIST |
                  FCF_ACCELTABLE;
    HWND client = 0;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Sample", title, 0, 0, ID_SAMPLE, &client);
    if (frame == 0)
        return 1;
    // The height is built from the outside in: 160 for the client plus title bar, menu and two
    // borders. With 20, 18 and 4 that makes 160 + 20 + 18 + 8 = 206. SWP_MOVE is not set, so the
    // position 0, 0 is ignored.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 160 + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) +
                                                    WinQuerySysValue(HWND_DESKTOP, SV_CYMENU) +
                                                    2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME),
                    SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    QMSG msg;
    // WinGetMsg returns false on WM_QUIT, which ends the loop.
    while (WinGetMsg(hab, &msg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &msg);
    // Windows go before their queue, and the queue before the anchor block.
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
