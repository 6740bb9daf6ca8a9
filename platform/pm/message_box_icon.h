// The message box's icon: a window class of its own, showing the icon of the box's style as a
// mark on the cell device ("(X)") and as PM's round icon on pixels.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

// A name no program can register (WinRegisterClass refuses '#'), for the layer's own class.
inline constexpr char WC_MESSAGE_BOX_ICON[] = "#MessageBoxIcon";

struct MessageBoxIcon {
    ULONG style;         // the icon style bits: MB_ERROR, ...
    const char* name;    // as the transcript names the style
    const char* mark;    // the icon window's text, drawn on cells
    LONG face;           // pixels: the disc and the glyph on it
    LONG glyphColour;
    const char* glyph;
};

// The icon of a box's icon style bits, or null for none.
const MessageBoxIcon* MessageBoxIconOf(ULONG iconStyle);
const ControlClass& MessageBoxIconControl();

}  // namespace pm
