// The anchor block and the message queue: posting, sending, getting and dispatching messages,
// WM_QUIT, the WM_PAINT of windows due for painting, and the guard against runaway nesting.
#include <chrono>
#include <cstdio>

#include "platform/display/display.h"
#include "platform/faults/faults.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Deeper nesting of window procedures than this is a message loop gone round in circles.
constexpr int MAX_CALL_DEPTH = 100;
// The terminal is redrawn at most this often while the program works between inputs.
constexpr auto LIVE_REFRESH_INTERVAL = std::chrono::milliseconds(40);

// Counts from the steady clock, not the time of day, so only differences between two stamps mean
// anything.
ULONG MessageTime()
{
    using namespace std::chrono;
    return static_cast<ULONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// WM_QUIT passes every filter, so a loop that waits for one window or a narrow range still ends.
// For other messages the range includes both ends, and 0 to 0 means no range.
bool Matches(const QMSG& m, HWND filter, ULONG first, ULONG last)
{
    if (m.msg == WM_QUIT)
        return true;
    if (filter != 0 && !IsInside(m.hwnd, filter))
        return false;
    return (first == 0 && last == 0) || (m.msg >= first && m.msg <= last);
}

// Gives the first due window in walking order; the test on due keeps later ones from replacing it.
// A hidden window keeps its needsPaint mark and is passed over until it is visible.
HWND NextWindowToPaint(HWND filter)
{
    HWND due = 0;
    ForEachDescendant(filter != 0 ? filter : HWND_DESKTOP, [&](Window& w) {
        if (due == 0 && w.needsPaint && IsVisibleOnScreen(w.handle))
            due = w.handle;
    });
    return due;
}

}  // namespace

// Finds windows that are being destroyed too, so their procedure can still be called during
// destruction.
MRESULT CallWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PmState& state = Pm();
    Window* w = FindEvenDestroying(hwnd);
    if (w == nullptr || w->proc == nullptr)
        return nullptr;
    // At a depth of 100 the next call is dropped with a null result, which stops endless recursion
    // before it exhausts the stack.
    if (state.callDepth >= MAX_CALL_DEPTH) {
        std::fprintf(stderr, "os2: message 0x%04X to window 0x%08X nested too deeply; dropped\n",
                     static_cast<unsigned>(msg), static_cast<unsigned>(hwnd));
        return nullptr;
    }
    // The window is not touched after the call, since its procedure may have destroyed it.
    const PFNWP proc = w->proc;
    state.callDepth++;
    MRESULT result = proc(hwnd, msg, mp1, mp2);
    state.callDepth--;
    return result;
}

// A zero window is accepted and queues a message that belongs to no window; a nonzero handle must
// name an existing one.
bool PostToQueue(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PmState& state = Pm();
    if (state.hmq == 0 || (hwnd != 0 && Find(hwnd) == nullptr))
        return false;
    QMSG m = {};
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.time = MessageTime();
    state.queue.push_back(m);
    return true;
}

// A call 30 ms after the last redraw does nothing, one after 45 ms draws. Skipped calls are not
// made up for later.
void RefreshIfLive()
{
    static auto last = std::chrono::steady_clock::time_point{};
    if (!DisplayIsOpen() || !CurrentDisplay().liveUpdates)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < LIVE_REFRESH_INTERVAL)
        return;
    last = now;
    PresentScreen(CurrentDisplay());
}

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG)
{
    PmState& state = Pm();
    if (Os2FaultActive("WinInitialize"))
        return 0;
    // WinCreateMsgQueue and WinTerminate accept only this handle, so initialising has to come
    // first.
    state.hab = ANCHOR_BLOCK;
    UpdateDesktopSize();
    return state.hab;
}

BOOL WinTerminate(HAB hab)
{
    PmState& state = Pm();
    if (hab == 0 || hab != state.hab)
        return FALSE;
    state.hab = 0;
    CloseDisplay();
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG)
{
    PmState& state = Pm();
    if (Os2FaultActive("WinCreateMsgQueue"))
        return 0;
    // One queue per thread; PM runs on one thread here, so a second thread gets no queue.
    if (hab == 0 || hab != state.hab || state.hmq != 0)
        return 0;
    state.hmq = QUEUE_HANDLE;
    // WinGetMsg refuses callers on any other thread.
    state.queueThread = std::this_thread::get_id();
    state.queue.clear();
    return state.hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    PmState& state = Pm();
    if (hmq == 0 || hmq != state.hmq)
        return FALSE;
    state.hmq = 0;
    state.queue.clear();
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return PostToQueue(hwnd, msg, mp1, mp2); }

// Runs the procedure at once, past the queue, and hands back its result.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (Find(hwnd) == nullptr)
        return nullptr;
    return CallWindowProc(hwnd, msg, mp1, mp2);
}

// Queued messages come first, then painting, and input is processed only when neither has anything
// to give. FALSE means WM_QUIT, but also a null msg, no queue or the wrong thread, so a usual
// message loop ends in each case.
BOOL WinGetMsg(HAB, PQMSG msg, HWND filter, ULONG filterFirst, ULONG filterLast)
{
    PmState& state = Pm();
    if (msg == nullptr || state.hmq == 0 || state.queueThread != std::this_thread::get_id())
        return FALSE;
    for (;;) {
        PurgeDestroyed();
        for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
            if (!Matches(*it, filter, filterFirst, filterLast))
                continue;
            // Copied before the erase, which invalidates the iterator.
            const QMSG m = *it;
            state.queue.erase(it);
            *msg = m;
            return m.msg != WM_QUIT ? TRUE : FALSE;
        }
        // WM_PAINT is never queued here but made up on demand from needsPaint, so several changes
        // to a window lead to one message.
        if (HWND due = NextWindowToPaint(filter)) {
            *msg = QMSG{};
            msg->hwnd = due;
            msg->msg = WM_PAINT;
            msg->time = MessageTime();
            return TRUE;
        }
        // Afterwards the search starts again from the front of the queue.
        ProcessInput();
    }
}

MRESULT WinDispatchMsg(HAB, PQMSG msg)
{
    if (msg == nullptr || msg->hwnd == 0)
        return nullptr;
    // The window is looked up again after this call, because its procedure may have destroyed it.
    MRESULT result = CallWindowProc(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
    // A window that does not paint on WM_PAINT is not asked again.
    if (msg->msg == WM_PAINT)
        if (Window* w = Find(msg->hwnd))
            w->needsPaint = false;
    return result;
}
