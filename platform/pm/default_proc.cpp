// WinDefWindowProc: what a window does with the messages its procedure passes on.
#include "platform/pm/window_system.h"

using namespace pm;

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return nullptr;
    switch (msg) {
    case WM_CLOSE:
        PostToQueue(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    case WM_CHAR:
        // Keys a window does not want go up to its owner: a control's to its dialog or
        // client, a client's to its frame.
        if (w->owner != 0 && w->owner != HWND_DESKTOP)
            return WinSendMsg(w->owner, WM_CHAR, mp1, mp2);
        return MRFROMSHORT(FALSE);
    case WM_PAINT: {
        HPS ps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(ps);
        return nullptr;
    }
    default:
        return nullptr;
    }
}
