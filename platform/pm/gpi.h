// A small GPI: a presentation space over the pixel device, in desktop pixels with the origin at
// the lower left corner, as PM's are. Fill and border a rectangle, lines, text in a font at a
// place with clipping, a pointer's picture. The character-cell device draws with the cell
// buffer's own calls (cell_buffer.h); both are drawn from the same window tree.
#pragma once

#include <string>

#include "os2.h"
#include "platform/display/pixel_image.h"
#include "platform/pm/pointer_file.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pm {

struct PresentationSpace {
    PixelImage* image = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    RECTL clip = {0, 0, 0, 0};   // desktop pixels, right and top exclusive
};

// What text is drawn in: the point size (at the display's 96 pixels an inch) and the weight.
struct GpiFont {
    int points = 0;
    bool bold = false;
};

// The system font, where a window has none of its own.
constexpr int SYSTEM_FONT_POINTS = 9;

// Opens a presentation space on the image (which keeps its size) and closes it again.
void GpiOpen(PresentationSpace& ps, PixelImage& image);
void GpiClose(PresentationSpace& ps);
// Narrows the clip to the rectangle; GpiResetClip widens it to the whole device.
void GpiIntersectClip(PresentationSpace& ps, const RECTL& rect);
void GpiResetClip(PresentationSpace& ps);
RECTL GpiClip(const PresentationSpace& ps);
void GpiSetClip(PresentationSpace& ps, const RECTL& rect);

uint32_t GpiRgbOfColour(LONG colour);
void GpiFillRect(PresentationSpace& ps, const RECTL& rect, LONG colour);
// A line of `width` pixels inside the rectangle's edge.
void GpiBorder(PresentationSpace& ps, const RECTL& rect, LONG colour, int width);
// A raised (or sunken) edge: light on the top and left, dark on the bottom and right.
void GpiBevel(PresentationSpace& ps, const RECTL& rect, bool raised, int width);
void GpiLine(PresentationSpace& ps, LONG x0, LONG y0, LONG x1, LONG y1, LONG colour);
void GpiFillCircle(PresentationSpace& ps, LONG x, LONG y, LONG radius, LONG colour);
// A dotted rectangle one pixel wide: the focus mark.
void GpiDottedBorder(PresentationSpace& ps, const RECTL& rect, LONG colour);
// Text in code page 850, '~' before a mnemonic (underlined) when `mnemonics`, placed in `box`
// by the DT_ alignment flags (DT_LEFT, DT_CENTER, DT_RIGHT; DT_TOP, DT_VCENTER, DT_BOTTOM).
void GpiText(PresentationSpace& ps, const RECTL& box, const std::string& cp850, const GpiFont& font, LONG colour,
             ULONG flags, bool mnemonics);
// The text's width and the font's line height in pixels.
LONG GpiTextWidth(PresentationSpace& ps, const std::string& cp850, const GpiFont& font, bool mnemonics);
LONG GpiLineHeight(PresentationSpace& ps, const GpiFont& font);
// The picture with its upper left corner at (x, yTop): opaque pixels in their colour, inverting
// pixels turn the screen's colour over, transparent ones leave it.
void GpiPointer(PresentationSpace& ps, const PointerImage& image, LONG x, LONG yTop);

}  // namespace pm
