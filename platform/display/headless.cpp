// The headless display: input from a script (OS2INPUT, or given by a test), output to the
// transcript. It keeps the last screen the window system drew, for the `screen` action.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>

#include "platform/display/display.h"
#include "platform/display/script.h"
#include "platform/display/transcript.h"

namespace {

constexpr size_t SCRIPT_READ_BUFFER = 4096;
// The same range as ScreenSize accepts, 20x10 to 500x200 cells, expressed in pixels.
constexpr int MIN_PIXEL_CX = 20 * OS2EMU_CELL_CX;
constexpr int MIN_PIXEL_CY = 10 * OS2EMU_CELL_CY;
constexpr int MAX_PIXEL_CX = 500 * OS2EMU_CELL_CX;
constexpr int MAX_PIXEL_CY = 200 * OS2EMU_CELL_CY;

// Shared by both headless displays. Script text waits in `lines` and becomes events in `pending`
// one line at a time; `screen` and `pixels` hold the last picture presented, for the actions that
// write it out.
struct Headless {
    bool scriptLoaded = false;
    bool scriptGiven = false;   // by OS2INPUT or by a test
    std::deque<std::string> lines;
    int lineNumber = 0;
    std::deque<InputEvent> pending;
    CellBuffer screen;
    bool pixelDevice = false;   // opened as the pixel display
    PixelImage pixels;
};

Headless& State()
{
    static Headless state;
    return state;
}

void AddLines(const std::string& text)
{
    // Adds behind the lines still waiting. "a\nb" and "a\nb\n" both give two lines; blank lines
    // are kept, so that lineNumber matches the script.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        State().lines.push_back(line);
}

// Reads OS2INPUT once; false, with the reason, when it names a script that cannot be read.
bool LoadScript(std::string& reason)
{
    Headless& h = State();
    if (h.scriptLoaded)
        return true;
    // Set before the file is opened, so OS2INPUT is tried once until ResetHeadlessScript clears
    // the mark.
    h.scriptLoaded = true;
    const char* path = std::getenv("OS2INPUT");
    if (path == nullptr || path[0] == '\0')
        return true;
    h.scriptGiven = true;
    // Through stdio, which reports a read that fails (a folder opens but cannot be read).
    std::string text;
    FILE* in = std::fopen(path, "rb");
    bool failed = in == nullptr;
    if (in != nullptr) {
        char buffer[SCRIPT_READ_BUFFER];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, n);
        failed = std::ferror(in) != 0;
        // fclose may change errno, and the message below needs the error of the read.
        const int error = errno;
        std::fclose(in);
        errno = error;
    }
    if (failed) {
        reason = std::string("the script ") + path + " (OS2INPUT) cannot be read: " + std::strerror(errno);
        TranscriptLine(reason);
        return false;
    }
    AddLines(text);
    return true;
}

// A size that does not parse or is out of range is reported and the default kept; it does not stop
// the display from opening.
void ScreenSize(int& cols, int& rows)
{
    cols = OS2EMU_HEADLESS_COLS;
    rows = OS2EMU_HEADLESS_ROWS;
    if (const char* size = std::getenv("OS2SCREEN"); size != nullptr) {
        int c = 0;
        int r = 0;
        if (std::sscanf(size, "%dx%d", &c, &r) == 2 && c >= 20 && c <= 500 && r >= 10 && r <= 200) {
            cols = c;
            rows = r;
        } else {
            std::fprintf(stderr, "os2: OS2SCREEN=%s is not COLSxROWS (20x10 to 500x200)\n", size);
        }
    }
}

void WriteScreenPng(const std::string& path)
{
    Headless& h = State();
    if (!h.pixelDevice) {
        TranscriptLine("screen png: the headless display draws cells; OS2DISPLAY=pixels draws pixels");
        return;
    }
    std::string error;
    if (!WritePng(h.pixels, path, error)) {
        TranscriptLine("screen png " + path + ": cannot be written: " + error);
        return;
    }
    TranscriptLine("screen png " + path + " " + std::to_string(h.pixels.cx) + "x" + std::to_string(h.pixels.cy));
}

void DumpScreen()
{
    const CellBuffer& screen = State().screen;
    TranscriptLine("screen " + std::to_string(screen.cols) + "x" + std::to_string(screen.rows));
    // The bar marks a screen row in the transcript; a blank row is a bar alone, since CellLines
    // trims it.
    for (const std::string& line : CellLines(screen))
        TranscriptLine("|" + line);
}

// Turns one script line into events; false when the line gave none.
bool Expand(const std::string& line)
{
    Headless& h = State();
    ScriptAction action;
    std::string error;
    if (!ParseScriptLine(line, action, error)) {
        const std::string message = "script line " + std::to_string(h.lineNumber) + ": " + error;
        TranscriptLine(message);
        std::fprintf(stderr, "os2: %s\n", message.c_str());
        return false;
    }
    if (action.kind == ScriptActionKind::Nothing)
        return false;
    // A line that reaches this point must hold something other than blanks: substr throws when the
    // search finds nothing.
    size_t start = line.find_first_not_of(" \t");
    std::string echo = line.substr(start);
    while (!echo.empty() && (echo.back() == '\r' || echo.back() == '\n'))
        echo.pop_back();
    TranscriptLine("> " + echo);
    switch (action.kind) {
    case ScriptActionKind::Screen:
        DumpScreen();
        return false;
    case ScriptActionKind::ScreenPng:
        WriteScreenPng(action.text);
        return false;
    case ScriptActionKind::Type:
        // Unsigned, so that characters above 127 keep their value in the wider `ch`: byte 0x84
        // becomes 132, where a signed char would give 0xFF84.
        for (unsigned char c : action.text) {
            InputEvent e;
            e.flags = KC_CHAR;
            e.ch = c;
            h.pending.push_back(e);
        }
        break;
    case ScriptActionKind::Key:
        for (int i = 0; i < action.repeat; i++) {
            InputEvent e;
            e.flags = action.flags;
            e.ch = action.ch;
            e.vk = action.vk;
            h.pending.push_back(e);
        }
        break;
    case ScriptActionKind::Click:
    case ScriptActionKind::Menu: {
        InputEvent e;
        e.kind = action.kind == ScriptActionKind::Click ? InputKind::Click : InputKind::Menu;
        e.id = action.id;
        h.pending.push_back(e);
        break;
    }
    case ScriptActionKind::Drag: {
        // Press, one move with the button held, release where the move ended.
        for (int step = 0; step < 3; step++) {
            // `cells` is the start column and row, then the end column and row. With 5, 3, 20, 8
            // the events are: pressed at (5,3); moved to (20,8) with the button down; released at
            // (20,8).
            InputEvent e;
            e.kind = InputKind::Mouse;
            e.col = action.cells[step == 0 ? 0 : 2];
            e.row = action.cells[step == 0 ? 1 : 3];
            e.buttonDown = step < 2;
            e.motion = step == 1;
            h.pending.push_back(e);
        }
        break;
    }
    case ScriptActionKind::Nothing:
        break;
    }
    return !h.pending.empty();
}

DisplayOpened Open(int& cols, int& rows, std::string& reason)
{
    // The transcript starts first because LoadScript writes its failure there. On CannotShow the
    // size is left unset and the caller prints the reason.
    StartTranscript();
    if (!LoadScript(reason))
        return DisplayOpened::CannotShow;
    SetTranscriptToStderr(true);
    State().pixelDevice = false;
    ScreenSize(cols, rows);
    return DisplayOpened::Yes;
}

DisplayOpened OpenPixels(int& cols, int& rows, std::string& reason)
{
    StartTranscript();
    if (!LoadScript(reason))
        return DisplayOpened::CannotShow;
    SetTranscriptToStderr(true);
    State().pixelDevice = true;
    PixelScreenSize(cols, rows);
    return DisplayOpened::Yes;
}

std::string InputEnded()
{
    if (State().scriptGiven)
        return "script used up while waiting for input";
    return std::string("no input script while waiting for input: give one with ") + SCRIPT_HINT +
           ", or run in a terminal";
}

void Close() { SetTranscriptToStderr(false); }

void Present(const CellBuffer& screen) { State().screen = screen; }

void PresentPixels(const PixelImage& screen) { State().pixels = screen; }

bool NextInput(InputEvent& event)
{
    Headless& h = State();
    std::string unread;
    LoadScript(unread);
    // Lines are expanded only when no event is left, so a `screen` action shows what was presented
    // after the events before it were handed out. For "key Enter" followed by `screen`, the first
    // call returns the key and the second writes the screen, then goes on to the next line. Lines
    // without events are passed over; false means both queues are empty.
    while (h.pending.empty()) {
        if (h.lines.empty())
            return false;
        const std::string line = h.lines.front();
        h.lines.pop_front();
        h.lineNumber++;
        Expand(line);
    }
    event = h.pending.front();
    h.pending.pop_front();
    return true;
}

void Bell() {}

}  // namespace

const DisplayBackend& HeadlessBackend()
{
    // Static, so each call returns the same address: display_select.cpp tells the backends apart
    // by comparing addresses.
    static const DisplayBackend backend = {"headless", false, Open, InputEnded, Close, Present, NextInput, Bell,
                                           nullptr,    false};
    return backend;
}

const DisplayBackend& HeadlessPixelBackend()
{
    // Differs from the cell display in name, open and presentPixels. Present stays, so the
    // `screen` action can still write the cells as text.
    static const DisplayBackend backend = {"pixels",  false,     OpenPixels, InputEnded,    Close,
                                           Present,   NextInput, Bell,       PresentPixels, false};
    return backend;
}

void PixelScreenSize(int& cols, int& rows)
{
    cols = OS2EMU_PIXEL_CX / OS2EMU_CELL_CX;
    rows = OS2EMU_PIXEL_CY / OS2EMU_CELL_CY;
    const char* size = std::getenv("OS2SCREEN");
    if (size == nullptr)
        return;
    int cx = 0;
    int cy = 0;
    // The desktop is a whole number of cells, for the text screens drawn beside the pixels.
    if (std::sscanf(size, "%dx%d", &cx, &cy) == 2 && cx >= MIN_PIXEL_CX && cx <= MAX_PIXEL_CX &&
        cy >= MIN_PIXEL_CY && cy <= MAX_PIXEL_CY && cx % OS2EMU_CELL_CX == 0 && cy % OS2EMU_CELL_CY == 0) {
        // If a cell were 8x16 pixels, 640x400 would give 80x25, while 644x400 would be refused
        // because 644 leaves a remainder of 4.
        cols = cx / OS2EMU_CELL_CX;
        rows = cy / OS2EMU_CELL_CY;
        return;
    }
    std::fprintf(stderr, "os2: OS2SCREEN=%s is not WIDTHxHEIGHT in pixels (%dx%d to %dx%d, multiples of %dx%d)\n", size,
                 MIN_PIXEL_CX, MIN_PIXEL_CY, MAX_PIXEL_CX, MAX_PIXEL_CY, OS2EMU_CELL_CX, OS2EMU_CELL_CY);
}

void ResetHeadlessScript()
{
    Headless& h = State();
    h.lines.clear();
    h.pending.clear();
    h.lineNumber = 0;
    // Makes the next LoadScript read OS2INPUT again. The last screen and pixels are kept.
    h.scriptLoaded = false;
    h.scriptGiven = false;
}

void Os2EmuSetScript(const std::string& script)
{
    ResetHeadlessScript();
    // Has to follow the reset, which clears both flags. Marked as loaded, the given script is not
    // joined by the lines of OS2INPUT.
    State().scriptLoaded = true;
    State().scriptGiven = true;
    AddLines(script);
}

void Os2EmuAppendScript(const std::string& lines)
{
    std::string unread;
    // Loads OS2INPUT first, if that is still to be done, so the new lines come after the file's;
    // otherwise a later load would put the file behind them.
    LoadScript(unread);
    State().scriptGiven = true;
    AddLines(lines);
}
