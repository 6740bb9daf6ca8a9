// Menus: the action bar and the system menu built from their items, MM_SETITEMATTR and
// MM_QUERYITEMATTR, the menu being worked (F10, Alt with a mnemonic, the cursor keys, Enter and
// Esc, the mouse) and where the bar's items and the open submenu lie. menu_paint.cpp draws them.
#include <algorithm>

#include "platform/pm/menu.h"

namespace pm {

// The menu's items; none for a window of another class that stands where a menu was asked for.
std::vector<MenuItem>& ItemsOf(const Window& w)
{
    // One empty list shared by all such windows; nothing may be added to it, or it would show up
    // in each of them.
    static std::vector<MenuItem> none;
    std::vector<MenuItem>* items = MenuItemsOf(&w);
    return items != nullptr ? *items : none;
}

// A disabled item counts as selectable: it can be highlighted, and ChooseMenuItem is what refuses
// it.
bool Selectable(const MenuItem& item) { return (item.style & MIS_SEPARATOR) == 0; }

const MenuItem* OpenBarItem()
{
    const MenuMode& m = Pm().menu;
    std::vector<MenuItem>* items = MenuItemsOf(Find(m.menu));
    if (items == nullptr || m.bar < 0 || m.bar >= static_cast<int>(items->size()))
        return nullptr;
    return &(*items)[static_cast<size_t>(m.bar)];
}

// A tab parts the label from the key hint: "~Close\tAlt+F4" has the label "~Close" and the hint
// "Alt+F4".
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

namespace {

constexpr USHORT MIS_SYSCOMMAND_ITEM = 0x0040;
constexpr int BAR_ITEM_PADDING = 2;    // a blank either side of an action bar item

// Looks for the next item that is no separator, going round at the ends. From -1 with step 1 it
// starts at item 0. The last try is the starting item itself, and -1 comes back for a list that is
// empty or all separators.
int StepSelectable(const std::vector<MenuItem>& items, int from, int step)
{
    const int n = static_cast<int>(items.size());
    for (int i = 1; i <= n; i++) {
        // In C++ the remainder of a negative number is negative, hence the second round: from 0
        // with step -1 among 4 items gives -1, then 3.
        const int at = ((from + step * i) % n + n) % n;
        if (Selectable(items[static_cast<size_t>(at)]))
            return at;
    }
    return -1;
}

// Sets dropped and item together: a submenu opens on its first selectable item, and a bar item
// without a submenu stays undropped whatever is asked. The bar index must be set before the call.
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

int FindByMnemonic(const std::vector<MenuItem>& items, USHORT ch)
{
    // Just a to z are folded to capitals, here and in MnemonicOf alike; other code page 850
    // letters must match exactly.
    const char32_t wanted = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    for (size_t i = 0; i < items.size(); i++)
        if (wanted != 0 && Selectable(items[i]) && MnemonicOf(items[i].text) == wanted)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// The byte after the first '~', as a capital: "E~xit" gives 'X'. It is a code page 850 value, as
// the key's character is.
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
        // Levels 0, 1, 1, 0 make two bar items, the first with two submenu items. Deeper levels
        // join the same submenu, and a first item of any level becomes a bar item, so back() has
        // something to return.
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

// An item is tested before its own submenu, and separators are passed over even if their id fits.
// The pointer leads into the list and holds until items are added or removed.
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
    // A refused choice leaves the menu as it is, so a disabled item can be clicked without closing
    // the submenu.
    if (w == nullptr || !Selectable(item) || (item.attribute & MIA_DISABLED) != 0)
        return false;
    const USHORT id = item.id;
    const HWND owner = w->owner;
    // The menu window's id decides the message, not the item's style.
    const ULONG msg = w->id == FID_SYSMENU ? WM_SYSCOMMAND : WM_COMMAND;
    // The menu is closed before the owner can act on the command, so a dialog opened by it starts
    // without a worked menu.
    CloseMenuMode();
    WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, byMouse ? TRUE : FALSE));
    return true;
}

bool OpenMenuMode(HWND menu, int bar, bool dropped)
{
    Window* w = Find(menu);
    // On failure a menu already being worked stays open. An empty menu must be turned away here,
    // because the clamp below needs at least one item.
    if (w == nullptr || ItemsOf(*w).empty() || !IsVisibleOnScreen(menu))
        return false;
    MenuMode& m = Pm().menu;
    m = MenuMode{};
    m.menu = menu;
    m.bar = std::clamp(bar, 0, static_cast<int>(ItemsOf(*w).size()) - 1);
    // Drop reads the menu and bar index just set, so it comes last.
    Drop(dropped);
    return true;
}

// A zero menu handle is how Key and MenuModeMouse tell that no menu is being worked.
void CloseMenuMode() { Pm().menu = MenuMode{}; }

bool OpenMenuByMnemonic(HWND frame, USHORT ch)
{
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    Window* w = Find(menu);
    if (w == nullptr)
        return false;
    const int at = FindByMnemonic(ItemsOf(*w), ch);
    // The menu is opened undropped so that ChooseBarItem can decide: drop the submenu, or send the
    // command of an item that has none.
    if (at < 0 || !OpenMenuMode(menu, at, false))
        return false;
    ChooseBarItem();
    return true;
}

void MenuModeKey(USHORT flags, USHORT ch, USHORT vk)
{
    MenuMode& m = Pm().menu;
    std::vector<MenuItem>* bar = MenuItemsOf(Find(m.menu));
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
        // The system menu's one item fills the whole button.
        if (!slots.empty())
            slots[0] = {rect.col0, rect.col1};
        return slots;
    }
    // One column stays free at the left. An item 4 cells wide then takes 4 + 2 = 6 columns, from 1
    // to 7 in a bar that starts at 0, and the next item begins at 7.
    int col = rect.col0 + 1;
    size_t i = 0;
    for (; i < ItemsOf(menu).size() && (ItemsOf(menu)[i].style & MIS_BUTTONSEPARATOR) == 0; i++) {
        const int width = TextCells(ItemsOf(menu)[i].text, true) + BAR_ITEM_PADDING;
        slots[i] = {col, col + width};
        col += width;
    }
    // Menu buttons stand at the right end, behind a separator.
    int right = rect.col1 - 1;
    // From the first item with MIS_BUTTONSEPARATOR on, items are set from the right edge inward,
    // last one first, which keeps their order. In a bar ending at column 80, a last item 4 cells
    // wide takes 73 to 79.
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
    // The top and bottom border rows are left out, so the first item is at row0 + 1.
    const bool inPopup = !IsEmpty(popup) && col >= popup.col0 && col < popup.col1 && row > popup.row0 &&
                         row < popup.row1 - 1;
    if (inPopup) {
        const MenuItem* open = OpenBarItem();
        const int at = row - popup.row0 - 1;
        if (open != nullptr && at >= 0 && at < static_cast<int>(open->submenu.size())) {
            if (Selectable(open->submenu[static_cast<size_t>(at)]))
                m.item = at;
            // The press highlights and the release chooses, so the pointer can slide to another
            // item before the button comes up.
            if (!down)
                ChooseMenuItem(m.menu, open->submenu[static_cast<size_t>(at)], true);
        }
        // Clicks on a separator are used up too; they must not reach the window beneath.
        return true;
    }
    // A press outside closes the menu and is passed on, so another bar item can open with the same
    // press. A release outside leaves it open; otherwise the release of the click that dropped the
    // submenu would close it again.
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
        // The first parameter holds the item's id and whether submenus are searched; the second
        // holds the mask and the new values.
        MenuItem* item = FindMenuItem(ItemsOf(*w), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        if (item == nullptr)
            return MRFROMSHORT(FALSE);
        const USHORT mask = SHORT1FROMMP(mp2);
        // Bits outside the mask keep their state: attribute 5 with mask 4 and value 0 becomes 1.
        item->attribute = static_cast<USHORT>((item->attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
        RefreshIfLive();
        return MRFROMSHORT(TRUE);
    }
    case MM_QUERYITEMATTR: {
        MenuItem* item = FindMenuItem(ItemsOf(*w), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        // An unknown item gives 0, the same answer as an item with none of the asked bits set.
        return MRFROMSHORT(item != nullptr ? item->attribute & SHORT1FROMMP(mp2) : 0);
    }
    case WM_BUTTON1DOWN: {
        // The point is in window pixels; find the bar item under it.
        LONG x0 = 0;
        LONG y0 = 0;
        DesktopOrigin(*w, x0, y0);
        // The point is signed: the cast keeps one left of the window negative.
        const LONG x = x0 + static_cast<SHORT>(SHORT1FROMMP(mp1));
        const int col = x / OS2EMU_CELL_CX;
        // The slots are in columns of the screen, hence the move to desktop pixels above.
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

CellRect MenuPopupRect()
{
    const MenuMode& m = Pm().menu;
    Window* w = Find(m.menu);
    const MenuItem* open = OpenBarItem();
    // An empty rectangle is the sign for no open submenu, which the drawing and mouse routines
    // test for.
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
    // A submenu that would run past the right edge moves left: on 80 columns, one 18 wide at
    // column 70 starts at 62. One wider than the screen starts at 0.
    col = std::max(0, std::min(col, screenCols - width));
    return {col, bar.row1, col + width, bar.row1 + height};
}

}  // namespace pm
