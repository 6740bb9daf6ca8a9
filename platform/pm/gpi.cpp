// The pixel device of the GPI, drawn with cairo. Desktop coordinates (origin lower left) turn
// into the image's rows (row 0 at the top) here and nowhere else.
#include "platform/pm/gpi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "platform/display/cell_buffer.h"

namespace pm {

namespace {

// Each drawing call turns a PM rectangle, whose y grows upward, into cairo's, whose y grows
// downward, and draws through the context in the presentation space. GpiOpen comes first and
// GpiClose last; between them cairo writes straight into the image's own pixel memory. The clip is
// kept twice, as desktop pixels in the space and as cairo's clip region, and ApplyClip brings the
// second in line with the first. GpiPointer is the exception: it sets pixels itself and so tests
// the kept clip by hand.
constexpr double PIXELS_PER_POINT = 96.0 / 72.0;
constexpr char FONT_FAMILY[] = "DejaVu Sans";   // a sans serif after Helv
constexpr uint32_t RGB_MASK = 0x00FFFFFF;
// With the baseline at row 20 the mark fills row 21, which leaves one blank row under the letter.
constexpr double UNDERLINE_OFFSET = 2.0;

struct Rgb {
    LONG index;
    uint32_t rgb;
};

// PM's default colour table.
constexpr Rgb COLOURS[] = {
    {CLR_WHITE, 0xFFFFFF},   {CLR_BLACK, 0x000000},    {CLR_BACKGROUND, 0xFFFFFF}, {CLR_BLUE, 0x0000FF},
    {CLR_RED, 0xFF0000},     {CLR_PINK, 0xFF00FF},     {CLR_GREEN, 0x00FF00},      {CLR_CYAN, 0x00FFFF},
    {CLR_YELLOW, 0xFFFF00},  {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},   {CLR_DARKBLUE, 0x000080},
    {CLR_DARKRED, 0x800000}, {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000},  {CLR_DARKCYAN, 0x008080},
    {CLR_BROWN, 0x808000},   {CLR_PALEGRAY, 0xCCCCCC},
};

// The height every flip needs. On an image 480 high, a rectangle from y 10 to 30 starts at row 480
// - 30 = 450 and is 20 rows tall, so it ends with row 469.
LONG DeviceHeight(const PresentationSpace& ps) { return ps.image->cy; }

void SetColour(cairo_t* cr, LONG colour)
{
    const uint32_t rgb = GpiRgbOfColour(colour);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void ApplyClip(PresentationSpace& ps)
{
    // cairo_clip can narrow the region but not widen it, so the old region has to go before the
    // kept rectangle is applied.
    cairo_reset_clip(ps.cr);
    const RECTL& c = ps.clip;
    // An empty intersection has its edges crossed, such as left 150 and right 100. Cairo would
    // take the width of -50 as a real area, so it is held at 0 and nothing gets drawn.
    cairo_rectangle(ps.cr, c.xLeft, DeviceHeight(ps) - c.yTop, std::max<LONG>(0, c.xRight - c.xLeft),
                    std::max<LONG>(0, c.yTop - c.yBottom));
    cairo_clip(ps.cr);
}

void SelectFont(cairo_t* cr, const GpiFont& font)
{
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A size of 0 stands for no font of its own: 9 points then become 9 * 96 / 72 = 12 pixels.
    const int points = font.points > 0 ? font.points : SYSTEM_FONT_POINTS;
    cairo_set_font_size(cr, points * PIXELS_PER_POINT);
}

// The text as UTF-8 without the mnemonic marks, and the byte range of the mnemonic letter.
std::string Plain(const std::string& cp850, bool mnemonics, size_t& markStart, size_t& markEnd)
{
    // Example with mnemonics on: "E~xit" becomes "Exit" with the range 1 to 2. A doubled '~' gives
    // one plain '~', a '~' at the very end stays as text, and of several marks the first is kept.
    // With no mark both ends stay npos.
    std::string out;
    markStart = markEnd = std::string::npos;
    for (size_t i = 0; i < cp850.size(); i++) {
        bool mark = false;
        if (mnemonics && cp850[i] == '~' && i + 1 < cp850.size()) {
            if (cp850[i + 1] != '~')
                mark = true;
            i++;
        }
        // The range is taken around the append because a letter beyond ASCII needs more than one
        // byte in UTF-8.
        if (mark && markStart == std::string::npos)
            markStart = out.size();
        AppendUtf8(out, CellCharFromCp850(static_cast<unsigned char>(cp850[i])));
        if (mark && markEnd == std::string::npos)
            markEnd = out.size();
    }
    return out;
}

// Left and bottom belong to the rectangle, right and top do not, as with the fills.
bool Contains(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

// The font caches go when the process ends, so that a leak check sees only the program's own.
void ReleaseFontsAtExit()
{
    // Cairo's font cache holds fontconfig objects, so it is emptied before fontconfig shuts down.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace

void GpiOpen(PresentationSpace& ps, PixelImage& image)
{
    // A static is set up once, so the exit handler is registered a single time however many spaces
    // are opened.
    static const bool releaseRegistered = std::atexit(ReleaseFontsAtExit) == 0;
    (void)releaseRegistered;
    ps.image = &image;
    // No pixels are copied: the vector must not be resized or freed before GpiClose. RGB24 takes
    // 32 bits a pixel with the top byte unused, so a row is cx * 4 bytes.
    ps.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                                     CAIRO_FORMAT_RGB24, image.cx, image.cy,
                                                     image.cx * static_cast<int>(sizeof(uint32_t)));
    ps.cr = cairo_create(ps.surface);
    // Crisp edges and text that looks the same on every run: no subpixel colours.
    cairo_set_antialias(ps.cr, CAIRO_ANTIALIAS_NONE);
    // Text has its own antialias setting, apart from the one for shapes. Full hinting and hinted
    // metrics bring glyphs and advances onto whole pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(ps.cr, options);
    // The context has its own copy of the options by now.
    cairo_font_options_destroy(options);
    GpiResetClip(ps);
}

void GpiClose(PresentationSpace& ps)
{
    // The context lets go of the surface first; the flush then completes whatever drawing is
    // pending before the surface ends. The image itself stays with the caller, and the space goes
    // back to null pointers.
    cairo_destroy(ps.cr);
    cairo_surface_flush(ps.surface);
    cairo_surface_destroy(ps.surface);
    ps = PresentationSpace{};
}

void GpiResetClip(PresentationSpace& ps)
{
    ps.clip = {0, 0, ps.image->cx, ps.image->cy};
    ApplyClip(ps);
}

// The edges can move inward and never outward, so a clip that has become empty stays empty through
// further calls. To undo a narrowing, keep the value of GpiClip and hand it to GpiSetClip, or
// start over with GpiResetClip.
void GpiIntersectClip(PresentationSpace& ps, const RECTL& r)
{
    RECTL& c = ps.clip;
    c.xLeft = std::max(c.xLeft, r.xLeft);
    c.yBottom = std::max(c.yBottom, r.yBottom);
    c.xRight = std::min(c.xRight, r.xRight);
    c.yTop = std::min(c.yTop, r.yTop);
    ApplyClip(ps);
}

RECTL GpiClip(const PresentationSpace& ps) { return ps.clip; }

// The rectangle is taken as it is, even where it reaches past the image; that is why GpiPointer
// tests the image's bounds as well.
void GpiSetClip(PresentationSpace& ps, const RECTL& rect)
{
    ps.clip = rect;
    ApplyClip(ps);
}

// An index that is not in the table comes out as 0, which is black.
uint32_t GpiRgbOfColour(LONG colour)
{
    for (const Rgb& c : COLOURS)
        if (c.index == colour)
            return c.rgb;
    return 0;
}

void GpiFillRect(PresentationSpace& ps, const RECTL& r, LONG colour)
{
    SetColour(ps.cr, colour);
    cairo_rectangle(ps.cr, r.xLeft, DeviceHeight(ps) - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
    cairo_fill(ps.cr);
}

// The four strips overlap at the corners, which does not show because they share one colour.
void GpiBorder(PresentationSpace& ps, const RECTL& r, LONG colour, int width)
{
    GpiFillRect(ps, {r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, colour);
    GpiFillRect(ps, {r.xLeft, r.yTop - width, r.xRight, r.yTop}, colour);
    GpiFillRect(ps, {r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, colour);
    GpiFillRect(ps, {r.xRight - width, r.yBottom, r.xRight, r.yTop}, colour);
}

void GpiBevel(PresentationSpace& ps, const RECTL& r, bool raised, int width)
{
    const LONG light = raised ? CLR_WHITE : CLR_DARKGRAY;
    const LONG dark = raised ? CLR_DARKGRAY : CLR_WHITE;
    for (int i = 0; i < width; i++) {
        // Each turn moves one pixel inward: {0, 0, 10, 10} is followed by {1, 1, 9, 9}.
        const RECTL e = {r.xLeft + i, r.yBottom + i, r.xRight - i, r.yTop - i};
        GpiFillRect(ps, {e.xLeft, e.yTop - 1, e.xRight, e.yTop}, light);
        GpiFillRect(ps, {e.xLeft, e.yBottom, e.xLeft + 1, e.yTop}, light);
        // The dark strips leave out the lower left and upper right pixels, so those two corners
        // stay light and the lower right one is dark.
        GpiFillRect(ps, {e.xLeft + 1, e.yBottom, e.xRight, e.yBottom + 1}, dark);
        GpiFillRect(ps, {e.xRight - 1, e.yBottom, e.xRight, e.yTop - 1}, dark);
    }
}

void GpiLine(PresentationSpace& ps, LONG x0, LONG y0, LONG x1, LONG y1, LONG colour)
{
    SetColour(ps.cr, colour);
    cairo_set_line_width(ps.cr, 1.0);
    const double h = DeviceHeight(ps);
    // Half a pixel moves the line onto pixel centres; on whole coordinates a width of 1 would
    // straddle two rows. For y 0 on a height of 480 this gives 479.5, the middle of the bottom
    // row.
    cairo_move_to(ps.cr, x0 + 0.5, h - y0 - 0.5);
    cairo_line_to(ps.cr, x1 + 0.5, h - y1 - 0.5);
    cairo_stroke(ps.cr);
}

void GpiFillCircle(PresentationSpace& ps, LONG x, LONG y, LONG radius, LONG colour)
{
    SetColour(ps.cr, colour);
    // The centre lies on a pixel corner, without the half pixel that GpiLine adds.
    cairo_arc(ps.cr, x, DeviceHeight(ps) - y, radius, 0, 2 * std::numbers::pi);
    cairo_fill(ps.cr);
}

void GpiDottedBorder(PresentationSpace& ps, const RECTL& r, LONG colour)
{
    // One pixel is set and the next left alone, counted from the left for both horizontal edges
    // and from the bottom for both vertical ones.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        GpiFillRect(ps, {x, r.yBottom, x + 1, r.yBottom + 1}, colour);
        GpiFillRect(ps, {x, r.yTop - 1, x + 1, r.yTop}, colour);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        GpiFillRect(ps, {r.xLeft, y, r.xLeft + 1, y + 1}, colour);
        GpiFillRect(ps, {r.xRight - 1, y, r.xRight, y + 1}, colour);
    }
}

LONG GpiTextWidth(PresentationSpace& ps, const std::string& cp850, const GpiFont& font, bool mnemonics)
{
    size_t a = 0;
    size_t b = 0;
    const std::string text = Plain(cp850, mnemonics, a, b);
    SelectFont(ps.cr, font);
    cairo_text_extents_t extents;
    cairo_text_extents(ps.cr, text.c_str(), &extents);
    // The advance, unlike the inked width, counts blanks at the ends. Adding 0.5 rounds: 41.6
    // gives 42.
    return static_cast<LONG>(extents.x_advance + 0.5);
}

LONG GpiLineHeight(PresentationSpace& ps, const GpiFont& font)
{
    SelectFont(ps.cr, font);
    cairo_font_extents_t extents;
    cairo_font_extents(ps.cr, &extents);
    // Ascent and descent alone, without the extra gap a font may ask for between lines.
    return static_cast<LONG>(extents.ascent + extents.descent + 0.5);
}

void GpiText(PresentationSpace& ps, const RECTL& box, const std::string& cp850, const GpiFont& font, LONG colour,
             ULONG flags, bool mnemonics)
{
    size_t markStart = 0;
    size_t markEnd = 0;
    const std::string text = Plain(cp850, mnemonics, markStart, markEnd);
    SelectFont(ps.cr, font);
    cairo_font_extents_t fe;
    cairo_font_extents(ps.cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(ps.cr, text.c_str(), &te);
    const double h = DeviceHeight(ps);
    double x = box.xLeft;
    // In a box from 0 to 100, text 40 wide starts at 30 when centred and at 60 when set right.
    // DT_CENTER wins if both flags are given, and text wider than the box is cut by the clip
    // below.
    if ((flags & DT_CENTER) != 0)
        x = box.xLeft + (box.xRight - box.xLeft - te.x_advance) / 2.0;
    else if ((flags & DT_RIGHT) != 0)
        x = box.xRight - te.x_advance;
    // The baseline, in the image's rows.
    double baseline = h - box.yTop + fe.ascent;
    // The middle of the box, moved down by half of what the ascent exceeds the descent. With
    // height 480, a box from 100 to 120, ascent 12 and descent 3 this is 370 + 4.5 = 374.5,
    // rounded to row 375.
    if ((flags & DT_VCENTER) != 0)
        baseline = h - (box.yBottom + box.yTop) / 2.0 + (fe.ascent - fe.descent) / 2.0;
    else if ((flags & DT_BOTTOM) != 0)
        baseline = h - box.yBottom - fe.descent;
    // A start on whole pixels keeps the glyphs crisp; x drops its fraction while the baseline is
    // rounded.
    x = static_cast<double>(static_cast<long>(x));
    baseline = static_cast<double>(static_cast<long>(baseline + 0.5));
    // The box narrows the current clip for this text alone, and the restore brings the old one
    // back, so the clip kept in the space stays true.
    cairo_save(ps.cr);
    cairo_rectangle(ps.cr, box.xLeft, h - box.yTop, box.xRight - box.xLeft, box.yTop - box.yBottom);
    cairo_clip(ps.cr);
    SetColour(ps.cr, colour);
    cairo_move_to(ps.cr, x, baseline);
    cairo_show_text(ps.cr, text.c_str());
    if (markStart != std::string::npos) {
        cairo_text_extents_t before;
        cairo_text_extents_t letter;
        // The underline starts where the text before the letter ends, measured in the same font,
        // and is at least one pixel wide.
        cairo_text_extents(ps.cr, text.substr(0, markStart).c_str(), &before);
        cairo_text_extents(ps.cr, text.substr(markStart, markEnd - markStart).c_str(), &letter);
        const double ux = x + before.x_advance;
        cairo_rectangle(ps.cr, static_cast<long>(ux), baseline + UNDERLINE_OFFSET - 1,
                        std::max(1.0, static_cast<double>(static_cast<long>(letter.x_advance))), 1);
        cairo_fill(ps.cr);
    }
    cairo_restore(ps.cr);
}

void GpiPointer(PresentationSpace& ps, const PointerImage& image, LONG x0, LONG yTop)
{
    // Cairo must have finished its own drawing before the pixels are changed behind its back, and
    // has to be told about the change afterwards.
    cairo_surface_flush(ps.surface);
    PixelImage& out = *ps.image;
    for (int row = 0; row < image.cy; row++) {
        for (int col = 0; col < image.cx; col++) {
            const LONG x = x0 + col;
            // yTop is exclusive, so the picture's first row lands on yTop - 1.
            const LONG y = yTop - 1 - row;   // desktop row of this picture row
            if (!Contains(ps.clip, x, y) || x < 0 || y < 0 || x >= out.cx || y >= out.cy)
                continue;
            const int8_t p = image.pixels[static_cast<size_t>(row) * static_cast<size_t>(image.cx) +
                                          static_cast<size_t>(col)];
            if (p == POINTER_TRANSPARENT)
                continue;
            uint32_t& pixel = out.pixels[static_cast<size_t>(out.cy - 1 - y) * static_cast<size_t>(out.cx) +
                                         static_cast<size_t>(x)];
            // Inverting 0x0000FF gives 0xFFFF00; the mask keeps the unused top byte at zero. Other
            // values are colour indexes.
            pixel = p == POINTER_INVERTED ? (~pixel & RGB_MASK) : GpiRgbOfColour(p);
        }
    }
    cairo_surface_mark_dirty(ps.surface);
}

}  // namespace pm
