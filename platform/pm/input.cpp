// Input as PM delivers it: a key goes through the active frame's accelerator table first, then
// the system keys (Alt+F4 Close, F10 and Alt with a mnemonic for the action bar, Alt+Space for
// the system menu), and otherwise becomes WM_CHAR for the focus window. Mouse buttons go to the
// window under the pointer; scripted clicks and menu choices to the active window.
#include <cstdio>
#include <cstdlib>

#include "platform/display/display.h"
#include "platform/display/transcript.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Ends the process through std::exit and so never returns; ProcessInput relies on this, because it
// reads the event straight after the call.
void InputEnded()
{
    const std::string line = CurrentDisplay().inputEnded() + ": exit " + std::to_string(OS2EMU_EXIT_SCRIPT_USED_UP);
    TranscriptLine(line);
    // Asked while the display is still open, but the message to stderr waits until the display is
    // closed. When the transcript already goes to stderr, the line is not written twice.
    const bool told = TranscriptOnStderr();
    CloseDisplay();
    if (!told)
        std::fprintf(stderr, "os2: %s\n", line.c_str());
    std::exit(OS2EMU_EXIT_SCRIPT_USED_UP);
}

void Note(const std::string& line)
{
    TranscriptLine(line);
}

// The stages run in order of precedence and each returns once it has taken the key, so one key
// never has two effects. Key releases run through the same stages.
void Key(USHORT flags, USHORT ch, USHORT vk)
{
    PmState& state = Pm();
    // A keyboard move comes first because it takes every key until it ends; otherwise its arrows,
    // Enter or Esc would also reach a menu, an accelerator or the focus window.
    if (KeyboardMoveKey(flags, vk))
        return;
    if (state.menu.menu != 0) {
        MenuModeKey(flags, ch, vk);
        return;
    }
    const HWND frame = state.active;
    if (frame != 0 && !IsEnabledForInput(frame))
        return;   // the owner of a modal dialog takes no keys
    if (FrameState* f = FrameOf(Find(frame))) {
        const long command = MatchAccelerator(f->accelerators, flags, ch, vk);
        // Negative means no match, so 0 is still a command that can be posted.
        if (command >= 0) {
            WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return;
        }
    }
    const bool virtualKey = (flags & KC_VIRTUALKEY) != 0;
    const bool alt = (flags & KC_ALT) != 0;
    const bool plain = (flags & (KC_ALT | KC_CTRL | KC_SHIFT)) == 0;
    if (frame != 0 && virtualKey && vk == VK_F4 && alt) {
        WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return;
    }
    if (frame != 0 && virtualKey && vk == VK_F7 && alt) {
        // Alt+F7 is used up even when the frame can't be moved, so it doesn't go on as WM_CHAR.
        if (IsMoveable(frame))
            WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return;
    }
    if (frame != 0 && virtualKey && vk == VK_F10 && plain) {
        if (!OpenMenuMode(WinWindowFromID(frame, FID_MENU), 0, false))
            OpenMenuMode(WinWindowFromID(frame, FID_SYSMENU), 0, false);
        return;
    }
    if (frame != 0 && alt && virtualKey && vk == VK_SPACE) {
        OpenMenuMode(WinWindowFromID(frame, FID_SYSMENU), 0, true);
        return;
    }
    // Taken only if a menu opens; otherwise the Alt character goes on to the focus window.
    if (frame != 0 && alt && (flags & KC_CHAR) != 0 && OpenMenuByMnemonic(frame, ch))
        return;
    // Without a focus window the frame itself gets the key, and FrameWindowProc can then turn Tab
    // or Backtab into a focus change.
    const HWND target = state.focus != 0 ? state.focus : frame;
    if (target != 0)
        WinPostMsg(target, WM_CHAR, MPFROMSH2CH(flags, 1, 0), MPFROM2SHORT(ch, vk));
}

void PostClick(HWND hwnd, LONG x, LONG y)
{
    Pm().capture = hwnd;
    WinPostMsg(hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(x, y), MPVOID);
    WinPostMsg(hwnd, WM_BUTTON1UP, MPFROM2SHORT(x, y), MPVOID);
}

void ScriptClick(ULONG id)
{
    const HWND frame = Pm().active;
    const std::string what = "script: click " + std::to_string(id) + ": ";
    if (frame == 0) {
        Note(what + "no active window");
        return;
    }
    const HWND hwnd = FindDescendantById(frame, id);
    Window* w = Find(hwnd);
    if (w == nullptr) {
        Note(what + "no control with this id in the active window");
        return;
    }
    if (!IsVisibleOnScreen(hwnd) || !IsEnabledForInput(hwnd)) {
        Note(what + "the control is hidden or disabled");
        return;
    }
    // The point is relative to the window: a control of 80 by 16 pixels is clicked at 40,8.
    PostClick(hwnd, w->cx / 2, w->cy / 2);
}

void ScriptMenu(ULONG id)
{
    const HWND frame = Pm().active;
    const std::string what = "script: menu " + std::to_string(id) + ": ";
    for (ULONG menuId : {FID_MENU, FID_SYSMENU}) {
        const HWND menu = WinWindowFromID(frame, menuId);
        std::vector<MenuItem>* items = MenuItemsOf(Find(menu));
        if (items == nullptr)
            continue;
        // The cast keeps only 16 bits, so 65537 would find item 1; the range test rejects such an
        // id. The action bar is searched first and wins if both menus have the id.
        if (MenuItem* item = FindMenuItem(*items, static_cast<USHORT>(id), true); item != nullptr && id <= 0xFFFF) {
            if (!ChooseMenuItem(menu, *item, true))
                Note(what + "the item is disabled");
            return;
        }
    }
    Note(what + "no such item in the menus of the active window");
}

// A pixel display gives the point itself; a cell display the cell, taken at its middle. Menus
// are worked by their cells on either.
void Mouse(const InputEvent& event)
{
    PmState& state = Pm();
    const int col = event.col;
    const int row = event.row;
    const bool down = event.buttonDown;
    LONG px = event.x;
    LONG py = event.y;
    if (!event.inPixels)
        PixelOfCell(col, row, px, py);
    state.pointerMoved = true;
    state.pointerX = px;
    state.pointerY = py;
    // The pointer's moves matter only to a drag of a title bar.
    if (event.motion || !down) {
        // A release that ends a drag stops here and sends no WM_BUTTON1UP. Motion goes no further
        // whether or not a drag is on, and motion with the button up ends a drag too.
        if (DragMoveMouse(px, py, down && event.motion) || event.motion)
            return;
    }
    if (MenuModeMouse(col, row, down))
        return;
    if (!down) {
        // The release belongs to the window that took the press, wherever the pointer is now. Its
        // coordinates can be negative: pointer x 90 over a window starting at 100 gives -10.
        const HWND capture = state.capture;
        state.capture = 0;
        if (Window* w = Find(capture)) {
            LONG x = 0;
            LONG y = 0;
            DesktopOrigin(*w, x, y);
            WinPostMsg(capture, WM_BUTTON1UP, MPFROM2SHORT(px - x, py - y), MPVOID);
        }
        return;
    }
    const HWND hwnd = event.inPixels ? WindowAtPixel(px, py) : WindowAtCell(col, row);
    Window* w = Find(hwnd);
    if (w == nullptr || w->kind == WindowKind::Desktop || !IsEnabledForInput(hwnd))
        return;
    const HWND frame = TopLevelOf(hwnd);
    if (frame != 0 && frame != state.active)
        ActivateFrame(frame);
    // Looked up again because activating the frame can run window procedures, which may destroy
    // the window.
    if ((w = Find(hwnd)) == nullptr)
        return;
    LONG x = 0;
    LONG y = 0;
    DesktopOrigin(*w, x, y);
    state.capture = hwnd;
    WinPostMsg(hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(px - x, py - y), MPVOID);
}

}  // namespace

void PresentScreen(const DisplayBackend& display)
{
    CellBuffer screen;
    RenderScreen(screen);
    display.present(screen);
    if (display.presentPixels != nullptr) {
        PixelImage pixels;
        RenderPixels(pixels, !display.ownPointer);
        display.presentPixels(pixels);
    }
}

void ProcessInput()
{
    const DisplayBackend& display = CurrentDisplay();
    PresentScreen(display);
    InputEvent event;
    // The screen was presented first, so the user sees the effect of earlier input before the next
    // event is fetched.
    if (!display.nextInput(event))
        InputEnded();
    switch (event.kind) {
    case InputKind::Key:
        Key(event.flags, event.ch, event.vk);
        break;
    case InputKind::Click:
        ScriptClick(event.id);
        break;
    case InputKind::Menu:
        ScriptMenu(event.id);
        break;
    case InputKind::Mouse:
        Mouse(event);
        break;
    case InputKind::Resize:
        UpdateDesktopSize();
        // Only frames still where the shell put them are placed again, each with its own cascade
        // step. PlaceByShell sets the position directly, hence the repaint of the whole desktop
        // afterwards.
        for (HWND frame : Find(HWND_DESKTOP)->children)
            if (Window* w = Find(frame); FrameOf(w) != nullptr && FrameOf(w)->shellPlaced)
                PlaceByShell(*w);
        MarkForPaint(HWND_DESKTOP);
        break;
    }
}

}  // namespace pm
