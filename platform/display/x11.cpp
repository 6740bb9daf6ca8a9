// The X11 display: a window on the X server that DISPLAY names, showing the pixel screen, its
// title the active frame's, the wait pointer its cursor. Button 1 (with its moves while held) and the keyboard come in as X
// events and become the window system's input; an exposed window is drawn again from the last
// screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage/cp850.h"
#include "platform/display/display.h"
#include "platform/display/script.h"
#include "platform/display/transcript.h"

namespace {

// A pixel takes a 32-bit word though only 24 bits carry colour; Draw also uses this layout for its
// row length, so the two change together.
constexpr int BITS_PER_PIXEL = 32;
constexpr int TRUE_COLOUR_DEPTH = 24;
constexpr int LOOKUP_BUFFER = 16;
constexpr unsigned LAST_CONTROL_CHAR = 0x1F;
constexpr unsigned LATIN1_LAST = 0xFF;
// Key releases are not asked for, so a key counts once, when pressed. Button1MotionMask reports
// moves only while button 1 is held.
constexpr long EVENT_MASK =
    ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | StructureNotifyMask;

// One window and its connection. A null display means closed: Draw, NextInput, Close and Bell test
// it first.
struct X11 {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Atom deleteWindow = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    // A copy of the last screen, so that Expose can be answered without asking the program; its
    // height also turns mouse positions over.
    PixelImage shown;
    // In code page 850 as it was given, so that SetTitle can compare before it converts.
    std::string title;
    Cursor waitCursor = 0;
    bool waitShown = false;
    bool closeRequested = false;
};

X11& State()
{
    static X11 state;
    return state;
}

// Code page 850 has one byte per character, but the UTF-8 result may be longer than its input.
std::string Utf8OfCp850(const std::string& cp850)
{
    std::string out;
    for (unsigned char c : cp850)
        AppendUtf8(out, CellCharFromCp850(c));
    return out;
}

// Sends the whole of the kept picture; before the first PresentPixels its width is 0 and nothing
// is drawn.
void Draw()
{
    X11& x = State();
    if (x.display == nullptr || x.shown.cx == 0)
        return;
    // XCreateImage copies no pixels, it only points at ours. A row is cx * 4 bytes without
    // padding: 640 pixels make 2560 bytes.
    XImage* image = XCreateImage(x.display, DefaultVisual(x.display, DefaultScreen(x.display)), TRUE_COLOUR_DEPTH,
                                 ZPixmap, 0, reinterpret_cast<char*>(x.shown.pixels.data()),
                                 static_cast<unsigned>(x.shown.cx), static_cast<unsigned>(x.shown.cy), BITS_PER_PIXEL,
                                 x.shown.cx * static_cast<int>(sizeof(uint32_t)));
    if (image == nullptr)
        return;
    // The pixels are 32-bit words in this machine's order; Xlib turns them into the server's.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(x.display, x.window, x.gc, image, 0, 0, 0, 0, static_cast<unsigned>(x.shown.cx),
              static_cast<unsigned>(x.shown.cy));
    image->data = nullptr;   // the pixels are ours, not Xlib's to free
    XDestroyImage(image);
    // Without the flush the picture could stay in Xlib's buffer while the program computes.
    XFlush(x.display);
}

// An unchanged title costs no request, which matters because PresentPixels calls this for each
// screen.
void SetTitle(const std::string& cp850)
{
    X11& x = State();
    if (cp850 == x.title)
        return;
    x.title = cp850;
    const std::string utf8 = Utf8OfCp850(cp850);
    // Format 8 means the length is counted in bytes; the terminating zero is not part of the
    // property.
    XChangeProperty(x.display, x.window, x.netWmName, x.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // The older WM_NAME property, for window managers that do not read _NET_WM_NAME.
    XStoreName(x.display, x.window, utf8.c_str());
}

// A server that goes away takes the window with it: the program cannot go on, and says why.
int ConnectionLost(Display*)
{
    std::fprintf(stderr, "os2: the X display closed the connection: exit %d\n", OS2EMU_EXIT_NO_DISPLAY);
    // Xlib does not expect this handler to return. _Exit skips static destructors and atexit
    // handlers, so none of them can touch the dead connection.
    std::_Exit(OS2EMU_EXIT_NO_DISPLAY);
}

// On failure `reason` says why and the display is left null, so a later Close does nothing.
DisplayOpened Open(int& cols, int& rows, std::string& reason)
{
    X11& x = State();
    StartTranscript();
    XSetIOErrorHandler(ConnectionLost);
    // Only for the message: XOpenDisplay(nullptr) reads DISPLAY itself.
    const char* name = std::getenv("DISPLAY");
    x.display = XOpenDisplay(nullptr);
    if (x.display == nullptr) {
        reason = std::string("the X display \"") + (name != nullptr ? name : "") +
                 "\" (DISPLAY) cannot be opened; run with OS2DISPLAY=terminal or headless";
        return DisplayOpened::CannotShow;
    }
    const int screen = DefaultScreen(x.display);
    // Draw builds its images with the default visual at depth 24, and XPutImage demands the
    // window's own depth, so a default of 16 or 30 bits is refused here.
    if (DefaultDepth(x.display, screen) != TRUE_COLOUR_DEPTH ||
        DefaultVisual(x.display, screen)->c_class != TrueColor) {
        reason = "the X display has no 24-bit TrueColor visual to show the window in";
        XCloseDisplay(x.display);
        x.display = nullptr;
        return DisplayOpened::CannotShow;
    }
    PixelScreenSize(cols, rows);
    const unsigned cx = static_cast<unsigned>(cols * OS2EMU_CELL_CX);
    const unsigned cy = static_cast<unsigned>(rows * OS2EMU_CELL_CY);
    // A simple window takes depth and visual from the root window, which is why checking the
    // screen's defaults was enough.
    x.window = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), 0, 0, cx, cy, 0,
                                   BlackPixel(x.display, screen), BlackPixel(x.display, screen));
    // A fixed size: the desktop is as large as the window.
    XSizeHints hints = {};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = static_cast<int>(cx);
    hints.min_height = hints.max_height = static_cast<int>(cy);
    XSetWMNormalHints(x.display, x.window, &hints);
    x.deleteWindow = XInternAtom(x.display, "WM_DELETE_WINDOW", False);
    x.netWmName = XInternAtom(x.display, "_NET_WM_NAME", False);
    x.utf8String = XInternAtom(x.display, "UTF8_STRING", False);
    // With this protocol the close button sends a ClientMessage, which NextInput handles; without
    // it the window manager may simply cut the connection.
    XSetWMProtocols(x.display, x.window, &x.deleteWindow, 1);
    // Chosen before the window is mapped, or the first Expose could be missed.
    XSelectInput(x.display, x.window, EVENT_MASK);
    x.gc = XCreateGC(x.display, x.window, 0, nullptr);
    x.waitCursor = XCreateFontCursor(x.display, XC_watch);
    x.waitShown = false;
    // Emptied so that SetTitle sees a change; the title also needs the atoms made above.
    x.title.clear();
    SetTitle("OS/2");
    XMapWindow(x.display, x.window);
    XFlush(x.display);
    return DisplayOpened::Yes;
}

std::string InputEnded() { return "the X display closed while waiting for input"; }

// The resources go before the connection that owns them. The fresh X11 drops the picture and nulls
// the display, so a second Close returns at once.
void Close()
{
    X11& x = State();
    if (x.display == nullptr)
        return;
    XFreeGC(x.display, x.gc);
    XFreeCursor(x.display, x.waitCursor);
    XDestroyWindow(x.display, x.window);
    XCloseDisplay(x.display);
    x = X11{};
}

// Cell screens are not drawn here; the picture comes through PresentPixels.
void Present(const CellBuffer&) {}

// Expects an open window. The flush at the end of Draw also sends the title and cursor requests
// made here.
void PresentPixels(const PixelImage& screen)
{
    X11& x = State();
    x.shown = screen;
    SetTitle(screen.title);
    // The wait pointer is the window's cursor, the X cursor font's watch.
    if (screen.waitPointer != x.waitShown) {
        if (screen.waitPointer)
            XDefineCursor(x.display, x.window, x.waitCursor);
        else
            XUndefineCursor(x.display, x.window);
        x.waitShown = screen.waitPointer;
    }
    Draw();
}

// The script's name of an X key, or null for a key the window system has no use for.
const char* KeyName(KeySym sym)
{
    struct Named {
        KeySym sym;
        const char* name;
    };
    // Letters and digits are absent on purpose of the lookup: null sends KeyEvent on to the
    // modifier or text route.
    static const Named named[] = {
        {XK_Return, "Enter"},   {XK_KP_Enter, "PadEnter"}, {XK_Escape, "Esc"},        {XK_Tab, "Tab"},
        {XK_BackSpace, "Backspace"}, {XK_Delete, "Delete"}, {XK_Insert, "Insert"},    {XK_Home, "Home"},
        {XK_End, "End"},        {XK_Prior, "PageUp"},      {XK_Next, "PageDown"},     {XK_Left, "Left"},
        {XK_Right, "Right"},    {XK_Up, "Up"},             {XK_Down, "Down"},         {XK_space, "Space"},
        {XK_F1, "F1"},          {XK_F2, "F2"},             {XK_F3, "F3"},             {XK_F4, "F4"},
        {XK_F5, "F5"},          {XK_F6, "F6"},             {XK_F7, "F7"},             {XK_F8, "F8"},
        {XK_F9, "F9"},          {XK_F10, "F10"},           {XK_F11, "F11"},           {XK_F12, "F12"},
    };
    for (const Named& n : named)
        if (n.sym == sym)
            return n.name;
    return nullptr;
}

// Named keys and keys with Alt or Ctrl become a script name for ParseKeyName ("Alt+F10"); other
// keys are taken as the character they type. False means the key gives no input.
bool KeyEvent(XKeyEvent& press, InputEvent& event)
{
    char text[LOOKUP_BUFFER] = {};
    KeySym sym = NoSymbol;
    // The text already has Ctrl applied (Ctrl+C gives byte 3), so the modifier route below uses
    // the key symbol instead.
    const int length = XLookupString(&press, text, sizeof text - 1, &sym, nullptr);
    const bool alt = (press.state & Mod1Mask) != 0;
    const bool ctrl = (press.state & ControlMask) != 0;
    const bool shift = (press.state & ShiftMask) != 0;
    std::string prefix = std::string(alt ? "Alt+" : "") + (ctrl ? "Ctrl+" : "");
    // Shift with Tab commonly arrives as this symbol of its own; as XK_Tab it is found in the
    // table and becomes "Shift+Tab".
    if (sym == XK_ISO_Left_Tab)
        sym = XK_Tab;
    const char* name = KeyName(sym);
    if (name != nullptr || alt || ctrl) {
        std::string key;
        // Shift with Space stays plain "Space". For the printable symbols the value is the ASCII
        // code and Shift is already in it: Alt+Shift+x arrives as XK_X and gives "Alt+X".
        if (name != nullptr)
            key = prefix + (shift && sym != XK_space ? "Shift+" : "") + name;
        else if (sym >= XK_space && sym <= XK_asciitilde)
            key = prefix + static_cast<char>(sym);
        else
            return false;
        event = InputEvent{};
        event.kind = InputKind::Key;
        return ParseKeyName(key, event.flags, event.ch, event.vk);
    }
    // Shift pressed alone, for example, gives no text and ends here.
    if (length != 1)
        return false;
    const unsigned c = static_cast<unsigned char>(text[0]);
    if (c <= LAST_CONTROL_CHAR || c > LATIN1_LAST)
        return false;
    // A Latin-1 byte is its own Unicode number: 0xE9 (e acute) becomes C3 A9 in UTF-8, then 0x82
    // in code page 850.
    std::string utf8;
    AppendUtf8(utf8, static_cast<char32_t>(c));
    std::string cp850;
    if (!Cp850FromUtf8(utf8, cp850) || cp850.size() != 1)
        return false;
    event = InputEvent{};
    event.kind = InputKind::Key;
    event.flags = KC_CHAR;
    event.ch = static_cast<unsigned char>(cp850[0]);
    return true;
}

// Blocks until an event becomes input and redraws exposed parts meanwhile. False comes only when
// no display is open; a lost connection ends the process in ConnectionLost.
bool NextInput(InputEvent& event)
{
    X11& x = State();
    if (x.display == nullptr)
        return false;
    while (true) {
        XEvent e;
        XNextEvent(x.display, &e);
        switch (e.type) {
        case Expose:
            // The count says how many Expose events still follow; Draw repaints everything, so
            // once at the last is enough.
            if (e.xexpose.count == 0)
                Draw();
            break;
        case ButtonPress:
        case ButtonRelease:
            // Other buttons, the wheel's among them, leave the switch and the wait goes on.
            if (e.xbutton.button != Button1)
                break;
            event = InputEvent{};
            event.kind = InputKind::Mouse;
            event.col = e.xbutton.x / OS2EMU_CELL_CX;
            event.row = e.xbutton.y / OS2EMU_CELL_CY;
            event.buttonDown = e.type == ButtonPress;
            event.inPixels = true;
            event.x = e.xbutton.x;
            // X counts y down from the top, this field up from the bottom: at height 480, y 0
            // becomes 479 and 479 becomes 0. The row above still counts from the top.
            event.y = x.shown.cy - 1 - e.xbutton.y;
            return true;
        case MotionNotify: {
            // Of moves queued one after the other only the last counts.
            XEvent next;
            // XPending keeps XPeekEvent from blocking on an empty queue. Merging stops at the
            // first event of another kind, so a release keeps its place after the moves before it.
            while (XPending(x.display) > 0 && XPeekEvent(x.display, &next) == 1 && next.type == MotionNotify)
                XNextEvent(x.display, &e);
            if ((e.xmotion.state & Button1Mask) == 0)
                break;
            event = InputEvent{};
            event.kind = InputKind::Mouse;
            // A held button keeps the pointer grabbed, so positions may lie outside the window,
            // even below 0; they are passed on unclamped.
            event.col = e.xmotion.x / OS2EMU_CELL_CX;
            event.row = e.xmotion.y / OS2EMU_CELL_CY;
            event.buttonDown = true;
            event.motion = true;
            event.inPixels = true;
            event.x = e.xmotion.x;
            event.y = x.shown.cy - 1 - e.xmotion.y;
            return true;
        }
        case KeyPress:
            // A key without a meaning here does not end the wait.
            if (KeyEvent(e.xkey, event))
                return true;
            break;
        case ClientMessage:
            // The window manager's close button: the system menu's Close, Alt+F4.
            if (static_cast<Atom>(e.xclient.data.l[0]) == x.deleteWindow) {
                event = InputEvent{};
                event.kind = InputKind::Key;
                // Nothing is closed here; the program receives the key and decides.
                ParseKeyName("Alt+F4", event.flags, event.ch, event.vk);
                return true;
            }
            break;
        default:
            break;
        }
    }
}

void Bell()
{
    // Volume 0 is the user's base volume. The request may stay buffered until the next flush or
    // until NextInput waits.
    if (State().display != nullptr)
        XBell(State().display, 0);
}

}  // namespace

const DisplayBackend& X11Backend()
{
    // The values go by position, so their order must follow DisplayBackend's.
    static const DisplayBackend backend = {"x11",     true, Open, InputEnded, Close, Present, NextInput, Bell,
                                           PresentPixels, true};
    return backend;
}
