// The push button's own state: pressed by the mouse, waiting for the release.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

// PM's push button height for the system font: its line, then on either side the gap and the
// dotted focus mark, the bevel and the (default button's double) outline.
constexpr LONG SYSTEM_FONT_LINE_CY = 15;   // the 9-point font's ascent and descent, rounded up
constexpr LONG BUTTON_BEVEL = 2;
constexpr LONG BUTTON_FOCUS_MARGIN = 2;
constexpr LONG BUTTON_OUTLINE = 2;
constexpr LONG PUSHBUTTON_CY = SYSTEM_FONT_LINE_CY + 2 * (BUTTON_FOCUS_MARGIN + BUTTON_BEVEL + BUTTON_OUTLINE);
// A button laid out on one cell row, centred on it, reaches at most half a cell over it on either
// side, so that the cell device still shows it on that row.
static_assert(PUSHBUTTON_CY - OS2EMU_CELL_CY < OS2EMU_CELL_CY);

struct ButtonState : ControlState {
    bool pressed = false;
};

inline ButtonState& ButtonOf(const Window& w) { return *StateIf<ButtonState>(w); }
const ControlClass& ButtonControl();

}  // namespace pm
