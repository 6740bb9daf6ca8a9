// Window classes: the built-in ones (frame, static, entry field, button, menu, title bar, the
// message box's icon) and those a program registers with its window procedure.
#include "platform/faults/faults.h"
#include "platform/pm/button.h"
#include "platform/pm/entry_field.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/message_box_icon.h"
#include "platform/pm/static_control.h"
#include "platform/pm/window_system.h"

namespace pm {

// Fills and reads the class table in PmState, which is keyed by name. Built-in classes are entered
// with their own kind and paint code, whereas WinRegisterClass gives each program class the User
// kind and the shared UserWindowControl. The message box's icon borrows the static's procedure and
// kind but paints itself and has no StaticState.
void RegisterBuiltInClasses()
{
    auto add = [](PCSZ name, PFNWP proc, WindowKind kind, const ControlClass& control) {
        WindowClass cls;
        cls.name = name;
        cls.proc = proc;
        cls.kind = kind;
        cls.control = &control;
        Pm().classes[name] = cls;
    };
    add(WC_FRAME, FrameWindowProc, WindowKind::Frame, FrameControl());
    add(WC_STATIC, StaticWindowProc, WindowKind::Static, StaticControl());
    add(WC_ENTRYFIELD, EntryFieldWindowProc, WindowKind::EntryField, EntryFieldControl());
    add(WC_BUTTON, ButtonWindowProc, WindowKind::Button, ButtonControl());
    add(WC_MENU, MenuWindowProc, WindowKind::Menu, MenuControl());
    add(WC_TITLEBAR, TitleBarWindowProc, WindowKind::TitleBar, TitleBarControl());
    add(WC_MESSAGE_BOX_ICON, StaticWindowProc, WindowKind::Static, MessageBoxIconControl());
}

const WindowClass* FindClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    PmState& state = Pm();
    auto it = state.classes.find(name);
    // Points into the map, so it stays valid while other classes are added.
    return it == state.classes.end() ? nullptr : &it->second;
}

}  // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowDataSize)
{
    PmState& state = Pm();
    if (Os2FaultActive("WinRegisterClass"))
        return FALSE;
    // The zero test matters because state.hab is 0 until set. Refusing '#' protects
    // "#MessageBoxIcon", as the assignment below replaces an entry of the same name.
    if (hab == 0 || hab != state.hab || className == nullptr || className[0] == '\0' || className[0] == '#' ||
        windowProc == nullptr)
        return FALSE;
    WindowClass cls;
    cls.name = className;
    cls.proc = windowProc;
    cls.style = classStyle;
    cls.windowWords = windowDataSize;
    cls.kind = WindowKind::User;
    cls.control = &UserWindowControl();
    state.classes[className] = cls;
    return TRUE;
}

// Changes this one window, not its class or classProc. The returned procedure lets the new one
// pass messages on.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP windowProc)
{
    Window* w = Find(hwnd);
    if (w == nullptr || windowProc == nullptr)
        return nullptr;
    const PFNWP old = w->proc;
    w->proc = windowProc;
    return old;
}
