// Menus: the action bar and the system menu built from their items, MM_SETITEMATTR and
// MM_QUERYITEMATTR, and the menu being worked: F10, Alt with a mnemonic, the cursor keys,
// Enter and Esc, the mouse; drawing the bar and the open submenu.
#include <algorithm>

#include "platform/pm/menu.h"

#include "platform/pm/gpi.h"

namespace pm {

namespace {

constexpr USHORT MIS_SYSCOMMAND_ITEM = 0x0040;
constexpr char SYSTEM_MENU_TEXT[] = "[-]";
constexpr int BAR_ITEM_PADDING = 2;    // a blank either side of an action bar item
constexpr int CHECK_COLUMN = 2;        // the check mark and a blank before a submenu item
constexpr int HINT_GAP = 3;            // between an item and its key hint

// The menu's items; none for a window of another class that stands where a menu was asked for.
std::vector<MenuItem>& ItemsOf(const Window& w)
{
    static std::vector<MenuItem> none;
    std::vector<MenuItem>* items = MenuItemsOf(&w);
    return items != nullptr ? *items : none;
}

bool Selectable(const MenuItem& item) { return (item.style & MIS_SEPARATOR) == 0; }

int StepSelectable(const std::vector<MenuItem>& items, int from, int step)
{
    const int n = static_cast<int>(items.size());
    for (int i = 1; i <= n; i++) {
        const int at = ((from + step * i) % n + n) % n;
        if (Selectable(items[static_cast<size_t>(at)]))
            return at;
    }
    return -1;
}

std::vector<MenuItem>* OpenBarItems()
{
    Window* w = Find(Pm().menu.menu);
    return MenuItemsOf(w);
}

const MenuItem* OpenBarItem()
{
    const MenuMode& m = Pm().menu;
    std::vector<MenuItem>* bar = OpenBarItems();
    if (bar == nullptr || m.bar < 0 || m.bar >= static_cast<int>(bar->size()))
        return nullptr;
    return &(*bar)[static_cast<size_t>(m.bar)];
}

void Drop(bool dropped)
{
    MenuMode& m = Pm().menu;
    const MenuItem* item = OpenBarItem();
    m.dropped = dropped && item != nullptr && !item->submenu.empty();
    m.item = m.dropped ? StepSelectable(item->submenu, -1, 1) : -1;
}

// Chooses a bar item: opens its submenu, or sends its command when it has none.
void ChooseBarItem()
{
    const MenuItem* item = OpenBarItem();
    if (item == nullptr)
        return;
    if (!item->submenu.empty())
        Drop(true);
    else
        ChooseMenuItem(Pm().menu.menu, *item, false);
}

std::string ItemLabel(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(0, tab);
}

std::string ItemHint(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? "" : text.substr(tab + 1);
}

int FindByMnemonic(const std::vector<MenuItem>& items, USHORT ch)
{
    const char32_t wanted = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    for (size_t i = 0; i < items.size(); i++)
        if (wanted != 0 && Selectable(items[i]) && MnemonicOf(items[i].text) == wanted)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

char32_t MnemonicOf(const std::string& text)
{
    const size_t tilde = text.find('~');
    if (tilde == std::string::npos || tilde + 1 >= text.size())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text[tilde + 1]);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

std::vector<MenuItem> MenuFromTemplate(const MENUITEMDEF* items, ULONG count)
{
    std::vector<MenuItem> bar;
    for (ULONG i = 0; items != nullptr && i < count; i++) {
        MenuItem item;
        item.text = items[i].text != nullptr ? items[i].text : "";
        item.id = items[i].id;
        item.style = items[i].style;
        item.attribute = items[i].attribute;
        if (items[i].level == 0 || bar.empty())
            bar.push_back(item);
        else
            bar.back().submenu.push_back(item);
    }
    return bar;
}

std::vector<MenuItem> SystemMenuItems()
{
    MenuItem move;
    move.text = "~Move\tAlt+F7";
    move.id = SC_MOVE;
    move.style = MIS_TEXT | MIS_SYSCOMMAND_ITEM;
    MenuItem close;
    close.text = "~Close\tAlt+F4";
    close.id = SC_CLOSE;
    close.style = MIS_TEXT | MIS_SYSCOMMAND_ITEM;
    MenuItem icon;
    icon.text = SYSTEM_MENU_TEXT;
    icon.style = MIS_SUBMENU;
    icon.submenu.push_back(move);
    icon.submenu.push_back(close);
    return {icon};
}

MenuItem* FindMenuItem(std::vector<MenuItem>& items, USHORT id, bool includeSubmenus)
{
    for (MenuItem& item : items) {
        if (item.id == id && (item.style & MIS_SEPARATOR) == 0)
            return &item;
        if (includeSubmenus)
            if (MenuItem* inner = FindMenuItem(item.submenu, id, true))
                return inner;
    }
    return nullptr;
}

bool ChooseMenuItem(HWND menu, const MenuItem& item, bool byMouse)
{
    Window* w = Find(menu);
    if (w == nullptr || !Selectable(item) || (item.attribute & MIA_DISABLED) != 0)
        return false;
    const USHORT id = item.id;
    const HWND owner = w->owner;
    const ULONG msg = w->id == FID_SYSMENU ? WM_SYSCOMMAND : WM_COMMAND;
    CloseMenuMode();
    WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, byMouse ? TRUE : FALSE));
    return true;
}

bool OpenMenuMode(HWND menu, int bar, bool dropped)
{
    Window* w = Find(menu);
    if (w == nullptr || ItemsOf(*w).empty() || !IsVisibleOnScreen(menu))
        return false;
    MenuMode& m = Pm().menu;
    m = MenuMode{};
    m.menu = menu;
    m.bar = std::clamp(bar, 0, static_cast<int>(ItemsOf(*w).size()) - 1);
    Drop(dropped);
    return true;
}

void CloseMenuMode() { Pm().menu = MenuMode{}; }

bool OpenMenuByMnemonic(HWND frame, USHORT ch)
{
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    Window* w = Find(menu);
    if (w == nullptr)
        return false;
    const int at = FindByMnemonic(ItemsOf(*w), ch);
    if (at < 0 || !OpenMenuMode(menu, at, false))
        return false;
    ChooseBarItem();
    return true;
}

void MenuModeKey(USHORT flags, USHORT ch, USHORT vk)
{
    MenuMode& m = Pm().menu;
    std::vector<MenuItem>* bar = OpenBarItems();
    if (bar == nullptr || bar->empty()) {
        CloseMenuMode();
        return;
    }
    const int n = static_cast<int>(bar->size());
    const MenuItem* open = OpenBarItem();
    if ((flags & KC_VIRTUALKEY) != 0) {
        switch (vk) {
        case VK_ESC:
            if (m.dropped)
                Drop(false);
            else
                CloseMenuMode();
            return;
        case VK_F10:
            CloseMenuMode();
            return;
        case VK_LEFT:
        case VK_RIGHT: {
            const bool dropped = m.dropped;
            m.bar = (m.bar + (vk == VK_RIGHT ? 1 : n - 1)) % n;
            Drop(dropped);
            return;
        }
        case VK_DOWN:
            if (!m.dropped)
                Drop(true);
            else
                m.item = StepSelectable(open->submenu, m.item, 1);
            return;
        case VK_UP:
            if (m.dropped)
                m.item = StepSelectable(open->submenu, m.item, -1);
            return;
        case VK_NEWLINE:
        case VK_ENTER:
            if (m.dropped && m.item >= 0)
                ChooseMenuItem(m.menu, open->submenu[static_cast<size_t>(m.item)], false);
            else if (!m.dropped)
                ChooseBarItem();
            return;
        default:
            break;
        }
    }
    if ((flags & KC_CHAR) != 0 && ch > ' ') {
        if (m.dropped) {
            const int at = FindByMnemonic(open->submenu, ch);
            if (at >= 0)
                ChooseMenuItem(m.menu, open->submenu[static_cast<size_t>(at)], false);
            return;
        }
        const int at = FindByMnemonic(*bar, ch);
        if (at >= 0) {
            m.bar = at;
            ChooseBarItem();
        }
    }
}

std::vector<BarSlot> MenuBarSlots(const Window& menu, const CellRect& rect)
{
    std::vector<BarSlot> slots(ItemsOf(menu).size(), BarSlot{rect.col0, rect.col0});
    if (menu.id == FID_SYSMENU) {
        if (!slots.empty())
            slots[0] = {rect.col0, rect.col1};
        return slots;
    }
    int col = rect.col0 + 1;
    size_t i = 0;
    for (; i < ItemsOf(menu).size() && (ItemsOf(menu)[i].style & MIS_BUTTONSEPARATOR) == 0; i++) {
        const int width = TextCells(ItemsOf(menu)[i].text, true) + BAR_ITEM_PADDING;
        slots[i] = {col, col + width};
        col += width;
    }
    // Menu buttons stand at the right end, behind a separator.
    int right = rect.col1 - 1;
    for (size_t j = ItemsOf(menu).size(); j > i; j--) {
        const int width = TextCells(ItemsOf(menu)[j - 1].text, true) + BAR_ITEM_PADDING;
        slots[j - 1] = {right - width, right};
        right -= width;
    }
    return slots;
}

bool MenuModeMouse(int col, int row, bool down)
{
    MenuMode& m = Pm().menu;
    if (m.menu == 0)
        return false;
    const CellRect popup = MenuPopupRect();
    const bool inPopup = !IsEmpty(popup) && col >= popup.col0 && col < popup.col1 && row > popup.row0 &&
                         row < popup.row1 - 1;
    if (inPopup) {
        const MenuItem* open = OpenBarItem();
        const int at = row - popup.row0 - 1;
        if (open != nullptr && at >= 0 && at < static_cast<int>(open->submenu.size())) {
            if (Selectable(open->submenu[static_cast<size_t>(at)]))
                m.item = at;
            if (!down)
                ChooseMenuItem(m.menu, open->submenu[static_cast<size_t>(at)], true);
        }
        return true;
    }
    if (down)
        CloseMenuMode();
    return false;
}

MRESULT EXPENTRY MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return nullptr;
    switch (msg) {
    case MM_SETITEMATTR: {
        MenuItem* item = FindMenuItem(ItemsOf(*w), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        if (item == nullptr)
            return MRFROMSHORT(FALSE);
        const USHORT mask = SHORT1FROMMP(mp2);
        item->attribute = static_cast<USHORT>((item->attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
        RefreshIfLive();
        return MRFROMSHORT(TRUE);
    }
    case MM_QUERYITEMATTR: {
        MenuItem* item = FindMenuItem(ItemsOf(*w), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        return MRFROMSHORT(item != nullptr ? item->attribute & SHORT1FROMMP(mp2) : 0);
    }
    case WM_BUTTON1DOWN: {
        // The point is in window pixels; find the bar item under it.
        LONG x0 = 0;
        LONG y0 = 0;
        DesktopOrigin(*w, x0, y0);
        const LONG x = x0 + static_cast<SHORT>(SHORT1FROMMP(mp1));
        const int col = x / OS2EMU_CELL_CX;
        const std::vector<BarSlot> slots = MenuBarSlots(*w, CellsOfWindow(*w));
        for (size_t i = 0; i < slots.size(); i++) {
            if (col >= slots[i].col0 && col < slots[i].col1) {
                if (OpenMenuMode(hwnd, static_cast<int>(i), false))
                    ChooseBarItem();
                return MRFROMSHORT(TRUE);
            }
        }
        return MRFROMSHORT(FALSE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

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

CellRect MenuPopupRect()
{
    const MenuMode& m = Pm().menu;
    Window* w = Find(m.menu);
    const MenuItem* open = OpenBarItem();
    if (w == nullptr || open == nullptr || !m.dropped || open->submenu.empty())
        return {};
    int label = 0;
    int hint = 0;
    for (const MenuItem& item : open->submenu) {
        label = std::max(label, TextCells(ItemLabel(item.text), true));
        hint = std::max(hint, TextCells(ItemHint(item.text), false));
    }
    // Border, check mark column, label, a gap and the hint (or a blank), border.
    const int width = 1 + CHECK_COLUMN + label + (hint > 0 ? HINT_GAP + hint : 1) + 1;
    const int height = static_cast<int>(open->submenu.size()) + 2;
    const CellRect bar = CellsOfWindow(*w);
    const std::vector<BarSlot> slots = MenuBarSlots(*w, bar);
    int col = slots[static_cast<size_t>(m.bar)].col0;
    const int screenCols = Find(HWND_DESKTOP)->cx / OS2EMU_CELL_CX;
    col = std::max(0, std::min(col, screenCols - width));
    return {col, bar.row1, col + width, bar.row1 + height};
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
