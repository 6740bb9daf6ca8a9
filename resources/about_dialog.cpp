// The About dialog template, in dialog units from the dialog's lower left corner: a border-only
// frame, the pointer as its icon, the title, two notice lines and the OK button.
#include "resources/resources.h"

namespace {

// SS_ICON names its pointer resource as 0xFF and the id, low byte first.
constexpr char ICON_TEXT[] = {'\xFF', static_cast<char>(ID_MAIN & 0xFF), static_cast<char>(ID_MAIN >> 8), '\0'};

constexpr ULONG FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
constexpr ULONG ICON_STYLE = WS_VISIBLE | WS_GROUP | SS_ICON;
constexpr ULONG TEXT_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER;
constexpr ULONG BUTTON_STYLE = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
static_assert(FRAME_STYLE == 0x94000080 && ICON_STYLE == 0x80010003 && TEXT_STYLE == 0x80010101 &&
              BUTTON_STYLE == 0x80020000, "the About dialog's style words");

}  // namespace

const DLGITEMDEF ABOUT_DIALOG[] = {
    {WC_FRAME, FRAME_STYLE, 0, 0, 215, 85, DLG_ABOUT, "", 0},
    {WC_STATIC, ICON_STYLE, 17, 55, 21, 16, ID_UNNAMED, ICON_TEXT, 0},
    {WC_STATIC, TEXT_STYLE, 50, 66, 115, 8, ID_UNNAMED, "Install", 0},
    {WC_STATIC, TEXT_STYLE, 5, 34, 200, 8, ID_NOTICE, "Mirrandel 2.36 for OS/2 Presentation Manager", 0},
    {WC_STATIC, TEXT_STYLE, 20, 22, 170, 8, ID_UNNAMED, "Puts Mirrandel on your disk and desktop", 0},
    {WC_BUTTON, BUTTON_STYLE, 91, 2, 33, 14, DID_OK, "~OK", 0},
};
const ULONG ABOUT_DIALOG_COUNT = sizeof ABOUT_DIALOG / sizeof ABOUT_DIALOG[0];
