// The message box's icon class: the mark as text on cells, a disc with its glyph on pixels.
#include <algorithm>

#include "platform/pm/message_box_icon.h"

#include "platform/pm/gpi.h"

namespace pm {

namespace {

// Draws a message box's icon on both devices from one table, ICONS. MessageBoxIconOf picks a row
// by style bits, while IconPixels finds its row again from the window's text, so the text must
// stay equal to a row's mark. IconCells prints whatever text the window has.
constexpr ULONG MB_QUERY_ICON = 0x0010;
constexpr int ICON_GLYPH_POINTS = 10;

constexpr MessageBoxIcon ICONS[] = {
    {MB_QUERY_ICON, "MB_QUERY", "(?)", CLR_DARKGREEN, CLR_WHITE, "?"},
    {MB_WARNING, "MB_WARNING", "(!)", CLR_YELLOW, CLR_BLACK, "!"},
    {MB_INFORMATION, "MB_INFORMATION", "(i)", CLR_BLUE, CLR_WHITE, "i"},
    {MB_ERROR, "MB_ERROR", "(X)", CLR_RED, CLR_WHITE, "X"},
};

// Matches the whole text exactly; any other text gives null, and IconPixels then leaves just the
// background.
const MessageBoxIcon* IconOfMark(const std::string& mark)
{
    for (const MessageBoxIcon& icon : ICONS)
        if (mark == icon.mark)
            return &icon;
    return nullptr;
}

CellRect IconCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const int8_t bg = BackgroundOf(w, CLR_PALEGRAY);
    FillCells(screen, clip, rect, bg);
    DrawText(screen, Intersect(clip, rect), rect.col0, rect.row0, w.text, ForegroundOf(w, CLR_BLACK), bg, CELL_PLAIN,
             false);
    return clip;
}

RECTL IconPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    GpiFillRect(ps, r, BackgroundOf(w, CLR_PALEGRAY));
    const MessageBoxIcon* icon = IconOfMark(w.text);
    if (icon == nullptr)
        return clip;
    // The shorter side sets the disc: 32 by 40 pixels gives radius 16, touching the left edge and
    // centred vertically.
    const LONG radius = std::min(r.xRight - r.xLeft, r.yTop - r.yBottom) / 2;
    const LONG x = r.xLeft + radius;
    const LONG y = (r.yBottom + r.yTop) / 2;
    GpiFillCircle(ps, x, y, radius, CLR_BLACK);
    // One pixel smaller than the black disc beneath, which leaves a black rim.
    GpiFillCircle(ps, x, y, radius - 1, icon->face);
    GpiText(ps, {x - radius, y - radius, x + radius, y + radius}, icon->glyph, GpiFont{ICON_GLYPH_POINTS, true},
            icon->glyphColour, DT_CENTER | DT_VCENTER, false);
    return clip;
}

}  // namespace

// Compares for equality, so the caller must mask off other style bits first.
const MessageBoxIcon* MessageBoxIconOf(ULONG iconStyle)
{
    for (const MessageBoxIcon& icon : ICONS)
        if (icon.style == iconStyle)
            return &icon;
    return nullptr;
}

const ControlClass& MessageBoxIconControl()
{
    static const ControlClass control = {nullptr, IconCells, IconPixels};
    return control;
}

}  // namespace pm
