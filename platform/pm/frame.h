// The frame's own state: its frame-creation flags, accelerators, the focus it gives back, the
// shell's placement, and what a dialog or message box built on it keeps.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct FrameState : ControlState {
    ULONG frameFlags = 0;
    std::vector<ACCEL> accelerators;
    HWND focusSave = 0;         // the focus to give back when the frame is activated again
    bool shellPlaced = false;   // FCF_SHELLPOSITION, and the program has not moved it since
    int shellStep = 0;          // its place in the shell's cascade
    // Dialog and message box.
    bool isDialog = false;
    bool isMessageBox = false;
    bool dismissed = false;
    ULONG result = 0;
    ULONG boxStyle = 0;
};

// The frame's state; null for a window that is no frame (or none at all).
inline FrameState* FrameOf(const Window* w) { return w != nullptr ? StateIf<FrameState>(*w) : nullptr; }
const ControlClass& FrameControl();
const ControlClass& TitleBarControl();

}  // namespace pm
