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
#include <iterator>
#include <map>
#include <utility>

#include "platform/codepage/cp850.h"
#include "platform/display/display.h"
#include "platform/display/script.h"

// Last: its capability macros (lines, bell, ...) would rename the layer's own names.
#include <ncursesw/term.h>

namespace {

constexpr int ESC = 27;
constexpr int DEL = 127;
constexpr int CTRL_BACKSPACE = 8;
constexpr int LAST_CONTROL_LETTER = 26;
constexpr int ALT_KEY_TIMEOUT_MS = 40;
constexpr int ESC_DELAY_MS = 25;
// Reads that fail this many times in a row mean the terminal is gone.
constexpr int MAX_FAILED_READS = 1000;
// xterm's function keys: F1-F12 plain, +12 with Shift, +24 with Ctrl, +48 with Alt.
constexpr int FUNCTION_KEYS = 12;
constexpr int SHIFT_FUNCTION_BASE = 12;
constexpr int CTRL_FUNCTION_BASE = 24;
constexpr int ALT_FUNCTION_BASE = 48;

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// The keypad in application mode (which keypad() asks the terminal for) sends Esc O and a
// letter for each key. Many terminal descriptions list only a few of them: an unlisted one would
// read as Alt+O and a letter, a listed one comes as a code of the description's own. So each is
// bound to a key code of ours, numbered from FIRST_KEYPAD_CODE in the order of this table, in
// place of whatever the description says.
struct KeypadKey {
    const char* sequence;
    const char* name;   // the key as the script names it
};
const KeypadKey KEYPAD_KEYS[] = {
    {"\033OM", "PadEnter"}, {"\033Oj", "*"}, {"\033Ok", "+"}, {"\033Ol", ","}, {"\033Om", "-"},
    {"\033On", "."},        {"\033Oo", "/"}, {"\033OX", "="}, {"\033Op", "0"}, {"\033Oq", "1"},
    {"\033Or", "2"},        {"\033Os", "3"}, {"\033Ot", "4"}, {"\033Ou", "5"}, {"\033Ov", "6"},
    {"\033Ow", "7"},        {"\033Ox", "8"}, {"\033Oy", "9"},
};
constexpr int FIRST_KEYPAD_CODE = KEY_MAX + 1;

struct Terminal {
    bool open = false;
    SCREEN* screen = nullptr;
    bool utf8 = false;
    bool handlersInstalled = false;
    std::map<std::pair<int, int>, short> pairs;
    int cursorShape = 0;   // the shape last asked of the terminal's Ss, 0 none
    bool button1Down = false;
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
        std::fputs(BUTTON_MOTION_OFF, stdout);
        std::fflush(stdout);
        endwin();
    }
}

void OnEndingSignal(int sig)
{
    Restore();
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

short CursesColour(int8_t index)
{
    const bool bright = COLORS >= 16;
    switch (index) {
    case CELL_DEFAULT_COLOUR:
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

short PairOf(int8_t fg, int8_t bg)
{
    Terminal& t = State();
    if (!has_colors())
        return 0;
    const auto key = std::make_pair(static_cast<int>(fg), static_cast<int>(bg));
    auto it = t.pairs.find(key);
    if (it != t.pairs.end())
        return it->second;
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
    default:
        return '?';
    }
}

void DefineKeypadKeys()
{
    int code = FIRST_KEYPAD_CODE;
    for (const KeypadKey& key : KEYPAD_KEYS) {
        define_key(key.sequence, 0);   // drops the description's binding
        define_key(key.sequence, code++);
    }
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
    DefineKeypadKeys();
    mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    // Button-event tracking: the terminal reports the pointer's moves while a button is held,
    // which a drag of a title bar needs.
    std::fputs(BUTTON_MOTION_ON, stdout);
    std::fflush(stdout);
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    cols = COLS;
    rows = LINES;
    return DisplayOpened::Yes;
}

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

bool NamedKey(const char* name, InputEvent& event)
{
    event.kind = InputKind::Key;
    return ParseKeyName(name, event.flags, event.ch, event.vk);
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
            return NamedKey((prefix + name).c_str(), event);
    const int keypadIndex = code - FIRST_KEYPAD_CODE;
    if (keypadIndex >= 0 && keypadIndex < static_cast<int>(std::size(KEYPAD_KEYS)))
        return NamedKey((prefix + KEYPAD_KEYS[keypadIndex].name).c_str(), event);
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
        return NamedKey((prefix + "F" + std::to_string(f)).c_str(), event);
    }
    return false;
}

bool CharacterKey(wint_t ch, bool alt, InputEvent& event)
{
    const std::string prefix = alt ? "Alt+" : "";
    if (ch == '\r' || ch == '\n')
        return NamedKey((prefix + "Enter").c_str(), event);
    if (ch == '\t')
        return NamedKey((prefix + "Tab").c_str(), event);
    if (ch == DEL || ch == CTRL_BACKSPACE)
        return NamedKey((prefix + "Backspace").c_str(), event);
    if (ch == ' ')
        return NamedKey((prefix + "Space").c_str(), event);
    if (ch >= 1 && ch <= LAST_CONTROL_LETTER)
        return NamedKey((prefix + "Ctrl+" + static_cast<char>('a' + ch - 1)).c_str(), event);
    if (ch < ' ')
        return false;
    std::string utf8;
    AppendUtf8(utf8, static_cast<char32_t>(ch));
    std::string cp850;
    if (!Cp850FromUtf8(utf8, cp850) || cp850.size() != 1)
        return false;
    event = InputEvent{};
    event.kind = InputKind::Key;
    event.flags = KC_CHAR | (alt ? KC_ALT : 0);
    event.ch = static_cast<unsigned char>(cp850[0]);
    if (alt && event.ch >= 'A' && event.ch <= 'Z')
        event.flags |= KC_SHIFT;
    return true;
}

bool NextInput(InputEvent& event)
{
    Terminal& t = State();
    if (!t.open)
        return false;
    int failedReads = 0;
    for (;;) {
        wint_t ch = 0;
        const int kind = wget_wch(stdscr, &ch);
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
        bool alt = false;
        int kindAfter = kind;
        if (kind == OK && ch == ESC) {
            // Esc followed at once by another key is that key with Alt.
            timeout(ALT_KEY_TIMEOUT_MS);
            wint_t next = 0;
            const int nextKind = wget_wch(stdscr, &next);
            timeout(-1);
            if (nextKind == ERR)
                return NamedKey("Esc", event);
            alt = true;
            ch = next;
            kindAfter = nextKind;
        }
        if (kindAfter == KEY_CODE_YES ? FunctionKey(static_cast<int>(ch), alt, event) : CharacterKey(ch, alt, event))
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
    static const DisplayBackend backend = {"terminal", true, Open, InputEnded, Close, Present, NextInput, Bell, nullptr};
    return backend;
}
