// The main window: a caption with product and version, the installer's path, the target entry
// field and the Install and Exit buttons, on a pale grey client.
#include "frontend/main_window.h"

#include <cstring>

#include "frontend/about.h"
#include "frontend/app.h"
#include "frontend/install.h"
#include "resources/resource_ids.h"

namespace {

constexpr char PRODUCT_CAPTION[] = "Mirrandel  V.";
constexpr char PRODUCT_VERSION[] = "2.36";
constexpr char SOURCE_LABEL_TEXT[] = "Installing from";
constexpr char TARGET_LABEL_TEXT[] = "Install to";
constexpr char CAPTION_FONT[] = "18.Helv";

constexpr ULONG CAPTION_STYLE = WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER;
constexpr ULONG LABEL_STYLE = WS_VISIBLE | SS_TEXT | DT_VCENTER;
constexpr ULONG ENTRY_STYLE = WS_VISIBLE | WS_GROUP | ES_MARGIN;
constexpr ULONG BUTTON_STYLE = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
static_assert(CAPTION_STYLE == 0x80000501 && LABEL_STYLE == 0x80000401 && ENTRY_STYLE == 0x80010008 &&
              BUTTON_STYLE == 0x80020000, "the main window's control styles");

struct ControlDef {
    USHORT id;
    PCSZ windowClass;
    ULONG style;
    LONG x, y, cx, cy;
    PCSZ text;                  // buttons only; the others get their texts afterwards
    HWND AppGlobals::*keptIn;   // where the handle goes; buttons are not kept
};

// In the order of creation, in client pixels from the lower left corner.
const ControlDef CONTROLS[] = {
    {ID_TITLE, WC_STATIC, CAPTION_STYLE, 0, 170, 470, 40, "", &AppGlobals::hwndTitle},
    {ID_SOURCE_LABEL, WC_STATIC, LABEL_STYLE, 10, 110, 120, 20, "", &AppGlobals::hwndSourceLabel},
    {ID_SOURCE_PATH, WC_STATIC, LABEL_STYLE, 140, 110, 330, 20, "", &AppGlobals::hwndSourcePath},
    {ID_TARGET_LABEL, WC_STATIC, LABEL_STYLE, 10, 70, 120, 20, "", &AppGlobals::hwndTargetLabel},
    {ID_TARGET_ENTRY, WC_ENTRYFIELD, ENTRY_STYLE, 140, 70, 250, 18, "", &AppGlobals::hwndTargetEntry},
    {CMD_INSTALL, WC_BUTTON, BUTTON_STYLE, 10, 10, 100, 30, "~Install", nullptr},
    {CMD_EXIT, WC_BUTTON, BUTTON_STYLE, 130, 10, 100, 30, "~Exit", nullptr},
};

// False when a control cannot be made: a window without its target field or its Install button
// could only pretend to install.
bool OnCreate(HWND window)
{
    AppGlobals* app = appGlobals;
    WinUpper(app->hab, 0, 0, app->installerPath);

    for (const ControlDef& c : CONTROLS) {
        const HWND control = WinCreateWindow(window, c.windowClass, c.text, c.style, c.x, c.y, c.cx, c.cy, window,
                                             HWND_TOP, c.id, nullptr, nullptr);
        if (control == NULLHANDLE)
            return false;
        if (c.keptIn != nullptr)
            app->*c.keptIn = control;
    }

    const HWND statics[] = {app->hwndTitle, app->hwndSourceLabel, app->hwndSourcePath, app->hwndTargetLabel};
    LONG background = CLR_PALEGRAY;
    LONG foreground = CLR_BLACK;
    for (HWND s : statics)
        WinSetPresParam(s, PP_BACKGROUNDCOLORINDEX, sizeof background, &background);
    for (HWND s : statics)
        WinSetPresParam(s, PP_FOREGROUNDCOLORINDEX, sizeof foreground, &foreground);
    char font[sizeof CAPTION_FONT];
    std::memcpy(font, CAPTION_FONT, sizeof font);
    WinSetPresParam(app->hwndTitle, PP_FONTNAMESIZE, sizeof font, font);

    WinSendMsg(app->hwndTargetEntry, EM_SETTEXTLIMIT, MPFROMSHORT(TARGET_TEXT_LIMIT), MPVOID);

    char caption[sizeof PRODUCT_CAPTION + sizeof PRODUCT_VERSION];
    std::strcpy(caption, PRODUCT_CAPTION);
    std::strcat(caption, PRODUCT_VERSION);
    WinSetWindowText(app->hwndTitle, caption);
    WinSetWindowText(app->hwndSourceLabel, SOURCE_LABEL_TEXT);
    WinSetWindowText(app->hwndSourcePath, app->installerPath);
    WinSetWindowText(app->hwndTargetLabel, TARGET_LABEL_TEXT);

    LoadTargetDirectory(app->hwndTargetEntry);
    WinSetFocus(HWND_DESKTOP, app->hwndTargetEntry);
    return true;
}

void OnPaint(HWND window)
{
    RECTL area;
    const HPS ps = WinBeginPaint(window, NULLHANDLE, &area);
    WinFillRect(ps, &area, CLR_PALEGRAY);
    WinEndPaint(ps);
}

// The frame hands the close request to the client, which ends the program (WM_CLOSE).
void ExitCommand() { WinPostMsg(appGlobals->hwndFrame, WM_CLOSE, MPVOID, MPVOID); }

void AboutCommand(HWND window) { WinDlgBox(HWND_DESKTOP, window, AboutDialogProc, 0, DLG_ABOUT, nullptr); }

void OnCommand(HWND window, USHORT command)
{
    switch (command) {
    case CMD_EXIT: ExitCommand(); break;
    case CMD_INSTALL: InstallCommand(); break;
    case CMD_ABOUT: AboutCommand(window); break;
    default: break;
    }
}

}  // namespace

MRESULT MainWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2)
{
    switch (message) {
    // Nonzero stops the creation of the frame.
    case WM_CREATE: return OnCreate(window) ? MRFROMLONG(0) : MRFROMLONG(TRUE);
    case WM_PAINT: OnPaint(window); return 0;
    case WM_CLOSE: WinPostMsg(window, WM_QUIT, MPVOID, MPVOID); return 0;
    case WM_COMMAND: OnCommand(window, SHORT1FROMMP(mp1)); return 0;
    default: return WinDefWindowProc(window, message, mp1, mp2);
    }
}
