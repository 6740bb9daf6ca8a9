// Start-up, message loop and teardown of the installer, and its error message box.
#include "frontend/app.h"

#include <cstdio>
#include <cstring>

#include "frontend/main_window.h"
#include "os2main.h"
#include "resources/resource_ids.h"

AppGlobals* appGlobals = nullptr;

namespace {

constexpr ULONG FRAME_STYLE = WS_VISIBLE | FS_BORDER;
constexpr ULONG FRAME_FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_DLGBORDER | FCF_SHELLPOSITION |
                              FCF_TASKLIST | FCF_ACCELTABLE;
static_assert(FRAME_STYLE == 0x80000100 && FRAME_FLAGS == 0x8D07, "the main frame's style and flags");
constexpr LONG FRAME_WIDTH = 470;
constexpr LONG FRAME_BASE_HEIGHT = 250;   // the title bar and the menu bar come on top
constexpr ULONG MESSAGE_TEXT_SIZE = 60;
// Without PM there is no message box: these go to standard error.
constexpr char NO_PM_TEXT[] = "Install: Presentation Manager cannot be started (WinInitialize failed).\n";
constexpr char NO_QUEUE_TEXT[] = "Install: no message queue can be created (WinCreateMsgQueue failed).\n";
// Before anything else: there is no window yet to show it in.
constexpr char NO_GLOBALS_TEXT[] = "Install: not enough memory for the application's record.\n";

// Everything between PM initialisation and the end of the message loop; the exit code. Each
// failure returns at once; the caller's teardown undoes what was done.
int RunApplication(AppGlobals* app)
{
    app->hab = WinInitialize(0);
    if (app->hab == 0) {
        std::fputs(NO_PM_TEXT, stderr);
        return EXIT_START_FAILED;
    }
    app->hmq = WinCreateMsgQueue(app->hab, 0);
    if (app->hmq == 0) {
        std::fputs(NO_QUEUE_TEXT, stderr);
        return EXIT_START_FAILED;
    }
    if (!WinRegisterClass(app->hab, app->className, MainWindowProc, CS_SIZEREDRAW, 0)) {
        ShowMessage(IDS_NOREGISTER, MB_OK | MB_ERROR);
        return EXIT_START_FAILED;
    }
    ULONG frameFlags = FRAME_FLAGS;
    app->hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FRAME_STYLE, &frameFlags, app->className, app->className,
                                        CS_SIZEREDRAW, 0, ID_MAIN, &app->hwndClient);
    // Also when one of the controls could not be made (WM_CREATE refuses the frame then).
    if (app->hwndFrame == 0) {
        ShowMessage(IDS_NOWINDOWS, MB_OK | MB_ERROR);
        return EXIT_START_FAILED;
    }
    // Only the size: the shell chose the position.
    const LONG height = FRAME_BASE_HEIGHT + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) +
                        WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    WinSetWindowPos(app->hwndFrame, HWND_TOP, 0, 0, FRAME_WIDTH, height, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);

    QMSG message;
    while (WinGetMsg(app->hab, &message, NULLHANDLE, 0, 0))
        WinDispatchMsg(app->hab, &message);
    return EXIT_NORMAL;
}

}  // namespace

int main(int argc, char* argv[])
{
    appGlobals = static_cast<AppGlobals*>(os2_calloc(1, sizeof(AppGlobals)));
    if (appGlobals == nullptr) {
        std::fputs(NO_GLOBALS_TEXT, stderr);
        return EXIT_NO_GLOBALS;
    }
    AppGlobals* app = appGlobals;
    std::memset(app, 0, sizeof *app);
    // A longer name than the record holds is cut; the system never passes one.
    if (argc > 0 && argv[0] != nullptr)
        std::strncpy(app->installerPath, argv[0], PATH_SIZE - 1);
    // Before WinInitialize: the anchor block passed is still 0.
    WinLoadString(app->hab, 0, IDS_CLASSNAME, CLASS_NAME_SIZE, app->className);

    const int exitCode = RunApplication(app);

    if (app->hwndFrame != 0)
        WinDestroyWindow(app->hwndFrame);
    if (app->hmq != 0)
        WinDestroyMsgQueue(app->hmq);
    if (app->hab != 0)
        WinTerminate(app->hab);
    os2_free(appGlobals);
    appGlobals = nullptr;
    return exitCode;
}

ULONG ShowMessage(ULONG stringId, ULONG style)
{
    char text[MESSAGE_TEXT_SIZE];
    text[0] = '\0';
    const LONG length =
        WinLoadString(WinQueryAnchorBlock(WinQueryActiveWindow(HWND_DESKTOP)), 0, stringId, MESSAGE_TEXT_SIZE, text);
    // A string missing from the table still tells which message it was.
    if (length <= 0 || text[0] == '\0')
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(stringId));
    return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "", 0, style);
}

HWND TargetEntryWindow() { return appGlobals->hwndTargetEntry; }
