// The push button's own state: pressed by the mouse, waiting for the release.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct ButtonState : ControlState {
    bool pressed = false;
};

inline ButtonState& ButtonOf(const Window& w) { return *StateIf<ButtonState>(w); }
const ControlClass& ButtonControl();

}  // namespace pm
