// The static control's own state: the pointer an SS_ICON static shows.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct StaticState : ControlState {
    HPOINTER icon = 0;
};

inline StaticState& StaticOf(const Window& w) { return *StateIf<StaticState>(w); }
const ControlClass& StaticControl();

}  // namespace pm
