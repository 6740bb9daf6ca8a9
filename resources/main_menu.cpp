// The action bar of the main frame: "~Option" with Install and Exit, and "~Help" as a menu
// button at the right end, behind a separator.
#include "resources/resources.h"

const MENUITEMDEF MAIN_MENU[] = {
    {0, "~Option", 0, MIS_TEXT | MIS_SUBMENU, 0},
    {1, "~Install", CMD_INSTALL, MIS_TEXT, 0},
    {1, "", ID_UNNAMED, MIS_SEPARATOR, MIA_DISABLED},
    {1, "E~xit", CMD_EXIT, MIS_TEXT, 0},
    {0, "~Help", 0, MIS_SUBMENU | MIS_BUTTONSEPARATOR, 0},
    {1, "~About Install...", CMD_ABOUT, MIS_TEXT, 0},
};
const ULONG MAIN_MENU_COUNT = sizeof MAIN_MENU / sizeof MAIN_MENU[0];
