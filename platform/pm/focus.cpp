// The focus window, the active frame, and Tab moving between tab stops.
#include <algorithm>

#include "platform/pm/frame.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Makes the frame active and topmost, then tells the old and the new frame. The state is complete
// before either procedure runs, and each handle is looked up just before its call, since a
// procedure may destroy windows.
void SetActive(HWND frame)
{
    PmState& state = Pm();
    const HWND old = state.active;
    state.active = frame;
    if (Window* w = Find(frame)) {
        if (Window* parent = Find(w->parent)) {
            auto& list = parent->children;
            // The last child is the topmost one, which is why TopFrame searches from the back.
            list.erase(std::remove(list.begin(), list.end(), frame), list.end());
            list.push_back(frame);
        }
    }
    if (old != 0 && Find(old) != nullptr)
        CallWindowProc(old, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(old));
    if (Find(frame) != nullptr)
        CallWindowProc(frame, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(frame));
}

bool CanTakeFocus(HWND hwnd) { return Find(hwnd) != nullptr && IsVisibleOnScreen(hwnd) && IsEnabledForInput(hwnd); }

// Tries the focus the frame last had, then its client, then its first tab stop, and finally the
// frame itself.
HWND FocusTarget(HWND frame)
{
    if (Find(frame) == nullptr)
        return 0;
    if (const FrameState* f = FrameOf(Find(frame)); f != nullptr && f->focusSave != 0 && IsInside(f->focusSave, frame) && CanTakeFocus(f->focusSave))
        return f->focusSave;
    if (HWND client = WinWindowFromID(frame, FID_CLIENT))
        return client;
    const std::vector<HWND> stops = TabStops(frame);
    return stops.empty() ? frame : stops.front();
}

HWND TopFrame()
{
    Window* desktop = Find(HWND_DESKTOP);
    for (auto it = desktop->children.rbegin(); it != desktop->children.rend(); ++it)
        if (CanTakeFocus(*it))
            return *it;
    return 0;
}

}  // namespace

void ActivateFrame(HWND frame)
{
    PmState& state = Pm();
    if (Find(frame) == nullptr)
        return;
    if (frame != state.active)
        SetActive(frame);
    // The active frame is tested again because the WM_ACTIVATE handlers may have activated another
    // one. A focus already inside the frame is left alone.
    if (state.active == frame && (state.focus == 0 || !IsInside(state.focus, frame)))
        WinSetFocus(HWND_DESKTOP, FocusTarget(frame));
}

void FocusAfterDestroy(bool focusGone, bool activeGone, HWND owner)
{
    PmState& state = Pm();
    // Cleared first, so that WinSetFocus does not take the destroyed window for the old focus.
    if (focusGone)
        state.focus = 0;
    if (activeGone) {
        state.active = 0;
        // The owner's frame comes first; if it is hidden or disabled, the topmost usable frame is
        // taken.
        HWND next = TopLevelOf(owner);
        if (next == 0 || !CanTakeFocus(next))
            next = TopFrame();
        if (next != 0)
            ActivateFrame(next);
    } else if (focusGone && state.active != 0) {
        WinSetFocus(HWND_DESKTOP, FocusTarget(state.active));
    }
}

std::vector<HWND> TabStops(HWND root)
{
    // Tab visits the WS_TABSTOP controls and the entry fields, where a user expects to type.
    std::vector<HWND> stops;
    ForEachDescendant(root, [&](Window& w) {
        if (w.handle == root)
            return;
        const bool stop = (w.style & WS_TABSTOP) != 0 || w.kind == WindowKind::EntryField;
        if (stop && CanTakeFocus(w.handle))
            stops.push_back(w.handle);
    });
    return stops;
}

bool MoveFocusToTabStop(HWND root, bool forward)
{
    const std::vector<HWND> stops = TabStops(root);
    if (stops.empty())
        return false;
    const HWND focus = Pm().focus;
    auto at = std::find(stops.begin(), stops.end(), focus);
    // Both directions wrap around. With three stops, going back from index 0 gives (0 + 3 - 1) % 3
    // = 2; adding the size first keeps the unsigned value from dropping below zero.
    size_t next = 0;
    if (at == stops.end())
        next = forward ? 0 : stops.size() - 1;
    else if (forward)
        next = (static_cast<size_t>(at - stops.begin()) + 1) % stops.size();
    else
        next = (static_cast<size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
    WinSetFocus(HWND_DESKTOP, stops[next]);
    return true;
}

}  // namespace pm

using namespace pm;

BOOL WinSetFocus(HWND, HWND focus)
{
    PmState& state = Pm();
    if (focus == HWND_DESKTOP)
        focus = 0;
    if (focus != 0 && Find(focus) == nullptr)
        return FALSE;
    const HWND frame = TopLevelOf(focus);
    // No WM_SETFOCUS is sent when the focus stays where it is, but its frame is still activated if
    // needed.
    if (focus == state.focus) {
        if (frame != 0 && frame != state.active)
            ActivateFrame(frame);
        return TRUE;
    }
    const HWND old = state.focus;
    // Stored before any procedure is called, so handlers that ask for the focus see the new one.
    state.focus = focus;
    if (old != 0 && Find(old) != nullptr)
        CallWindowProc(old, WM_SETFOCUS, MPFROMHWND(focus), MPFROMSHORT(FALSE));
    if (frame != 0 && frame != state.active)
        SetActive(frame);
    // Remembered for FocusTarget, which returns here when the frame is activated again.
    if (FrameState* f = FrameOf(Find(frame)))
        f->focusSave = focus;
    // The handlers called above may have moved the focus again or destroyed the window; then it is
    // not told that it has the focus.
    if (state.focus == focus && focus != 0 && Find(focus) != nullptr)
        CallWindowProc(focus, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
    RefreshIfLive();
    return TRUE;
}

HWND WinQueryFocus(HWND) { return Pm().focus; }

HWND WinQueryActiveWindow(HWND) { return Pm().active; }
