// Dialogs: WinDlgBox builds the dialog from its template (dialog units to pixels), sends
// WM_INITDLG and runs its own message loop, which keeps dispatching every window's messages,
// until WinDismissDlg; WinDefDlgProc gives the dialog keys their meaning (Esc, Enter, Tab,
// mnemonics).
#include <algorithm>
#include <cstring>

#include "platform/display/transcript.h"
#include "platform/faults/faults.h"
#include "platform/pm/frame.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// One factor serves both axes, for positions and sizes alike.
LONG Pixels(SHORT dialogUnits) { return static_cast<LONG>(dialogUnits) * OS2EMU_DIALOG_UNIT_PIXELS; }

// An item that would lie on the dialog border (a whole cell on the cell displays, where it would
// not be seen) is moved inside it, keeping its size.
void KeepInsideBorder(const Window& dialog, LONG& x, LONG& y, LONG cx, LONG cy)
{
    LONG bx = 0;
    LONG by = 0;
    FrameBorder(dialog, bx, by);
    // With a border of 8, a dialog 200 wide and an item 50 wide, x is held between 8 and 142. For
    // an item too wide to fit, the lower bound wins and it overhangs the far side.
    x = std::max(bx, std::min(x, dialog.cx - bx - cx));
    y = std::max(by, std::min(y, dialog.cy - by - cy));
}

// A button that has the focus wins over the one styled BS_DEFAULT, so Enter presses what the user
// has tabbed to. Returns 0 when there is neither.
HWND DefaultButton(HWND dialog)
{
    const HWND focus = Pm().focus;
    if (Window* f = Find(focus); f != nullptr && f->kind == WindowKind::Button && IsInside(focus, dialog))
        return focus;
    HWND found = 0;
    ForEachDescendant(dialog, [&](Window& w) {
        // The walk goes on after a hit; testing found keeps the first match.
        if (found == 0 && w.kind == WindowKind::Button && (w.style & BS_DEFAULT) != 0 && IsEnabledForInput(w.handle))
            found = w.handle;
    });
    return found;
}

HWND ButtonByMnemonic(HWND dialog, USHORT ch)
{
    // Lower-case letters are folded, so 'o' looks for the mnemonic 'O'; other characters are
    // compared as they come.
    const char32_t wanted = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    HWND found = 0;
    ForEachDescendant(dialog, [&](Window& w) {
        if (found == 0 && w.kind == WindowKind::Button && MnemonicOf(w.text) == wanted &&
            IsEnabledForInput(w.handle) && IsVisibleOnScreen(w.handle))
            found = w.handle;
    });
    return found;
}

// Posting lets the key or close handler return before the command is handled, in a later turn of
// the message loop.
void PostCommand(HWND dialog, ULONG id, USHORT source)
{
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, FALSE));
}

HWND CreateDialog(HWND parent, HWND owner, PFNWP dialogProc, const DLGITEMDEF* items, ULONG count, PVOID params)
{
    // The first entry describes the dialog frame itself and the rest its items, so a template that
    // does not start with a frame is refused.
    if (items == nullptr || count == 0 || items[0].className == nullptr ||
        std::strcmp(items[0].className, WC_FRAME) != 0)
        return 0;
    const DLGITEMDEF& f = items[0];
    const HWND dialog = CreateFrame(parent, f.style, f.frameFlags, f.text, 0, f.id, Pixels(f.x), Pixels(f.y),
                                    Pixels(f.cx), Pixels(f.cy), owner, f.id);
    Window* w = Find(dialog);
    if (w == nullptr)
        return 0;
    FrameOf(w)->isDialog = true;
    for (ULONG i = 1; i < count; i++) {
        const DLGITEMDEF& item = items[i];
        LONG x = Pixels(item.x);
        LONG y = Pixels(item.y);
        if (const Window* d = Find(dialog))
            KeepInsideBorder(*d, x, y, Pixels(item.cx), Pixels(item.cy));
        if (CreateWindowRecord(dialog, item.className, item.text, item.style, x, y, Pixels(item.cx), Pixels(item.cy),
                               dialog, HWND_TOP, item.id, nullptr) == 0) {
            // One item that cannot be made takes the whole dialog down: the caller gets a complete
            // dialog or 0.
            WinDestroyWindow(dialog);
            return 0;
        }
    }
    if ((w = Find(dialog)) == nullptr)
        return 0;
    // The dialog procedure is installed only once every item exists, so its WM_INITDLG handler can
    // reach them all.
    w->proc = dialogProc != nullptr ? dialogProc : WinDefDlgProc;
    const std::vector<HWND> stops = TabStops(dialog);
    const HWND first = stops.empty() ? 0 : stops.front();
    const MRESULT focusTaken = CallWindowProc(dialog, WM_INITDLG, MPFROMHWND(first), params);
    // The WM_INITDLG handler may have destroyed the dialog, so it is looked up again before use.
    if ((w = Find(dialog)) == nullptr)
        return 0;
    // A handler that already dismissed the dialog has hidden it; without this test it would be
    // made visible again.
    if ((f.style & WS_VISIBLE) != 0 && !FrameOf(w)->dismissed) {
        w->style |= WS_VISIBLE;
        MarkForPaint(dialog);
    }
    // WM_INITDLG returning FALSE leaves the focus to the dialog manager: the first tab stop.
    if (focusTaken == nullptr && first != 0)
        WinSetFocus(HWND_DESKTOP, first);
    ActivateFrame(dialog);
    return dialog;
}

}  // namespace

// Reports a frame only when this call disabled it. If an outer dialog has already disabled the
// frame, `disabled` stays 0, and the inner dialog does not enable it too early on closing.
void DisableOwnerFrame(HWND owner, HWND& disabled)
{
    disabled = 0;
    if (owner == 0 || owner == HWND_DESKTOP || Find(owner) == nullptr)
        return;
    const HWND frame = TopLevelOf(owner);
    if (frame != 0 && WinIsWindowEnabled(frame)) {
        WinEnableWindow(frame, FALSE);
        disabled = frame;
    }
}

void RunModalLoop(HWND dialog)
{
    const HAB hab = Pm().hab;
    QMSG msg = {};
    // The frame state is fetched anew each turn, because a dispatched message may dismiss the
    // dialog or destroy it, and a pointer kept across the dispatch could dangle.
    for (FrameState* w = FrameOf(Find(dialog)); w != nullptr && !w->dismissed; w = FrameOf(Find(dialog))) {
        if (!WinGetMsg(hab, &msg, 0, 0, 0)) {
            // WM_QUIT ends the dialog; the program's own loop still has to see it.
            if (Pm().hmq != 0)
                PostToQueue(msg.hwnd, WM_QUIT, msg.mp1, msg.mp2);
            return;
        }
        WinDispatchMsg(hab, &msg);
    }
}

// TRUE means the key was used. FALSE lets WinDefDlgProc pass it on to the window's class
// procedure.
MRESULT DialogKeys(HWND dialog, MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    const USHORT ch = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    if ((flags & KC_KEYUP) != 0)
        return MRFROMSHORT(FALSE);
    if ((flags & KC_VIRTUALKEY) != 0) {
        switch (vk) {
        case VK_ESC:
            PostCommand(dialog, DID_CANCEL, CMDSRC_OTHER);
            return MRFROMSHORT(TRUE);
        case VK_NEWLINE:
        case VK_ENTER:
            if (HWND button = DefaultButton(dialog)) {
                PostCommand(dialog, Find(button)->id, CMDSRC_PUSHBUTTON);
                return MRFROMSHORT(TRUE);
            }
            return MRFROMSHORT(FALSE);
        case VK_TAB:
        case VK_DOWN:
        case VK_RIGHT:
            MoveFocusToTabStop(dialog, true);
            return MRFROMSHORT(TRUE);
        case VK_BACKTAB:
        case VK_UP:
        case VK_LEFT:
            MoveFocusToTabStop(dialog, false);
            return MRFROMSHORT(TRUE);
        default:
            break;
        }
    }
    // The lower bound leaves out Space and control characters. Alt is not excluded, so Alt with a
    // letter finds the same button as the letter alone.
    if ((flags & KC_CHAR) != 0 && (flags & KC_CTRL) == 0 && ch > ' ') {
        if (HWND button = ButtonByMnemonic(dialog, ch)) {
            PostCommand(dialog, Find(button)->id, CMDSRC_PUSHBUTTON);
            return MRFROMSHORT(TRUE);
        }
    }
    return MRFROMSHORT(FALSE);
}

}  // namespace pm

using namespace pm;

// Runs the dialog to its end before returning: the owner's frame is disabled first, and each later
// way out enables it again if this call disabled it.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId, PVOID createParams)
{
    if (Os2FaultActive("WinDlgBox"))
        return DID_ERROR;
    const RESOURCEDEF* res = FindResource(module, RT_DIALOG, dialogId);
    // Without a message queue the modal loop would have nothing to read.
    if (res == nullptr || Pm().hmq == 0)
        return DID_ERROR;
    HWND disabled = 0;
    DisableOwnerFrame(owner, disabled);
    const HWND dialog = CreateDialog(parent != 0 ? parent : HWND_DESKTOP, owner, dialogProc,
                                     static_cast<const DLGITEMDEF*>(res->data), res->count, createParams);
    if (dialog == 0) {
        if (disabled != 0)
            WinEnableWindow(disabled, TRUE);
        return DID_ERROR;
    }
    TranscriptLine("dialog " + std::to_string(dialogId) + " opened");
    RunModalLoop(dialog);
    const FrameState* w = FrameOf(Find(dialog));
    // A loop ended by WM_QUIT, or by the dialog being destroyed, leaves no dismissal to read, so
    // the result is DID_ERROR.
    const ULONG result = w != nullptr && w->dismissed ? w->result : DID_ERROR;
    // The owner is enabled before the dialog's window goes, so it can take input again by then.
    if (disabled != 0)
        WinEnableWindow(disabled, TRUE);
    WinDestroyWindow(dialog);
    TranscriptLine("dialog " + std::to_string(dialogId) + " closed: " + std::to_string(result));
    return result;
}

// Only marks and hides the dialog. The window has to outlive this call, since WinDlgBox reads the
// result from its frame state and then destroys it.
BOOL WinDismissDlg(HWND dialog, ULONG result)
{
    Window* w = Find(dialog);
    if (w == nullptr)
        return FALSE;
    if (FrameState* f = FrameOf(w)) {
        f->dismissed = true;
        f->result = result;
    }
    WinShowWindow(dialog, FALSE);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(dialog);
    if (w == nullptr)
        return nullptr;
    switch (msg) {
    case WM_INITDLG:
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        // A command the dialog's own procedure passes on ends the dialog with its id as the
        // result: a button with id 5 makes WinDlgBox return 5. To stay open, the procedure must
        // handle the command itself.
        WinDismissDlg(dialog, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        // Closing takes the same way as Esc, so the program's WM_COMMAND handling sees the cancel.
        PostCommand(dialog, DID_CANCEL, CMDSRC_OTHER);
        return nullptr;
    case WM_CHAR:
        if (DialogKeys(dialog, mp1, mp2) != nullptr)
            return MRFROMSHORT(TRUE);
        break;
    default:
        break;
    }
    // CreateDialog replaced only the window's proc; the class procedure still does the frame's
    // work for messages not handled here.
    return w->classProc != nullptr ? w->classProc(dialog, msg, mp1, mp2) : WinDefWindowProc(dialog, msg, mp1, mp2);
}
