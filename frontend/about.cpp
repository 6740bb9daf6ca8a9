// The About dialog: centred on the main window, closed by OK, Esc, Close or any key.
#include "frontend/about.h"

#include "frontend/app.h"

MRESULT AboutDialogProc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2)
{
    switch (message) {
    case WM_INITDLG:
        PlaceWindow(appGlobals->hwndFrame, dialog, PLACE_CENTRE, PLACE_CENTRE);
        return MRFROMLONG(FALSE);   // the dialog manager sets the focus
    case WM_COMMAND: {
        const USHORT command = SHORT1FROMMP(mp1);
        if (command == DID_OK || command == DID_CANCEL)
            WinDismissDlg(dialog, 0);
        return 0;
    }
    case WM_CHAR:
    case WM_CLOSE:
        // Every key, pressed or released, closes the dialog the way Cancel does.
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
        return 0;
    default: return WinDefDlgProc(dialog, message, mp1, mp2);
    }
}

BOOL PlaceWindow(HWND reference, HWND window, SHORT horizontal, SHORT vertical)
{
    SWP desktop = {};
    SWP ref = {};
    SWP moved = {};
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    WinQueryWindowPos(reference, &ref);
    WinQueryWindowPos(window, &moved);

    const LONG dx = ref.cx > moved.cx ? ref.cx - moved.cx : 0;
    const LONG dy = ref.cy > moved.cy ? ref.cy - moved.cy : 0;

    LONG x;
    switch (horizontal) {
    case PLACE_RIGHT: x = ref.x + dx; break;
    case PLACE_LEFT: x = ref.x; break;
    case PLACE_NEAR_RIGHT: x = ref.x + dx - dx / 6; break;
    case PLACE_NEAR_LEFT: x = ref.x + dx / 6; break;
    default: x = ref.x + dx / 2; break;
    }
    LONG y;
    switch (vertical) {
    case PLACE_TOP: y = ref.y + dy; break;
    case PLACE_BOTTOM: y = ref.y; break;
    case PLACE_NEAR_TOP: y = ref.y + dy - dy / 6; break;
    case PLACE_NEAR_BOTTOM: y = ref.y + dy / 6; break;
    default: y = ref.y + dy / 2; break;
    }

    // On the screen; the right and top clamps come last, so a window larger than the screen
    // keeps its right and top edges visible.
    if (x < desktop.x)
        x = desktop.x;
    if (y < desktop.y)
        y = desktop.y;
    if (x + moved.cx > desktop.cx)
        x = desktop.cx - moved.cx;
    if (y + moved.cy > desktop.cy)
        y = desktop.cy - moved.cy;

    return WinSetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_MOVE);
}
