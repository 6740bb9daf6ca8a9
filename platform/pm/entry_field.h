// The entry field's own state: its text limit, the cursor and the first character shown.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct EntryFieldState : ControlState {
    ULONG textLimit = DEFAULT_TEXT_LIMIT;
    size_t cursor = 0;         // indexes into the window's text
    size_t firstVisible = 0;
    bool changed = false;      // since the owner last asked (EM_QUERYCHANGED)
    bool overwrite = false;    // Insert switches between inserting and overwriting
};

// Every window of the class has its state from its creation on.
inline EntryFieldState& EntryOf(const Window& w) { return *StateIf<EntryFieldState>(w); }
const ControlClass& EntryFieldControl();

}  // namespace pm
