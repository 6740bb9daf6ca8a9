// The main frame's keys: Ctrl+I, Alt+I, Enter and keypad Enter install; Ctrl+E, Alt+E and Esc
// exit. Both letter cases are listed, since the character arrives as typed.
#include "resources/resources.h"

const ACCEL MAIN_ACCELERATORS[] = {
    {AF_CHAR | AF_CONTROL, 'i', CMD_INSTALL},
    {AF_CHAR | AF_CONTROL, 'I', CMD_INSTALL},
    {AF_CHAR | AF_ALT, 'i', CMD_INSTALL},
    {AF_CHAR | AF_ALT, 'I', CMD_INSTALL},
    {AF_VIRTUALKEY, VK_ESC, CMD_EXIT},
    {AF_VIRTUALKEY, VK_ENTER, CMD_INSTALL},
    {AF_VIRTUALKEY, VK_NEWLINE, CMD_INSTALL},
    {AF_CHAR | AF_CONTROL, 'e', CMD_EXIT},
    {AF_CHAR | AF_CONTROL, 'E', CMD_EXIT},
    {AF_CHAR | AF_ALT, 'e', CMD_EXIT},
    {AF_CHAR | AF_ALT, 'E', CMD_EXIT},
};
const ULONG MAIN_ACCELERATOR_COUNT = sizeof MAIN_ACCELERATORS / sizeof MAIN_ACCELERATORS[0];
static_assert(sizeof MAIN_ACCELERATORS / sizeof MAIN_ACCELERATORS[0] == 11, "the main frame has 11 keys");
