// The window tree: records in a handle table, parents and owners, creation and destruction,
// position and size, visibility, enabling, window texts and ids.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/faults/faults.h"
#include "platform/pm/frame.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Builds a record without a class, so only handle, kind and style are set and the rest keeps its
// defaults. The caller stores it in the table under the same handle.
std::unique_ptr<Window> SystemWindow(HWND handle, WindowKind kind, ULONG style)
{
    auto w = std::make_unique<Window>();
    w->handle = handle;
    w->kind = kind;
    w->style = style;
    return w;
}

// Puts in the two root windows. CreateWindowRecord refuses a parent that Find does not know, so no
// other window can be made before these exist.
void Initialise(PmState& state)
{
    state.windows[HWND_DESKTOP] = SystemWindow(HWND_DESKTOP, WindowKind::Desktop, WS_VISIBLE);
    state.windows[HWND_OBJECT] = SystemWindow(HWND_OBJECT, WindowKind::Object, 0);
}

// Takes the handle out of the parent's child list but leaves the record in the table. The parent
// is looked up even while it is being destroyed, as its list can still be in use then.
void Unlink(Window& w)
{
    if (Window* parent = FindEvenDestroying(w.parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    }
}

// The child list runs from bottom (front) to top (back). With children A, B, C, putting D behind B
// gives A, D, B, C. A sibling that is not in the list puts the child on top.
void InsertInZOrder(Window& parent, HWND child, HWND insertBehind)
{
    auto& list = parent.children;
    // Removing the child first keeps a handle from standing in the list twice. It has to come
    // before the search, because erasing invalidates iterators.
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (insertBehind == HWND_BOTTOM) {
        list.insert(list.begin(), child);
        return;
    }
    auto sibling = std::find(list.begin(), list.end(), insertBehind);
    if (insertBehind != HWND_TOP && sibling != list.end())
        list.insert(sibling, child);
    else
        list.push_back(child);
}

// The old size travels in the first parameter and the new one in the second, each value cut to 16
// bits.
void SendSize(HWND hwnd, LONG oldCx, LONG oldCy, LONG cx, LONG cy)
{
    CallWindowProc(hwnd, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(cx, cy));
}

}  // namespace

PmState& Pm()
{
    static PmState state;
    static bool initialised = false;
    if (!initialised) {
        // Set before the set-up runs, so a call of Pm() from within it gets the state instead of
        // starting the set-up again.
        initialised = true;
        Initialise(state);
        RegisterBuiltInClasses();
    }
    return state;
}

void ResetPm()
{
    PmState& state = Pm();
    // Frees every record at once, with no WM_DESTROY. References to the state stay good because it
    // is assigned in place, but a Window pointer taken earlier does not.
    state = PmState{};
    Initialise(state);
    RegisterBuiltInClasses();
}

// A window goes away in two stages: `destroying` while its subtree is being told, `destroyed` once
// it is finished. This lookup still finds the first stage; Find finds neither.
Window* FindEvenDestroying(HWND hwnd)
{
    PmState& state = Pm();
    auto it = state.windows.find(hwnd);
    if (it == state.windows.end() || it->second->destroyed)
        return nullptr;
    return it->second.get();
}

Window* Find(HWND hwnd)
{
    Window* w = FindEvenDestroying(hwnd);
    return w != nullptr && !w->destroying ? w : nullptr;
}

void UpdateDesktopSize()
{
    int cols = 0;
    int rows = 0;
    DisplaySize(cols, rows);
    // Relies on Initialise having stored the desktop: indexing a missing handle would add an empty
    // pointer and dereference it.
    Window& desktop = *Pm().windows[HWND_DESKTOP];
    desktop.cx = cols * OS2EMU_CELL_CX;
    desktop.cy = rows * OS2EMU_CELL_CY;
}

HWND CreateWindowRecord(HWND parentHandle, const char* className, const char* text, ULONG style, LONG x, LONG y,
                        LONG cx, LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData)
{
    PmState& state = Pm();
    const WindowClass* cls = FindClass(className);
    // A parent already being destroyed counts as missing, so a WM_DESTROY handler cannot add
    // children to a dying window.
    Window* parent = Find(parentHandle);
    if (cls == nullptr || parent == nullptr)
        return 0;
    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.handle = state.nextHandle++;
    w.kind = cls->kind;
    w.className = cls->name;
    w.proc = cls->proc;
    w.classProc = cls->proc;
    w.style = style;
    w.id = id;
    w.text = text != nullptr ? text : "";
    w.x = x;
    w.y = y;
    w.cx = cx;
    w.cy = cy;
    w.parent = parentHandle;
    w.owner = Find(owner) != nullptr ? owner : 0;
    w.windowWords.assign(cls->windowWords, 0);
    w.control = cls->control;
    if (w.control != nullptr && w.control->create != nullptr)
        w.state = w.control->create();
    const HWND hwnd = w.handle;
    // Moving the pointer into the table does not move the Window itself, so `w` stays valid. The
    // record is stored and linked before WM_CREATE, so the window procedure can already look up
    // its own window and create children in it.
    state.windows[hwnd] = std::move(record);
    InsertInZOrder(*parent, hwnd, insertBehind);
    if (w.kind == WindowKind::Static)
        InitStatic(w);
    if (w.kind == WindowKind::EntryField)
        EntryFieldTextSet(w, false);

    CREATESTRUCT create = {nullptr, controlData, id, insertBehind, owner, cy, cx, y, x, style, text, className,
                           parentHandle};
    // A result other than null refuses the creation. The half-made window then goes through the
    // normal destruction, which also takes any children its procedure has created.
    if (CallWindowProc(hwnd, WM_CREATE, MPFROMP(controlData), MPFROMP(&create)) != nullptr) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed its own window during WM_CREATE, so the handle is looked up
    // again and `w` is not used after the call.
    if (Find(hwnd) == nullptr)
        return 0;
    if (cx != 0 || cy != 0)
        SendSize(hwnd, 0, 0, cx, cy);
    MarkForPaint(hwnd);
    return hwnd;
}

// Positions are relative to the parent, so the offsets are added up to the root: a child at (10,
// 20) in a frame at (100, 50) gives (110, 70). Works for windows being destroyed too.
void DesktopOrigin(const Window& w, LONG& x, LONG& y)
{
    x = 0;
    y = 0;
    const Window* at = &w;
    while (at != nullptr && at->kind != WindowKind::Desktop && at->kind != WindowKind::Object) {
        x += at->x;
        y += at->y;
        at = FindEvenDestroying(at->parent);
    }
}

// One hidden ancestor hides everything below it, and the chain has to end at the desktop; windows
// under the object root are never on screen.
bool IsVisibleOnScreen(HWND hwnd)
{
    for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
        if (w->kind == WindowKind::Desktop)
            return true;
        if ((w->style & WS_VISIBLE) == 0 || w->kind == WindowKind::Object)
            return false;
    }
    return false;
}

bool IsEnabledForInput(HWND hwnd)
{
    for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
        if (w->kind == WindowKind::Desktop)
            return true;
        if ((w->style & WS_DISABLED) != 0)
            return false;
    }
    return false;
}

// Looks at the window's own bit alone. An enabled button in a disabled frame does not look
// disabled, yet IsEnabledForInput refuses it.
bool LooksDisabled(const Window& w) { return (w.style & WS_DISABLED) != 0; }

// A window counts as inside itself. The walk includes windows being destroyed, which
// WinDestroyWindow needs when it asks about the menu after marking the subtree.
bool IsInside(HWND hwnd, HWND ancestor)
{
    for (Window* w = FindEvenDestroying(hwnd); w != nullptr; w = FindEvenDestroying(w->parent)) {
        if (w->handle == ancestor)
            return true;
        if (w->kind == WindowKind::Desktop)
            break;
    }
    return false;
}

// Climbs to the ancestor whose parent is the desktop, which may be the window itself; 0 when there
// is none.
HWND TopLevelOf(HWND hwnd)
{
    for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
        if (w->parent == HWND_DESKTOP)
            return w->handle;
        if (w->kind == WindowKind::Desktop || w->kind == WindowKind::Object)
            break;
    }
    return 0;
}

// Visits the root first, then each child's subtree from bottom to top. The visitor must not free
// the root's record, since its child list is read after the visit.
void ForEachDescendant(HWND root, const std::function<void(Window&)>& visit)
{
    Window* w = Find(root);
    if (w == nullptr)
        return;
    visit(*w);
    // A copy, so that a visitor may change the list. Each child is looked up again before its
    // visit, so one that has gone meanwhile is skipped.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        ForEachDescendant(child, visit);
}

// Searches all levels, unlike WinWindowFromID, which sees direct children only. The walk does not
// stop at a hit; the test for 0 keeps the first one.
HWND FindDescendantById(HWND parent, ULONG id)
{
    HWND found = 0;
    ForEachDescendant(parent, [&](Window& w) {
        if (found == 0 && w.handle != parent && w.id == id)
            found = w.handle;
    });
    return found;
}

void MarkForPaint(HWND hwnd)
{
    ForEachDescendant(hwnd, [](Window& w) {
        if (w.kind == WindowKind::User)
            w.needsPaint = true;
    });
}

void PurgeDestroyed()
{
    PmState& state = Pm();
    // Window procedures may still be running further up the stack with pointers to these records,
    // so nothing is freed until the outermost call is over.
    if (state.callDepth != 0)
        return;
    for (auto it = state.windows.begin(); it != state.windows.end();) {
        if (it->second->destroyed)
            it = state.windows.erase(it);
        else
            ++it;
    }
}

void SetWindowTextRaw(Window& w, const std::string& text)
{
    w.text = text;
    if (w.kind == WindowKind::EntryField)
        EntryFieldTextSet(w, true);
    // The title bar keeps its own copy of the frame's text, written directly without a message to
    // it.
    if (w.kind == WindowKind::Frame)
        if (Window* title = Find(WinWindowFromID(w.handle, FID_TITLEBAR)))
            title->text = text;
}

}  // namespace pm

using namespace pm;

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                     HWND owner, HWND insertBehind, ULONG id, PVOID controlData, PVOID /*presParams*/)
{
    if (Os2FaultActive("WinCreateWindow") || className == nullptr)
        return 0;
    return CreateWindowRecord(parent, className, text, style, x, y, cx, cy, owner, insertBehind, id, controlData);
}

BOOL WinDestroyWindow(HWND hwnd)
{
    PmState& state = Pm();
    Window* w = FindEvenDestroying(hwnd);
    if (w == nullptr || w->kind == WindowKind::Desktop || w->kind == WindowKind::Object)
        return FALSE;
    // Reached when a window is destroyed again from within its own destruction, for example by its
    // WM_DESTROY handler; the outer call finishes the work.
    if (w->destroying)
        return TRUE;
    // Asked before anything is marked destroyed, because IsInside no longer finds the window after
    // that. The owner is copied for the same reason.
    const bool focusGone = state.focus != 0 && IsInside(state.focus, hwnd);
    const bool activeGone = state.active != 0 && IsInside(state.active, hwnd);
    const HWND owner = w->owner;
    std::vector<HWND> subtree;
    // The whole subtree is marked before the first message goes out, so no handler finds a
    // half-dead tree through Find. Parents stand before their children in the list and get
    // WM_DESTROY in that order.
    ForEachDescendant(hwnd, [&](Window& each) {
        each.destroying = true;
        subtree.push_back(each.handle);
    });
    if (state.menu.menu != 0 && IsInside(state.menu.menu, hwnd))
        CloseMenuMode();
    for (HWND each : subtree)
        CallWindowProc(each, WM_DESTROY, MPVOID, MPVOID);
    // Only the root is unlinked; the windows below it disappear together with their parents.
    if (Window* record = FindEvenDestroying(hwnd))
        Unlink(*record);
    for (HWND each : subtree) {
        if (Window* record = FindEvenDestroying(each))
            record->destroyed = true;
        std::erase(state.taskList, each);
        if (state.capture == each)
            state.capture = 0;
    }
    // Drops the paint spaces whose window Find no longer knows, which has to wait until the
    // subtree is marked.
    std::erase_if(state.paintSpaces, [&](const auto& space) { return !Find(space.second); });
    FocusAfterDestroy(focusGone, activeGone, owner);
    PurgeDestroyed();
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    Window* w = Find(hwnd);
    if (w == nullptr || w->kind == WindowKind::Desktop || w->kind == WindowKind::Object)
        return FALSE;
    if ((flags & SWP_MOVE) != 0) {
        // An explicit move ends the shell's placement, so a later change of size no longer calls
        // PlaceByShell for this frame.
        if (FrameState* f = FrameOf(w))
            f->shellPlaced = false;   // the program's place from now on
        w->x = x;
        w->y = y;
    }
    // An unchanged size sends no WM_SIZE and marks nothing for painting.
    if ((flags & SWP_SIZE) != 0 && (w->cx != cx || w->cy != cy)) {
        const LONG oldCx = w->cx;
        const LONG oldCy = w->cy;
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
        if (FrameOf(w) != nullptr && FrameOf(w)->shellPlaced)
            PlaceByShell(*w);
        SendSize(hwnd, oldCx, oldCy, w->cx, w->cy);
        MarkForPaint(hwnd);
    }
    // The WM_SIZE handler may have destroyed the window, so the old pointer cannot be trusted from
    // here on.
    if ((w = Find(hwnd)) == nullptr)
        return FALSE;
    if ((flags & SWP_ZORDER) != 0)
        if (Window* parent = Find(w->parent))
            InsertInZOrder(*parent, hwnd, insertBehind);
    if ((flags & SWP_SHOW) != 0 && (w->style & WS_VISIBLE) == 0) {
        // The bit changes before WM_SHOW is sent, so a handler that asks sees the new state. A
        // window already shown gets no second message.
        w->style |= WS_VISIBLE;
        CallWindowProc(hwnd, WM_SHOW, MPFROMSHORT(TRUE), MPVOID);
        MarkForPaint(hwnd);
    } else if ((flags & SWP_HIDE) != 0 && (w->style & WS_VISIBLE) != 0) {
        w->style &= ~WS_VISIBLE;
        CallWindowProc(hwnd, WM_SHOW, MPFROMSHORT(FALSE), MPVOID);
    }
    if ((flags & SWP_ACTIVATE) != 0 && Find(hwnd) != nullptr)
        ActivateFrame(TopLevelOf(hwnd));
    RefreshIfLive();
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP swp)
{
    if (swp == nullptr)
        return FALSE;
    // The desktop's record holds the size of the last update, so it is brought in line with the
    // display before it is read.
    if (hwnd == HWND_DESKTOP)
        UpdateDesktopSize();
    Window* w = Find(hwnd);
    if (w == nullptr)
        return FALSE;
    *swp = SWP{};
    swp->fl = (w->style & WS_VISIBLE) != 0 ? SWP_SHOW : SWP_HIDE;
    swp->x = w->x;
    swp->y = w->y;
    swp->cx = w->cx;
    swp->cy = w->cy;
    swp->hwnd = hwnd;
    swp->hwndInsertBehind = HWND_TOP;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect)
{
    if (hwnd == HWND_DESKTOP)
        UpdateDesktopSize();
    Window* w = Find(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    *rect = {0, 0, w->cx, w->cy};
    return TRUE;
}

HWND WinWindowFromID(HWND parent, ULONG id)
{
    Window* w = Find(parent);
    if (w == nullptr)
        return 0;
    for (HWND child : w->children)
        if (Window* c = Find(child); c != nullptr && c->id == id)
            return child;
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG relation)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return 0;
    if (relation == QW_PARENT)
        return w->parent;
    if (relation == QW_OWNER)
        return w->owner;
    // The back of the list is the top child and the front the bottom one, as InsertInZOrder keeps
    // them.
    if (relation == QW_TOP)
        return w->children.empty() ? 0 : w->children.back();
    if (relation == QW_BOTTOM)
        return w->children.empty() ? 0 : w->children.front();
    Window* parent = Find(w->parent);
    if (parent == nullptr)
        return 0;
    const auto& list = parent->children;
    const auto at = std::find(list.begin(), list.end(), hwnd);
    if (at == list.end())
        return 0;
    // With siblings A, B, C from bottom to top, the next of B is A and the previous is C; the ends
    // give 0.
    if (relation == QW_NEXT)   // the sibling below
        return at == list.begin() ? 0 : *(at - 1);
    if (relation == QW_PREV)   // the sibling above
        return at + 1 == list.end() ? 0 : *(at + 1);
    return 0;
}

BOOL WinIsWindow(HAB, HWND hwnd) { return Find(hwnd) != nullptr ? TRUE : FALSE; }

BOOL WinEnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return FALSE;
    const bool wasEnabled = (w->style & WS_DISABLED) == 0;
    // Asking for the state the window already has succeeds without a WM_ENABLE.
    if (wasEnabled == (enable != FALSE))
        return TRUE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    CallWindowProc(hwnd, WM_ENABLE, MPFROMSHORT(enable ? TRUE : FALSE), MPVOID);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Position, size and sibling are passed as zeros and ignored, as the flags ask for neither a move,
// a size nor an order.
BOOL WinShowWindow(HWND hwnd, BOOL show) { return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, show ? SWP_SHOW : SWP_HIDE); }

BOOL WinIsWindowVisible(HWND hwnd) { return IsVisibleOnScreen(hwnd) ? TRUE : FALSE; }

BOOL WinSetWindowText(HWND hwnd, PCSZ text)
{
    Window* w = Find(hwnd);
    if (w == nullptr || w->kind == WindowKind::Desktop)
        return FALSE;
    SetWindowTextRaw(*w, text != nullptr ? text : "");
    MarkForPaint(hwnd);
    RefreshIfLive();
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferMax, PCH buffer)
{
    Window* w = Find(hwnd);
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    // The buffer becomes an empty string before the window is checked, so the caller can read it
    // even for an unknown handle.
    buffer[0] = '\0';
    if (w == nullptr)
        return 0;
    // One byte is kept for the NUL: with a buffer of 5, "Window" is cut to "Wind" and the result
    // is 4. The check above keeps the subtraction from going below zero.
    const size_t n = std::min(w->text.size(), static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
}

HAB WinQueryAnchorBlock(HWND hwnd)
{
    if (Find(hwnd) == nullptr)
        return 0;
    return Pm().hab;
}
