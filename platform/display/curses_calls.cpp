// The ncurses calls of the terminal display (display/terminal.cpp), through libncursesw (and the
// libtinfo it brings) loaded on the first of them. The library's variables that the display reads
// (stdscr, COLS, LINES, COLORS, COLOR_PAIRS, cur_term) are kept here too, copied from the
// library's own after every call, since any call may change them (a resize, a new screen).
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <algorithm>
#include <cstdarg>

#include "platform/display/host_libraries.h"

#define HIDDEN __attribute__((visibility("hidden")))

HIDDEN WINDOW* stdscr = nullptr;
HIDDEN int COLS = 0;
HIDDEN int LINES = 0;
HIDDEN int COLORS = 0;
HIDDEN int COLOR_PAIRS = 0;
HIDDEN TERMINAL* cur_term = nullptr;

namespace {

// The library's own variable NAME.
template <typename T>
const T& Theirs(const char* name)
{
    return *static_cast<const T*>(HostSymbol(CursesLibrary(), name));
}

// Copies the library's variables when the call that may have changed them returns.
struct CopyVariablesAfter {
    ~CopyVariablesAfter()
    {
        static WINDOW* const& theirStdscr = Theirs<WINDOW*>("stdscr");
        static const int& theirCols = Theirs<int>("COLS");
        static const int& theirLines = Theirs<int>("LINES");
        static const int& theirColors = Theirs<int>("COLORS");
        static const int& theirColorPairs = Theirs<int>("COLOR_PAIRS");
        static TERMINAL* const& theirCurTerm = Theirs<TERMINAL*>("cur_term");
        stdscr = theirStdscr;
        COLS = theirCols;
        LINES = theirLines;
        COLORS = theirColors;
        COLOR_PAIRS = theirColorPairs;
        cur_term = theirCurTerm;
    }
};

}  // namespace

#define CURSES_CALL(result, name, params, args)                                                         \
    extern "C" HIDDEN result name params                                                                \
    {                                                                                                   \
        static const auto real = reinterpret_cast<decltype(&name)>(HostSymbol(CursesLibrary(), #name)); \
        const CopyVariablesAfter copy;                                                                  \
        return real args;                                                                               \
    }

CURSES_CALL(int, beep, (void), ())
CURSES_CALL(int, cbreak, (void), ())
CURSES_CALL(int, curs_set, (int visibility), (visibility))
CURSES_CALL(int, define_key, (const char* definition, int keycode), (definition, keycode))
CURSES_CALL(int, del_curterm, (TERMINAL * terminal), (terminal))
CURSES_CALL(void, delscreen, (SCREEN * screen), (screen))
CURSES_CALL(int, endwin, (void), ())
CURSES_CALL(int, getmouse, (MEVENT * event), (event))
CURSES_CALL(bool, has_colors, (void), ())
CURSES_CALL(int, init_pair, (NCURSES_PAIRS_T pair, NCURSES_COLOR_T foreground, NCURSES_COLOR_T background),
            (pair, foreground, background))
CURSES_CALL(char*, keybound, (int code, int count), (code, count))
CURSES_CALL(int, keypad, (WINDOW * window, bool on), (window, on))
CURSES_CALL(int, meta, (WINDOW * window, bool on), (window, on))
CURSES_CALL(int, mouseinterval, (int interval), (interval))
CURSES_CALL(mmask_t, mousemask, (mmask_t mask, mmask_t* old), (mask, old))
CURSES_CALL(int, move, (int y, int x), (y, x))
CURSES_CALL(SCREEN*, newterm, (const char* type, FILE* out, FILE* in), (type, out, in))
CURSES_CALL(int, noecho, (void), ())
CURSES_CALL(int, nonl, (void), ())
CURSES_CALL(int, putp, (const char* text), (text))
CURSES_CALL(int, refresh, (void), ())
CURSES_CALL(int, set_escdelay, (int delay), (delay))
CURSES_CALL(SCREEN*, set_term, (SCREEN * screen), (screen))
CURSES_CALL(int, setcchar,
            (cchar_t * cell, const wchar_t* text, const attr_t attributes, NCURSES_PAIRS_T pair, const void* options),
            (cell, text, attributes, pair, options))
CURSES_CALL(int, setupterm, (const char* type, int fd, int* error), (type, fd, error))
CURSES_CALL(int, start_color, (void), ())
CURSES_CALL(char*, tigetstr, (const char* capability), (capability))
CURSES_CALL(int, use_default_colors, (void), ())
CURSES_CALL(int, wadd_wch, (WINDOW * window, const cchar_t* cell), (window, cell))
CURSES_CALL(int, waddch, (WINDOW * window, const chtype ch), (window, ch))
CURSES_CALL(int, wgetch, (WINDOW * window), (window))
CURSES_CALL(int, wget_wch, (WINDOW * window, wint_t* ch), (window, ch))
CURSES_CALL(int, wmove, (WINDOW * window, int y, int x), (window, y, x))
CURSES_CALL(void, wtimeout, (WINDOW * window, int delay), (window, delay))

namespace {

constexpr int MOST_PARAMETERS = 9;   // %p1 to %p9

// How many parameters a capability string takes (its highest %pN), and which are strings: those
// it pushes and then prints or measures as one (%pN%s, %pN%l).
int CapabilityParameters(const char* text, bool (&isString)[MOST_PARAMETERS])
{
    int count = 0;
    for (const char* at = text; at != nullptr && *at != '\0'; ++at) {
        if (at[0] != '%' || at[1] != 'p' || at[2] < '1' || at[2] > '9')
            continue;
        const int index = at[2] - '1';
        count = std::max(count, index + 1);
        if (at[3] == '%' && (at[4] == 's' || at[4] == 'l'))
            isString[index] = true;
    }
    return count;
}

}  // namespace

// tiparm takes its parameters as the string asks for them (ints, and char* for strings); the
// library's tparm takes nine, each as a long, a string cast to one: the parameters are read here
// as given and handed on that way.
extern "C" HIDDEN char* tiparm(const char* text, ...)
{
    static const auto tparmOfLibrary =
        reinterpret_cast<char* (*)(const char*, ...)>(HostSymbol(CursesLibrary(), "tparm"));
    bool isString[MOST_PARAMETERS] = {};
    const int count = CapabilityParameters(text, isString);
    long parameters[MOST_PARAMETERS] = {};
    va_list given;
    va_start(given, text);
    for (int i = 0; i < count; ++i)
        parameters[i] = isString[i] ? reinterpret_cast<long>(va_arg(given, char*)) : va_arg(given, int);
    va_end(given);
    const CopyVariablesAfter copy;
    return tparmOfLibrary(text, parameters[0], parameters[1], parameters[2], parameters[3], parameters[4],
                          parameters[5], parameters[6], parameters[7], parameters[8]);
}
