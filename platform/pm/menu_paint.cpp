// Drawing the menus: the action bar (or the system menu's button) as the menu window's paint on
// each device, and the open submenu on top of everything.
#include <algorithm>

#include "platform/pm/menu.h"

#include "platform/pm/gpi.h"

namespace pm {

CellRect MenuCells(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip)
{
    const MenuMode& m = Pm().menu;
    const int8_t bg = CLR_PALEGRAY;
    const int8_t fg = CLR_BLACK;
    FillCells(screen, clip, rect, bg);
    const std::vector<BarSlot> slots = MenuBarSlots(w, rect);
    if (w.id == FID_SYSMENU) {
        const bool open = m.menu == w.handle;
        DrawText(screen, clip, rect.col0, rect.row0, SYSTEM_MENU_TEXT, open ? CLR_WHITE : fg,
                 open ? CLR_DARKBLUE : bg, CELL_PLAIN, false);
        return clip;
    }
    for (size_t i = 0; i < ItemsOf(w).size(); i++) {
        const MenuItem& item = ItemsOf(w)[i];
        const bool highlighted = m.menu == w.handle && m.bar == static_cast<int>(i);
        const bool disabled = (item.attribute & MIA_DISABLED) != 0;
        const int8_t itemFg = highlighted ? CLR_WHITE : (disabled ? CLR_DARKGRAY : fg);
        const int8_t itemBg = highlighted ? CLR_DARKBLUE : bg;
        FillCells(screen, clip, {slots[i].col0, rect.row0, slots[i].col1, rect.row0 + 1}, itemBg);
        if ((item.style & MIS_BUTTONSEPARATOR) != 0 && (i == 0 || (ItemsOf(w)[i - 1].style & MIS_BUTTONSEPARATOR) == 0))
            PutCell(screen, clip, slots[i].col0 - 1, rect.row0, U'│', fg, bg);
        DrawText(screen, clip, slots[i].col0 + 1, rect.row0, item.text, itemFg, itemBg, CELL_PLAIN, true);
    }
    return clip;
}

void DrawMenuPopup(CellBuffer& screen)
{
    const CellRect r = MenuPopupRect();
    const MenuItem* open = OpenBarItem();
    if (IsEmpty(r) || open == nullptr)
        return;
    const CellRect all = {0, 0, screen.cols, screen.rows};
    const int8_t bg = CLR_PALEGRAY;
    const int8_t fg = CLR_BLACK;
    FillCells(screen, all, r, bg);
    DrawBox(screen, all, r, fg, bg);
    const int labelWidth = [&] {
        int n = 0;
        for (const MenuItem& item : open->submenu)
            n = std::max(n, TextCells(ItemLabel(item.text), true));
        return n;
    }();
    for (size_t i = 0; i < open->submenu.size(); i++) {
        const MenuItem& item = open->submenu[i];
        const int row = r.row0 + 1 + static_cast<int>(i);
        if (!Selectable(item)) {
            PutCell(screen, all, r.col0, row, U'├', fg, bg);
            for (int col = r.col0 + 1; col < r.col1 - 1; col++)
                PutCell(screen, all, col, row, U'─', fg, bg);
            PutCell(screen, all, r.col1 - 1, row, U'┤', fg, bg);
            continue;
        }
        const bool highlighted = Pm().menu.item == static_cast<int>(i);
        const bool disabled = (item.attribute & MIA_DISABLED) != 0;
        const int8_t itemFg = highlighted ? CLR_WHITE : (disabled ? CLR_DARKGRAY : fg);
        const int8_t itemBg = highlighted ? CLR_DARKBLUE : bg;
        const CellRect line = {r.col0 + 1, row, r.col1 - 1, row + 1};
        FillCells(screen, all, line, itemBg);
        if ((item.attribute & MIA_CHECKED) != 0)
            PutCell(screen, line, r.col0 + 1, row, U'✓', itemFg, itemBg);
        const int labelCol = r.col0 + 1 + CHECK_COLUMN;
        DrawText(screen, line, labelCol, row, ItemLabel(item.text), itemFg, itemBg, CELL_PLAIN, true);
        const std::string hint = ItemHint(item.text);
        if (!hint.empty())
            DrawText(screen, line, labelCol + labelWidth + HINT_GAP, row, hint, itemFg, itemBg, CELL_PLAIN, false);
    }
}

namespace {

constexpr LONG SYSMENU_BAR_CY = 3;     // the bar across the system menu's button
constexpr LONG SYSMENU_BAR_INSET = 5;
constexpr LONG CHECK_INSET = 3;

void PaintCheck(PresentationSpace& ps, const RECTL& r, LONG colour)
{
    const LONG x = r.xLeft + CHECK_INSET;
    const LONG mid = (r.yBottom + r.yTop) / 2;
    for (LONG i = 0; i < 2; i++) {
        GpiLine(ps, x, mid + i, x + 3, mid - 3 + i, colour);
        GpiLine(ps, x + 3, mid - 3 + i, x + 9, mid + 3 + i, colour);
    }
}

}  // namespace

RECTL MenuPixels(PresentationSpace& ps, const Window& w, const RECTL& r, const RECTL& clip)
{
    const MenuMode& m = Pm().menu;
    GpiFillRect(ps, r, CLR_PALEGRAY);
    if (w.id == FID_SYSMENU) {
        const bool open = m.menu == w.handle;
        GpiBevel(ps, r, !open, 1);
        const LONG mid = (r.yBottom + r.yTop) / 2;
        GpiFillRect(ps, {r.xLeft + SYSMENU_BAR_INSET, mid - 1, r.xRight - SYSMENU_BAR_INSET, mid - 1 + SYSMENU_BAR_CY},
                    open ? CLR_DARKBLUE : CLR_BLACK);
        return clip;
    }
    const std::vector<BarSlot> slots = MenuBarSlots(w, CellsOfWindow(w));
    const CellRect cells = CellsOfWindow(w);
    for (size_t i = 0; i < ItemsOf(w).size(); i++) {
        const MenuItem& item = ItemsOf(w)[i];
        const bool highlighted = m.menu == w.handle && m.bar == static_cast<int>(i);
        const bool disabled = (item.attribute & MIA_DISABLED) != 0;
        RECTL slot = PixelsOfCells({slots[i].col0, cells.row0, slots[i].col1, cells.row0 + 1});
        slot.yBottom = r.yBottom;
        slot.yTop = r.yTop;
        if (highlighted)
            GpiFillRect(ps, slot, CLR_DARKBLUE);
        if ((item.style & MIS_BUTTONSEPARATOR) != 0 && (i == 0 || (ItemsOf(w)[i - 1].style & MIS_BUTTONSEPARATOR) == 0)) {
            const LONG x = slot.xLeft - OS2EMU_CELL_CX / 2;
            GpiLine(ps, x, r.yBottom + 1, x, r.yTop - 2, CLR_DARKGRAY);
            GpiLine(ps, x + 1, r.yBottom + 1, x + 1, r.yTop - 2, CLR_WHITE);
        }
        const LONG fg = highlighted ? CLR_WHITE : (disabled ? CLR_DARKGRAY : CLR_BLACK);
        GpiText(ps, slot, item.text, GpiFont{}, fg, DT_CENTER | DT_VCENTER, true);
    }
    return clip;
}

void PaintMenuPopup(PresentationSpace& ps)
{
    const CellRect cells = MenuPopupRect();
    const MenuItem* open = OpenBarItem();
    if (IsEmpty(cells) || open == nullptr)
        return;
    const RECTL r = PixelsOfCells(cells);
    GpiFillRect(ps, r, CLR_PALEGRAY);
    GpiBorder(ps, r, CLR_BLACK, 1);
    GpiBevel(ps, {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, true, 1);
    int labelWidth = 0;
    for (const MenuItem& item : open->submenu)
        labelWidth = std::max(labelWidth, TextCells(ItemLabel(item.text), true));
    for (size_t i = 0; i < open->submenu.size(); i++) {
        const MenuItem& item = open->submenu[i];
        const int row = cells.row0 + 1 + static_cast<int>(i);
        const RECTL line = PixelsOfCells({cells.col0 + 1, row, cells.col1 - 1, row + 1});
        if (!Selectable(item)) {
            const LONG mid = (line.yBottom + line.yTop) / 2;
            GpiLine(ps, line.xLeft, mid, line.xRight - 1, mid, CLR_DARKGRAY);
            GpiLine(ps, line.xLeft, mid - 1, line.xRight - 1, mid - 1, CLR_WHITE);
            continue;
        }
        const bool highlighted = Pm().menu.item == static_cast<int>(i);
        const bool disabled = (item.attribute & MIA_DISABLED) != 0;
        const LONG fg = highlighted ? CLR_WHITE : (disabled ? CLR_DARKGRAY : CLR_BLACK);
        if (highlighted)
            GpiFillRect(ps, line, CLR_DARKBLUE);
        if ((item.attribute & MIA_CHECKED) != 0)
            PaintCheck(ps, line, fg);
        RECTL label = line;
        label.xLeft += CHECK_COLUMN * OS2EMU_CELL_CX;
        GpiText(ps, label, ItemLabel(item.text), GpiFont{}, fg, DT_LEFT | DT_VCENTER, true);
        const std::string hint = ItemHint(item.text);
        if (!hint.empty()) {
            label.xLeft += (labelWidth + HINT_GAP) * OS2EMU_CELL_CX;
            GpiText(ps, label, hint, GpiFont{}, fg, DT_LEFT | DT_VCENTER, false);
        }
    }
}

namespace {

std::unique_ptr<ControlState> NewMenu() { return std::make_unique<MenuState>(); }

}  // namespace

const ControlClass& MenuControl()
{
    static const ControlClass control = {NewMenu, MenuCells, MenuPixels};
    return control;
}

}  // namespace pm
