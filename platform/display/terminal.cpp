// The terminal display on ncurses: the desktop is the terminal, one cell for 8 x 16 pixels.
// Keys, the mouse where the terminal reports it, the bell; the screen drawn from the cells in
// the colours of the PM colour indexes. The terminal is restored on every way out: the end of
// the program, exit, and the signals that end it.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <map>
#include <utility>

#include "platform/display/display.h"
#include "platform/display/script.h"
#include "platform/display/terminal_input.h"

// Last: its capability macros (lines, bell, ...) would rename the layer's own names.
#include <ncursesw/term.h>

namespace {

// How long the rest of an escape sequence may take: a pause this long after Esc makes it Esc.
constexpr int ALT_KEY_TIMEOUT_MS = 40;
// How long ncurses waits for the rest of an escape sequence. It runs before the wait above, so a
// lone Esc is reported after about 25 + 40 = 65 ms.
constexpr int ESC_DELAY_MS = 25;
// Reads that fail this many times in a row mean the terminal is gone.
constexpr int MAX_FAILED_READS = 1000;
// xterm's function keys: F1-F12 plain, +12 with Shift, +24 with Ctrl, +48 with Alt.
constexpr int FUNCTION_KEYS = 12;
// Each base is the number just before its block: 17 is Shift+F5 (12 + 5), 29 is Ctrl+F5 and 53 is
// Alt+F5.
constexpr int SHIFT_FUNCTION_BASE = 12;
constexpr int CTRL_FUNCTION_BASE = 24;
constexpr int ALT_FUNCTION_BASE = 48;

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

struct Terminal {
    bool open = false;
    SCREEN* screen = nullptr;
    bool utf8 = false;
    bool handlersInstalled = false;
    std::map<std::pair<int, int>, short> pairs;
    TerminalInput input;
    int cursorShape = 0;   // the shape last asked of the terminal's Ss, 0 none
    bool button1Down = false;
    bool motionTracking = false;   // the terminal was asked to report moves with a button held
};

constexpr char BUTTON_MOTION_ON[] = "\033[?1002h";
constexpr char BUTTON_MOTION_OFF[] = "\033[?1002l";

// DECSCUSR's shapes, which a terminal's Ss takes: steady block and steady bar.
constexpr int CURSOR_BLOCK = 2;
constexpr int CURSOR_BAR = 6;

// The terminal's own description's capability, or null.
const char* Capability(const char* name)
{
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) ? value : nullptr;
}

// InstallHandlers calls this before it registers Restore with atexit. Exit runs in reverse order,
// so Restore still finds the object alive.
Terminal& State()
{
    static Terminal terminal;
    return terminal;
}

void Restore()
{
    Terminal& t = State();
    if (t.open) {
        t.open = false;
        if (t.cursorShape != 0)
            if (const char* reset = Capability("Se"))
                putp(reset);
        t.cursorShape = 0;
        if (t.motionTracking) {
            std::fputs(BUTTON_MOTION_OFF, stdout);
            std::fflush(stdout);
        }
        t.motionTracking = false;
        endwin();
    }
}

void OnEndingSignal(int sig)
{
    Restore();
    // With the default action back, the raise ends the process by the signal itself, and the
    // parent sees the true cause. Without this line the signal would come back to this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallHandlers()
{
    Terminal& t = State();
    if (t.handlersInstalled)
        return;
    t.handlersInstalled = true;
    std::atexit(Restore);
    for (int sig : ENDING_SIGNALS)
        std::signal(sig, OnEndingSignal);
}

// With 16 colours or more the bright PM colours use the numbers 8 to 15; with fewer they fold onto
// the eight basic ones. CLR_RED is 9 or COLOR_RED, while CLR_DARKRED is COLOR_RED in both cases.
short CursesColour(int8_t index)
{
    const bool bright = COLORS >= 16;
    switch (index) {
    case CELL_DEFAULT_COLOUR:
        // The terminal's own colour. init_pair accepts -1 only because Open has called
        // use_default_colors.
        return -1;
    case CLR_WHITE:
    case CLR_BACKGROUND:
        return bright ? 15 : COLOR_WHITE;
    case CLR_BLACK:
    case CLR_NEUTRAL:
        return COLOR_BLACK;
    case CLR_BLUE:
        return bright ? 12 : COLOR_BLUE;
    case CLR_RED:
        return bright ? 9 : COLOR_RED;
    case CLR_PINK:
        return bright ? 13 : COLOR_MAGENTA;
    case CLR_GREEN:
        return bright ? 10 : COLOR_GREEN;
    case CLR_CYAN:
        return bright ? 14 : COLOR_CYAN;
    case CLR_YELLOW:
        return bright ? 11 : COLOR_YELLOW;
    case CLR_DARKGRAY:
        return bright ? 8 : COLOR_BLACK;
    case CLR_DARKBLUE:
        return COLOR_BLUE;
    case CLR_DARKRED:
        return COLOR_RED;
    case CLR_DARKPINK:
        return COLOR_MAGENTA;
    case CLR_DARKGREEN:
        return COLOR_GREEN;
    case CLR_DARKCYAN:
        return COLOR_CYAN;
    case CLR_BROWN:
        return COLOR_YELLOW;
    case CLR_PALEGRAY:
    default:
        return COLOR_WHITE;
    }
}

// Defines a pair the first time a combination is drawn, so only combinations in use take one.
// Without colours, or when the pairs run out, the cell falls back to pair 0, the terminal's
// default.
short PairOf(int8_t fg, int8_t bg)
{
    Terminal& t = State();
    if (!has_colors())
        return 0;
    const auto key = std::make_pair(static_cast<int>(fg), static_cast<int>(bg));
    auto it = t.pairs.find(key);
    if (it != t.pairs.end())
        return it->second;
    // Numbering starts at 1 because pair 0 is reserved. With COLOR_PAIRS at 64, the numbers 1 to
    // 63 can be handed out.
    const int next = static_cast<int>(t.pairs.size()) + 1;
    if (next >= COLOR_PAIRS)
        return 0;
    init_pair(static_cast<short>(next), CursesColour(fg), CursesColour(bg));
    t.pairs[key] = static_cast<short>(next);
    return static_cast<short>(next);
}

// What a cell shows where the terminal cannot show Unicode.
char AsciiOf(char32_t ch)
{
    if (ch < 0x80)
        return static_cast<char>(ch);
    switch (ch) {
    case U'─':
        return '-';
    case U'│':
        return '|';
    case U'┌':
    case U'┐':
    case U'└':
    case U'┘':
    case U'├':
    case U'┤':
        return '+';
    case U'✓':
        return '*';
    case U'▀':
        return '#';
    // Still one character for one cell, so the columns after it keep their place.
    default:
        return '?';
    }
}

// Many descriptions list only some keypad keys, as codes of their own: their bindings are
// dropped, so that every keypad key reaches the decoder as the bytes it sends.
void DropKeypadKeys()
{
    for (const KeypadKey& key : KEYPAD_KEYS)
        define_key(key.sequence, 0);
}

// What the terminal sends is read as UTF-8, or as the 8-bit code page the locale names, whatever
// the locale loaded for the program can decode.
void StartInput(Terminal& t)
{
    const std::string codeset = DeclaredCodeset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                                                nl_langinfo(CODESET));
    HighHalf high{};
    StartTerminalInput(t.input, EightBitCodePage(codeset, high) ? &high : nullptr);
}

// Why the terminal cannot show the window, with what to do instead.
std::string CannotShow(const std::string& why)
{
    const char* term = std::getenv("TERM");
    return std::string("the terminal (TERM=") + (term != nullptr ? term : "") + ") cannot show the window: " + why +
           "; run it in another terminal, or headless: OS2DISPLAY=headless " + SCRIPT_HINT;
}

DisplayOpened Open(int& cols, int& rows, std::string& reason)
{
    Terminal& t = State();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return DisplayOpened::NotHere;
    if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0)
        std::setlocale(LC_CTYPE, "");
    t.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // The terminal's description is looked up first: newterm keeps memory when it fails, and
    // initscr would end the program.
    if (t.screen == nullptr) {
        int error = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
            reason = CannotShow("this system has no description of it");
            return DisplayOpened::CannotShow;
        }
        const char* cursorAddress = tigetstr("cup");
        const bool addressable = cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
        del_curterm(cur_term);
        if (!addressable) {
            reason = CannotShow("it cannot move the cursor");
            return DisplayOpened::CannotShow;
        }
        t.screen = newterm(nullptr, stdout, stdin);
    }
    if (t.screen == nullptr) {
        reason = CannotShow("it cannot be set up");
        return DisplayOpened::CannotShow;
    }
    InstallHandlers();
    set_term(t.screen);
    t.open = true;
    t.pairs.clear();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(ESC_DELAY_MS);
    DropKeypadKeys();
    StartInput(t);
    // Button-event tracking, where the terminal has a mouse: it reports the pointer's moves while
    // a button is held, which a drag of a title bar needs.
    t.motionTracking = mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | REPORT_MOUSE_POSITION, nullptr) != 0;
    mouseinterval(0);
    if (t.motionTracking) {
        std::fputs(BUTTON_MOTION_ON, stdout);
        std::fflush(stdout);
    }
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    cols = COLS;
    rows = LINES;
    return DisplayOpened::Yes;
}

// endwin has to come before the screen is freed, hence Restore first. The null pointer makes the
// next Open look up the terminal afresh.
void Close()
{
    Restore();
    Terminal& t = State();
    if (t.screen != nullptr) {
        delscreen(t.screen);
        t.screen = nullptr;
    }
}

void Present(const CellBuffer& screen)
{
    Terminal& t = State();
    if (!t.open)
        return;
    const int rows = std::min(screen.rows, LINES);
    const int cols = std::min(screen.cols, COLS);
    for (int row = 0; row < rows; row++) {
        for (int col = 0; col < cols; col++) {
            const Cell& cell = screen.cells[static_cast<size_t>(row) * static_cast<size_t>(screen.cols) +
                                            static_cast<size_t>(col)];
            const short pair = PairOf(cell.fg, cell.bg);
            attr_t attribute = 0;
            if ((cell.attribute & CELL_UNDERLINE) != 0)
                attribute |= A_UNDERLINE;
            if ((cell.attribute & CELL_BOLD) != 0)
                attribute |= A_BOLD;
            if (t.utf8) {
                const wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
                cchar_t cc;
                setcchar(&cc, text, attribute, pair, nullptr);
                mvadd_wch(row, col, &cc);
            } else {
                mvaddch(row, col, static_cast<chtype>(static_cast<unsigned char>(AsciiOf(cell.ch))) | attribute |
                                      COLOR_PAIR(pair));
            }
        }
    }
    if (screen.cursorVisible) {
        move(screen.cursorRow, screen.cursorCol);
        const char* shape = Capability("Ss");
        // Without Ss the terminal's very visible cursor stands for the block.
        curs_set(shape == nullptr && screen.cursorBlock ? 2 : 1);
        refresh();
        const int wanted = screen.cursorBlock ? CURSOR_BLOCK : CURSOR_BAR;
        if (shape != nullptr && t.cursorShape != wanted) {
            putp(tiparm(shape, wanted));
            std::fflush(stdout);
            t.cursorShape = wanted;
        }
        return;
    }
    curs_set(0);
    refresh();
}

bool FunctionKey(int code, bool alt, InputEvent& event)
{
    static const std::pair<int, const char*> keys[] = {
        {KEY_LEFT, "Left"},    {KEY_RIGHT, "Right"},    {KEY_UP, "Up"},          {KEY_DOWN, "Down"},
        {KEY_HOME, "Home"},    {KEY_END, "End"},        {KEY_PPAGE, "PageUp"},   {KEY_NPAGE, "PageDown"},
        {KEY_DC, "Delete"},    {KEY_IC, "Insert"},      {KEY_BACKSPACE, "Backspace"},
        {KEY_ENTER, "PadEnter"}, {KEY_BTAB, "Shift+Tab"},
    };
    std::string prefix = alt ? "Alt+" : "";
    for (const auto& [key, name] : keys)
        if (code == key)
            return NamedKeyEvent(prefix + name, event);
    for (int n = 1; n <= ALT_FUNCTION_BASE + FUNCTION_KEYS; n++) {
        if (code != KEY_F(n))
            continue;
        int f = n;
        if (n > ALT_FUNCTION_BASE) {
            prefix = "Alt+";
            f = n - ALT_FUNCTION_BASE;
        } else if (n > CTRL_FUNCTION_BASE) {
            prefix += "Ctrl+";
            f = n - CTRL_FUNCTION_BASE;
        } else if (n > SHIFT_FUNCTION_BASE) {
            prefix += "Shift+";
            f = n - SHIFT_FUNCTION_BASE;
        }
        if (f > FUNCTION_KEYS)
            return false;
        return NamedKeyEvent(prefix + "F" + std::to_string(f), event);
    }
    return false;
}

// A key the description matched is the key its bytes are on the common terminals, so that a
// sequence means one key whichever way it came (vt220's Select is End, the linux console's F13 is
// Shift+F3, xterm's kRIT5 is Ctrl+Right); by its code where its bytes are none of theirs.
bool DescriptionKey(int code, bool alt, InputEvent& event)
{
    char* bound = keybound(code, 0);
    if (bound == nullptr)
        return FunctionKey(code, alt, event);
    const std::string bytes = std::string(alt ? "\033" : "") + bound;
    std::free(bound);
    return DecodeKeySequence(bytes, event) || FunctionKey(code, alt, event);
}

// One key code or byte from the terminal: KEY_CODE_YES with a code of the description's keys, OK
// with a byte, ERR when nothing came (within the pause when `pause` is set). Bytes, not wide
// characters: ncurses decodes those in the locale, and one it cannot decode stops every key after it.
int ReadKey(wint_t& ch, bool pause)
{
    if (pause)
        timeout(ALT_KEY_TIMEOUT_MS);
    const int code = wgetch(stdscr);
    if (pause)
        timeout(-1);
    if (code == ERR)
        return ERR;
    ch = static_cast<wint_t>(code);
    return code >= KEY_MIN ? KEY_CODE_YES : OK;
}

bool NextInput(InputEvent& event)
{
    Terminal& t = State();
    if (!t.open)
        return false;
    int failedReads = 0;
    for (;;) {
        wint_t ch = 0;
        const bool pause = InputWaitsForPause(t.input);
        const int kind = ReadKey(ch, pause);
        if (kind == ERR && pause) {
            if (EndPause(t.input, event))
                return true;
            continue;
        }
        if (kind == ERR) {
            if (!isatty(STDIN_FILENO) || ++failedReads >= MAX_FAILED_READS)
                return false;
            continue;
        }
        failedReads = 0;
        if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
            SetDisplaySize(COLS, LINES);
            event = InputEvent{};
            event.kind = InputKind::Resize;
            return true;
        }
        if (kind == KEY_CODE_YES && ch == KEY_MOUSE) {
            MEVENT mouse;
            if (getmouse(&mouse) != OK)
                continue;
            // A move counts only while button 1 is held.
            const bool press = (mouse.bstate & BUTTON1_PRESSED) != 0;
            const bool release = (mouse.bstate & BUTTON1_RELEASED) != 0;
            const bool motion = !press && !release && (mouse.bstate & REPORT_MOUSE_POSITION) != 0;
            if (press || release)
                t.button1Down = press;
            if (!press && !release && !(motion && t.button1Down))
                continue;
            event = InputEvent{};
            event.kind = InputKind::Mouse;
            event.col = mouse.x;
            event.row = mouse.y;
            event.buttonDown = press || motion;
            event.motion = motion;
            return true;
        }
        // Esc followed at once by another key is that key with Alt.
        if (kind == KEY_CODE_YES ? DescriptionKey(static_cast<int>(ch), TakeEscapeBefore(t.input), event)
                                 : FeedTerminalByte(t.input, static_cast<unsigned char>(ch), event))
            return true;
    }
}

void Bell()
{
    if (State().open)
        beep();
}

std::string InputEnded() { return "terminal input ended while waiting for input"; }

}  // namespace

const DisplayBackend& TerminalBackend()
{
    static const DisplayBackend backend = {"terminal", true, Open, InputEnded, Close, Present, NextInput, Bell, nullptr,
                                           false};
    return backend;
}
