// WinMessageBox: a box with the caption, the text, an icon mark and the buttons of its style,
// centred on the desktop, with its own message loop. A box owned by the desktop disables no
// window; one owned by a window disables that window's frame while it is up.
#include <algorithm>

#include "platform/display/transcript.h"
#include "platform/faults/faults.h"
#include "platform/pm/button.h"
#include "platform/pm/frame.h"
#include "platform/pm/message_box_icon.h"

namespace pm {

namespace {

constexpr ULONG BUTTON_STYLE_MASK = 0x000F;
constexpr ULONG ICON_STYLE_MASK = 0x00F0;
constexpr ULONG DEFAULT_BUTTON_MASK = 0x0F00;
constexpr int BUTTON_CELLS = 10;
constexpr int BUTTON_GAP = 2;
constexpr int ICON_CELLS = 4;
constexpr int MAX_TEXT_CELLS = 60;
constexpr int MIN_INNER_CELLS = 20;
constexpr int MIN_TEXT_CELLS = 10;
constexpr int SCREEN_MARGIN_CELLS = 8;   // kept free beside a box with the longest lines
constexpr int CAPTION_MARGIN_CELLS = 4;
constexpr int SIDE_CELLS = 2;            // border and one blank on either side
constexpr int TEXT_ROW = 3;              // below the border, the title bar and a blank row
// Border, title bar, blank, (text), blank, buttons, blank, border: the blank rows take the
// overhang of the buttons' pixel height.
constexpr int ROWS_BESIDE_TEXT = 7;
constexpr USHORT UNNAMED_ID = 0xFFFF;

struct BoxButton {
    ULONG id;
    const char* text;
};

struct ButtonSet {
    ULONG style;
    const char* name;
    std::vector<BoxButton> buttons;
};

// The order inside a set matters twice: buttons are placed from left to right in it, and the
// default button is an index into it. A set must not be empty, since WinMessageBox computes size()
// - 1, and the first set is also the fallback of SetOf.
const std::vector<ButtonSet>& ButtonSets()
{
    static const std::vector<ButtonSet> sets = {
        {MB_OK, "MB_OK", {{MBID_OK, "~OK"}}},
        {MB_OKCANCEL, "MB_OKCANCEL", {{MBID_OK, "~OK"}, {MBID_CANCEL, "~Cancel"}}},
        {MB_RETRYCANCEL, "MB_RETRYCANCEL", {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "~Cancel"}}},
        {MB_ABORTRETRYIGNORE,
         "MB_ABORTRETRYIGNORE",
         {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}}},
        {MB_YESNO, "MB_YESNO", {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}}},
        {MB_YESNOCANCEL, "MB_YESNOCANCEL", {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "~Cancel"}}},
        {MB_CANCEL, "MB_CANCEL", {{MBID_CANCEL, "~Cancel"}}},
        {MB_ENTER, "MB_ENTER", {{MBID_ENTER, "~Enter"}}},
    };
    return sets;
}

// A button digit that no set lists gives the first set, MB_OK, so callers get a usable reference
// for any style.
const ButtonSet& SetOf(ULONG style)
{
    for (const ButtonSet& set : ButtonSets())
        if (set.style == (style & BUTTON_STYLE_MASK))
            return set;
    return ButtonSets().front();
}

// The names are indexed by result value, and the empty entries are values without a name, so 8
// comes out as "8". MBID_ERROR lies beyond the table and is tested separately.
std::string ResultName(ULONG result)
{
    static const char* const names[] = {"", "MBID_OK", "MBID_CANCEL", "MBID_ABORT", "MBID_RETRY",
                                        "MBID_IGNORE", "MBID_YES", "MBID_NO", "", "MBID_ENTER"};
    if (result < sizeof names / sizeof names[0] && names[result][0] != '\0')
        return names[result];
    return result == MBID_ERROR ? "MBID_ERROR" : std::to_string(result);
}

bool HasButton(HWND box, ULONG id) { return WinWindowFromID(box, id) != 0; }

// Takes every WM_COMMAND itself and leaves all other messages to WinDefDlgProc. Dismissing the box
// is what lets the modal loop in WinMessageBox finish with the button's id as result.
MRESULT EXPENTRY MessageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = Find(hwnd);
    if (w == nullptr)
        return nullptr;
    if (msg == WM_COMMAND) {
        const ULONG id = SHORT1FROMMP(mp1);
        // A command closes the box directly only if a child with that id exists, so the result is
        // a button the box really shows.
        if (HasButton(hwnd, id)) {
            WinDismissDlg(hwnd, id);
        } else if (id == DID_CANCEL) {
            // Esc or Close without a Cancel button: a box with one button closes with it.
            const ButtonSet& set = SetOf(FrameOf(w)->boxStyle);
            // With MB_OK, Esc therefore returns MBID_OK as if the button had been pressed. With
            // MB_YESNO there are two buttons and no Cancel, so Esc does nothing and the user has
            // to choose.
            if (set.buttons.size() == 1)
                WinDismissDlg(hwnd, set.buttons.front().id);
        }
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::string MessageBoxStyleName(ULONG style)
{
    std::string name = SetOf(style).name;
    if (const MessageBoxIcon* icon = MessageBoxIconOf(style & ICON_STYLE_MASK))
        name += std::string("|") + icon->name;
    if ((style & DEFAULT_BUTTON_MASK) == MB_DEFBUTTON2)
        name += "|MB_DEFBUTTON2";
    if ((style & DEFAULT_BUTTON_MASK) == MB_DEFBUTTON3)
        name += "|MB_DEFBUTTON3";
    if ((style & MB_MOVEABLE) != 0)
        name += "|MB_MOVEABLE";
    const ULONG known = BUTTON_STYLE_MASK | ICON_STYLE_MASK | DEFAULT_BUTTON_MASK | MB_MOVEABLE;
    if ((style & ~known) != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "|0x%X", static_cast<unsigned>(style & ~known));
        name += hex;
    }
    return name;
}

}  // namespace pm

using namespace pm;

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style)
{
    if (Os2FaultActive("WinMessageBox") || Pm().hmq == 0)
        return MBID_ERROR;
    const std::string body = text != nullptr ? text : "";
    const std::string title = caption != nullptr ? caption : "";
    TranscriptLine("message box: caption " + TranscriptQuote(title.c_str()) + " text " +
                   TranscriptQuote(body.c_str()) + " style " + MessageBoxStyleName(style));

    // Lay the box out in cells, then place its windows in pixels.
    UpdateDesktopSize();
    const Window& desktop = *Find(HWND_DESKTOP);
    const int screenCols = desktop.cx / OS2EMU_CELL_CX;
    const int screenRows = desktop.cy / OS2EMU_CELL_CY;
    const MessageBoxIcon* icon = MessageBoxIconOf(style & ICON_STYLE_MASK);
    const int iconCells = icon != nullptr ? ICON_CELLS : 0;
    const int textMax = std::max(MIN_TEXT_CELLS, std::min(MAX_TEXT_CELLS, screenCols - SCREEN_MARGIN_CELLS - iconCells));
    const std::vector<std::string> lines = WrapText(body, textMax);
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, static_cast<int>(line.size()));
    const ButtonSet& set = SetOf(style);
    const int count = static_cast<int>(set.buttons.size());
    const int buttonsWidth = count * BUTTON_CELLS + (count - 1) * BUTTON_GAP;
    const int inner = std::max(
        {widest + iconCells, buttonsWidth, static_cast<int>(title.size()) + CAPTION_MARGIN_CELLS, MIN_INNER_CELLS});
    const int boxCols = inner + 2 * SIDE_CELLS;
    const int textRows = static_cast<int>(lines.size());
    const int boxRows = textRows + ROWS_BESIDE_TEXT;
    const int col0 = std::max(0, (screenCols - boxCols) / 2);
    const int row0 = std::max(0, (screenRows - boxRows) / 2);
    const LONG cx = boxCols * OS2EMU_CELL_CX;
    const LONG cy = boxRows * OS2EMU_CELL_CY;
    const LONG x = col0 * OS2EMU_CELL_CX;
    const LONG y = desktop.cy - (row0 + boxRows) * OS2EMU_CELL_CY;

    const ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER | ((style & MB_MOVEABLE) != 0 ? FCF_SYSMENU : 0);
    const HWND box = CreateFrame(parent != 0 ? parent : HWND_DESKTOP, WS_SAVEBITS, flags, title.c_str(), 0, 0, x, y,
                                 cx, cy, owner, windowId);
    Window* w = Find(box);
    if (w == nullptr)
        return MBID_ERROR;
    FrameOf(w)->isDialog = true;
    FrameOf(w)->isMessageBox = true;
    FrameOf(w)->boxStyle = style;
    w->proc = MessageBoxProc;
    // A child's place from its cells inside the box (column, row from the top, width, height).
    auto child = [&](PCSZ cls, const char* childText, ULONG childStyle, int col, int row, int cols, int rows,
                     ULONG id) {
        return CreateWindowRecord(box, cls, childText, childStyle, col * OS2EMU_CELL_CX,
                                  cy - (row + rows) * OS2EMU_CELL_CY, cols * OS2EMU_CELL_CX, rows * OS2EMU_CELL_CY,
                                  box, HWND_TOP, id, nullptr);
    };
    if (icon != nullptr)
        child(WC_MESSAGE_BOX_ICON, icon->mark, WS_VISIBLE, SIDE_CELLS, TEXT_ROW, ICON_CELLS - 1, 1, UNNAMED_ID);
    child(WC_STATIC, body.c_str(), WS_VISIBLE | SS_TEXT | DT_WORDBREAK, SIDE_CELLS + iconCells, TEXT_ROW,
          inner - iconCells, std::max(textRows, 1), UNNAMED_ID);
    const size_t defaultIndex = std::min<size_t>((style & DEFAULT_BUTTON_MASK) / MB_DEFBUTTON2, set.buttons.size() - 1);
    HWND defaultButton = 0;
    int col = (boxCols - buttonsWidth) / 2;
    for (size_t i = 0; i < set.buttons.size(); i++) {
        const ULONG buttonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == defaultIndex ? BS_DEFAULT : 0);
        const HWND button = child(WC_BUTTON, set.buttons[i].text, buttonStyle, col, TEXT_ROW + textRows + 1, BUTTON_CELLS, 1,
                                  set.buttons[i].id);
        // PM's height, centred on its row: over the blank rows beside it, by less than half a cell.
        if (Window* b = Find(button)) {
            b->y -= (PUSHBUTTON_CY - OS2EMU_CELL_CY) / 2;
            b->cy = PUSHBUTTON_CY;
        }
        if (i == defaultIndex)
            defaultButton = button;
        col += BUTTON_CELLS + BUTTON_GAP;
    }
    if ((w = Find(box)) == nullptr)
        return MBID_ERROR;
    w->style |= WS_VISIBLE;
    MarkForPaint(box);
    HWND disabled = 0;
    DisableOwnerFrame(owner, disabled);
    WinSetFocus(HWND_DESKTOP, defaultButton != 0 ? defaultButton : box);
    ActivateFrame(box);

    RunModalLoop(box);
    const FrameState* f = FrameOf(Find(box));
    const ULONG result = f != nullptr && f->dismissed ? f->result : MBID_ERROR;
    if (disabled != 0)
        WinEnableWindow(disabled, TRUE);
    WinDestroyWindow(box);
    TranscriptLine("message box closed: " + ResultName(result));
    return result;
}
