// The window system's own records and the calls its families make to each other: windows as
// records in a handle table with what every window has, classes (a built-in class's own state and
// paint code live in its own file, behind ControlClass), the message queue, focus, the menu being
// worked, and the two devices the screen is drawn on. Programs never see this header.
//
// PM runs on one thread here: the program's. Every call below assumes it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os2.h"
#include "os2emu_display.h"
#include "platform/display/cell_buffer.h"
#include "platform/display/pixel_image.h"
#include "platform/pm/pointer_file.h"

struct DisplayBackend;

namespace pm {

struct PresentationSpace;
struct GpiFont;

// Built-in classes draw themselves; user classes draw what their WM_PAINT filled.
enum class WindowKind { Desktop, Object, User, Frame, Static, EntryField, Button, Menu, TitleBar };

constexpr ULONG DEFAULT_TEXT_LIMIT = 32;   // an entry field's limit until EM_SETTEXTLIMIT
constexpr HWND FIRST_WINDOW_HANDLE = 0x00010000;
constexpr HAB ANCHOR_BLOCK = 0x00000101;    // the one thread's anchor block
constexpr HMQ QUEUE_HANDLE = 0x00000201;

// Frame metrics in pixels: one cell of the terminal for each border, the title bar, the menu.
constexpr LONG BORDER_CX = 8;
constexpr LONG BORDER_CY = 16;
constexpr LONG TITLEBAR_CY = 16;
constexpr LONG MENU_CY = 16;
constexpr LONG SYSMENU_CX = 24;
// The cell screens' mark of the wait pointer while the program is busy.
inline constexpr char BUSY_MARK[] = "(busy)";

struct Window;

// What a built-in class keeps beyond what every window has (each control's header says what).
struct ControlState {
    virtual ~ControlState() = default;
};

// How a class's windows get their state and paint themselves on each device. Painting only reads
// the window (input and cursor moves change its state); each paint returns the clip its children
// are drawn in.
struct ControlClass {
    std::unique_ptr<ControlState> (*create)();   // null: no state of its own
    CellRect (*paintCells)(CellBuffer& screen, const Window& w, const CellRect& rect, const CellRect& clip);
    RECTL (*paintPixels)(PresentationSpace& ps, const Window& w, const RECTL& rect, const RECTL& clip);
};

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG windowWords = 0;
    WindowKind kind = WindowKind::User;
    const ControlClass* control = nullptr;
};

struct MenuItem {
    std::string text;   // code page 850, '~' before the mnemonic
    USHORT id = 0;
    USHORT style = 0;
    USHORT attribute = 0;
    std::vector<MenuItem> submenu;
};

struct PresParams {
    bool hasForeground = false;
    bool hasBackground = false;
    LONG foreground = 0;
    LONG background = 0;
    std::string fontName;
    int fontPoints = 0;
};

struct PaintFill {
    RECTL rect;   // window coordinates
    LONG colour;
};

struct Window {
    HWND handle = 0;
    WindowKind kind = WindowKind::User;
    std::string className;
    PFNWP proc = nullptr;        // the window procedure; a dialog's is its dialog procedure
    PFNWP classProc = nullptr;   // the class's procedure, where WinDefDlgProc passes messages on
    ULONG style = 0;
    ULONG id = 0;
    std::string text;            // code page 850
    LONG x = 0;                  // pixels in the parent, origin at its lower left corner
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children;  // z-order, bottom first
    bool destroying = false;     // WM_DESTROY on its way
    bool destroyed = false;      // WM_DESTROY sent; the record goes when no call is running
    bool needsPaint = false;     // a WM_PAINT is due (user classes)
    PresParams pres;
    std::vector<PaintFill> fills;
    std::vector<BYTE> windowWords;

    // A built-in class's own state and paint code; null for user classes, the desktop and the
    // object window.
    const ControlClass* control = nullptr;
    std::unique_ptr<ControlState> state;
};

// The window's state as a T, or null when its class keeps another (or none).
template <typename T>
T* StateIf(const Window& w)
{
    return dynamic_cast<T*>(w.state.get());
}

// The action bar or system menu being worked with the keyboard or the mouse.
struct MenuMode {
    HWND menu = 0;       // 0: no menu open
    int bar = 0;         // the action bar item
    int item = -1;       // the submenu item, -1 none
    bool dropped = false;
};

// A frame being moved by the user: by a drag of its title bar, or by the keyboard after the
// system menu's Move (Alt+F7).
struct MoveMode {
    HWND frame = 0;      // 0: no move going on
    bool byKeys = false;
    LONG startX = 0;     // where the frame was, for Esc
    LONG startY = 0;
    LONG grabX = 0;      // the pointer's place in the frame, for a drag
    LONG grabY = 0;
};

struct PmState {
    std::map<HWND, std::unique_ptr<Window>> windows;
    HWND nextHandle = FIRST_WINDOW_HANDLE;
    std::map<std::string, WindowClass> classes;
    HAB hab = 0;
    HMQ hmq = 0;
    std::thread::id queueThread;   // the thread that owns the queue; other threads get none
    std::deque<QMSG> queue;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;     // the window that took the last button-down
    HPOINTER pointer = 0;
    bool pointerMoved = false;   // by the mouse; until then the pointer is in the desktop's middle
    LONG pointerX = 0;           // desktop pixels
    LONG pointerY = 0;
    int callDepth = 0;    // nested window procedure calls
    MenuMode menu;
    MoveMode move;
    std::vector<HWND> taskList;
    int shellPlacements = 0;
    std::map<HPS, HWND> paintSpaces;
    HPS nextPaintSpace = 0x00000301;
};

PmState& Pm();
void ResetPm();

// --- window_tree.cpp ------------------------------------------------------------------------
// The window's record, or null for an unknown or destroyed handle. HWND_DESKTOP and HWND_OBJECT
// have records of their own.
Window* Find(HWND hwnd);
Window* FindEvenDestroying(HWND hwnd);   // also while WM_DESTROY is on its way
HWND CreateWindowRecord(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                        LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData);
// The window's lower left corner in desktop pixels.
void DesktopOrigin(const Window& w, LONG& x, LONG& y);
bool IsVisibleOnScreen(HWND hwnd);   // it and every parent up to the desktop are visible
bool IsEnabledForInput(HWND hwnd);   // it and every parent are enabled
// Drawn greyed only when disabled itself: a frame disabled under a modal box leaves its
// children's look as it is.
bool LooksDisabled(const Window& w);
bool IsInside(HWND hwnd, HWND ancestor);   // hwnd is ancestor or one of its descendants
HWND TopLevelOf(HWND hwnd);          // the child of the desktop that holds hwnd, or 0
HWND FindDescendantById(HWND parent, ULONG id);
// Visits the window and its descendants, parents before children, bottom of the z-order first.
void ForEachDescendant(HWND root, const std::function<void(Window&)>& visit);
void UpdateDesktopSize();
void MarkForPaint(HWND hwnd);        // the window and its descendants
void PurgeDestroyed();
void SetWindowTextRaw(Window& w, const std::string& text);

// --- window_classes.cpp ---------------------------------------------------------------------
const WindowClass* FindClass(const char* name);
void RegisterBuiltInClasses();

// --- message_queue.cpp ----------------------------------------------------------------------
MRESULT CallWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool PostToQueue(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Asks the display for the screen to be drawn now when it shows changes while the program works.
void RefreshIfLive();

// --- focus.cpp ------------------------------------------------------------------------------
void ActivateFrame(HWND frame);
// After a destruction took the focus or the active window: the owner's frame, else the top
// frame, becomes active.
void FocusAfterDestroy(bool focusGone, bool activeGone, HWND owner);
// Moves the focus to the next (or previous) tab stop under `root`; false when there is none.
bool MoveFocusToTabStop(HWND root, bool forward);
std::vector<HWND> TabStops(HWND root);

// --- input.cpp ------------------------------------------------------------------------------
// Draws the screen, waits for one display event and turns it into messages on the queue. Ends
// the process when the display has no more input.
void ProcessInput();
// Draws the screen on the display's devices (cells, and pixels for a display that shows them).
void PresentScreen(const DisplayBackend& display);

// --- frame.cpp ------------------------------------------------------------------------------
MRESULT EXPENTRY FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A frame with its frame controls (not the client); 0 when a resource is missing.
HWND CreateFrame(HWND parent, ULONG style, ULONG frameFlags, const char* title, HMODULE module, ULONG resourceId,
                 LONG x, LONG y, LONG cx, LONG cy, HWND owner, ULONG id);
void LayoutFrame(HWND frame);
// Moves a frame the shell places to where the shell keeps it for its size and the desktop's.
void PlaceByShell(Window& frame);
void FrameBorder(const Window& frame, LONG& cx, LONG& cy);
bool IsFrameActive(HWND frame);

// --- frame_move.cpp -------------------------------------------------------------------------
// The user may move the frame: any but a message box without MB_MOVEABLE.
bool IsMoveable(HWND frame);
// A drag of the frame's title bar from the pointer at (x, y) in desktop pixels.
void StartDragMove(HWND frame, LONG x, LONG y);
// The system menu's Move: the arrow keys move the frame, Enter keeps it there, Esc puts it back.
void StartKeyboardMove(HWND frame);
// The pointer moved with button 1 held, or button 1 went up; false when no drag is going on.
bool DragMoveMouse(LONG x, LONG y, bool down);
// A key while the keyboard moves a frame; false when no such move is going on.
bool KeyboardMoveKey(USHORT flags, USHORT vk);

// --- static_control.cpp, entry_field.cpp, button.cpp, menu.cpp -------------------------------
MRESULT EXPENTRY StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void InitStatic(Window& w);
// Lines of at most `width` cells, broken between words where it can be.
std::vector<std::string> WrapText(const std::string& text, int width);
// A new text in an entry field: cut to the limit, the cursor at its end; `notify` tells the owner.
void EntryFieldTextSet(Window& w, bool notify);
std::vector<MenuItem> MenuFromTemplate(const MENUITEMDEF* items, ULONG count);
std::vector<MenuItem> SystemMenuItems();
MenuItem* FindMenuItem(std::vector<MenuItem>& items, USHORT id, bool includeSubmenus);
// Chooses an item: posts its command to the menu's owner. False for a disabled item.
bool ChooseMenuItem(HWND menu, const MenuItem& item, bool byMouse);
bool OpenMenuMode(HWND menu, int bar, bool dropped);
void CloseMenuMode();
void MenuModeKey(USHORT flags, USHORT ch, USHORT vk);
bool MenuModeMouse(int col, int row, bool down);   // false: the click was not on the open menu
bool OpenMenuByMnemonic(HWND frame, USHORT ch);
// Cell columns of each action bar item, for drawing and for the mouse.
struct BarSlot {
    int col0;
    int col1;
};
std::vector<BarSlot> MenuBarSlots(const Window& menu, const CellRect& rect);
char32_t MnemonicOf(const std::string& text);   // the letter after '~', upper case, or 0

// --- accelerators.cpp -----------------------------------------------------------------------
std::vector<ACCEL> AcceleratorsFromTemplate(const ACCEL* table, ULONG count);
// The command of the first entry of the table that the key matches, or -1.
long MatchAccelerator(const std::vector<ACCEL>& table, USHORT flags, USHORT ch, USHORT vk);

// --- dialog.cpp, message_box.cpp ------------------------------------------------------------
// Dispatches messages until the dialog is dismissed (or WM_QUIT comes, which stays queued).
void RunModalLoop(HWND dialog);
void DisableOwnerFrame(HWND owner, HWND& disabled);
MRESULT DialogKeys(HWND dialog, MPARAM mp1, MPARAM mp2);
std::string MessageBoxStyleName(ULONG style);

// --- resources.cpp --------------------------------------------------------------------------
const RESOURCEDEF* FindResource(HMODULE module, ULONG type, ULONG id);

// --- pointer.cpp ----------------------------------------------------------------------------
HPOINTER LoadPointerResource(ULONG id);
void ForgetLoadedPointers();
bool IsWaitPointer(HPOINTER pointer);
// Draws the pointer's picture, reduced to the cells from (col, row); false when it cannot.
bool DrawPointer(CellBuffer& screen, const CellRect& clip, HPOINTER pointer, int col, int row, int8_t background);
// The pointer's picture: a loaded resource's, or the wait pointer's; null for none.
const PointerImage* PointerPicture(HPOINTER pointer);

// --- presentation_params.cpp ----------------------------------------------------------------
int8_t ForegroundOf(const Window& w, LONG standard);
int8_t BackgroundOf(const Window& w, LONG standard);
bool IsLargeFont(const Window& w);

// --- render.cpp -----------------------------------------------------------------------------
void RenderScreen(CellBuffer& screen);
CellRect CellsOfDesktopRect(LONG x0, LONG y0, LONG x1, LONG y1);
CellRect CellsOfWindow(const Window& w);
// The row that holds the window's middle pixel row, inside its cells: where one line of text
// centred in it goes, so that neighbours of slightly different heights line up.
int CentreRowOf(const Window& w, const CellRect& rect);
// Pixel point at the centre of a cell, in desktop coordinates.
void PixelOfCell(int col, int row, LONG& x, LONG& y);
HWND WindowAtCell(int col, int row);
// Draws text from `col`, one cell per character, '~' marking a mnemonic when `mnemonics`.
int DrawText(CellBuffer& screen, const CellRect& clip, int col, int row, const std::string& cp850, int8_t fg,
             int8_t bg, uint8_t attribute, bool mnemonics);
int TextCells(const std::string& cp850, bool mnemonics);
void DrawBox(CellBuffer& screen, const CellRect& clip, const CellRect& box, int8_t fg, int8_t bg);
void DrawMenuPopup(CellBuffer& screen);
CellRect MenuPopupRect();

// --- paint.cpp ------------------------------------------------------------------------------
// User classes: what their WM_PAINT filled, on each device.
const ControlClass& UserWindowControl();

// --- render_pixels.cpp and each control's file: the pixel device ------------------------------
// The wait pointer is drawn at the pointer, unless the display shows its own (`withPointer`).
void RenderPixels(PixelImage& image, bool withPointer = true);
// Where the pointer is, in desktop pixels.
void PointerPlace(LONG& x, LONG& y);
RECTL DesktopRectOf(const Window& w);
// The deepest visible window under a desktop pixel.
HWND WindowAtPixel(LONG x, LONG y);
RECTL PixelsOfCells(const CellRect& cells);
GpiFont FontOf(const Window& w);
void PaintMenuPopup(PresentationSpace& ps);

}  // namespace pm
