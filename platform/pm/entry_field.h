// The entry field's own state: its text limit, the cursor, and how far it is scrolled on each
// device (input and cursor moves change these; painting only reads them).
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct EntryFieldState : ControlState {
    ULONG textLimit = DEFAULT_TEXT_LIMIT;
    size_t cursor = 0;         // indexes into the window's text
    size_t firstVisible = 0;   // the cell device: the first character shown
    LONG scrollX = 0;          // the pixel device: the pixels of text scrolled out on the left
    bool changed = false;      // since the owner last asked (EM_QUERYCHANGED)
    bool overwrite = false;    // Insert switches between inserting and overwriting
};

// Every window of the class has its state from its creation on.
inline EntryFieldState& EntryOf(const Window& w) { return *StateIf<EntryFieldState>(w); }
const ControlClass& EntryFieldControl();

}  // namespace pm
