// Moving a frame as the user does in PM: a drag of the title bar with button 1, or the system
// menu's Move (and Alt+F7) followed by the arrow keys, Enter to keep the new place or Esc to put
// the frame back. The frame never leaves the screen.
#include <algorithm>

#include "platform/display/transcript.h"
#include "platform/pm/frame.h"

namespace pm {

namespace {

// The keyboard moves a frame a cell at a time, so that the cell displays show each step.
constexpr LONG KEY_STEP_CX = OS2EMU_CELL_CX;
constexpr LONG KEY_STEP_CY = OS2EMU_CELL_CY;

// On the screen: a frame larger than the desktop keeps its left side and its top (title bar
// and menu) on it.
void MoveOnScreen(HWND frame, LONG x, LONG y)
{
    Window* w = Find(frame);
    if (w == nullptr)
        return;
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    x = std::max<LONG>(std::min(x, desktop.cx - w->cx), 0);
    y = std::min(std::max<LONG>(y, 0), desktop.cy - w->cy);
    if (x == w->x && y == w->y)
        return;
    WinSetWindowPos(frame, 0, x, y, 0, 0, SWP_MOVE);
    MarkForPaint(HWND_DESKTOP);
}

void EndMove(bool keep)
{
    MoveMode& m = Pm().move;
    const MoveMode ended = m;
    m = MoveMode{};
    if (!keep)
        MoveOnScreen(ended.frame, ended.startX, ended.startY);
    if (const Window* w = Find(ended.frame))
        TranscriptLine("frame moved to " + std::to_string(w->x) + "," + std::to_string(w->y));
}

void Start(HWND frame, bool byKeys)
{
    const Window* w = Find(frame);
    if (w == nullptr || !IsMoveable(frame))
        return;
    MoveMode& m = Pm().move;
    m = MoveMode{};
    m.frame = frame;
    m.byKeys = byKeys;
    m.startX = w->x;
    m.startY = w->y;
}

}  // namespace

bool IsMoveable(HWND frame)
{
    const FrameState* f = FrameOf(Find(frame));
    return f != nullptr && (!f->isMessageBox || (f->boxStyle & MB_MOVEABLE) != 0);
}

void StartDragMove(HWND frame, LONG x, LONG y)
{
    Start(frame, false);
    if (const Window* w = Find(Pm().move.frame)) {
        Pm().move.grabX = x - w->x;
        Pm().move.grabY = y - w->y;
    }
}

void StartKeyboardMove(HWND frame) { Start(frame, true); }

bool DragMoveMouse(LONG x, LONG y, bool down)
{
    const MoveMode& m = Pm().move;
    if (m.frame == 0 || m.byKeys)
        return false;
    MoveOnScreen(m.frame, x - m.grabX, y - m.grabY);
    if (!down) {
        Pm().capture = 0;
        EndMove(true);
    }
    return true;
}

bool KeyboardMoveKey(USHORT flags, USHORT vk)
{
    const MoveMode& m = Pm().move;
    if (m.frame == 0 || !m.byKeys)
        return false;
    if ((flags & KC_KEYUP) != 0 || (flags & KC_VIRTUALKEY) == 0)
        return true;   // the move keeps every key until it ends
    const Window* w = Find(m.frame);
    if (w == nullptr) {
        EndMove(false);
        return true;
    }
    switch (vk) {
    case VK_LEFT:
        MoveOnScreen(m.frame, w->x - KEY_STEP_CX, w->y);
        break;
    case VK_RIGHT:
        MoveOnScreen(m.frame, w->x + KEY_STEP_CX, w->y);
        break;
    case VK_UP:
        MoveOnScreen(m.frame, w->x, w->y + KEY_STEP_CY);
        break;
    case VK_DOWN:
        MoveOnScreen(m.frame, w->x, w->y - KEY_STEP_CY);
        break;
    case VK_NEWLINE:
    case VK_ENTER:
        EndMove(true);
        break;
    case VK_ESC:
        EndMove(false);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace pm
