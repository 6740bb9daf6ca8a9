// The menu's own state: the action bar's (or the system menu's) items with their submenus.
#pragma once

#include "platform/pm/window_system.h"

namespace pm {

struct MenuState : ControlState {
    std::vector<MenuItem> items;
};

// The items of a menu window; null for a window of another class.
inline std::vector<MenuItem>* MenuItemsOf(const Window* w)
{
    MenuState* m = w != nullptr ? StateIf<MenuState>(*w) : nullptr;
    return m != nullptr ? &m->items : nullptr;
}
const ControlClass& MenuControl();

// What the menu's model (menu.cpp) and its painting (menu_paint.cpp) share.
inline constexpr char SYSTEM_MENU_TEXT[] = "[-]";
inline constexpr int CHECK_COLUMN = 2;   // the check mark and a blank before a submenu item
inline constexpr int HINT_GAP = 3;       // between an item and its key hint
// The menu's items; none for a window of another class that stands where a menu was asked for.
std::vector<MenuItem>& ItemsOf(const Window& w);
bool Selectable(const MenuItem& item);   // not a separator
// The action bar item of the menu being worked, or null.
const MenuItem* OpenBarItem();
// An item's text before its tab, and its key hint after it.
std::string ItemLabel(const std::string& text);
std::string ItemHint(const std::string& text);

}  // namespace pm
