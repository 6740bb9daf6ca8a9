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

}  // namespace pm
