/*
 * Keeps one progress line on standard error, redrawn in place. Due limits the rate and Draw does
 * not check it, so callers ask Due first. Draw composes the line to fit the terminal and stores it
 * in line_, from which Redraw prints it. Clear wipes the screen but keeps line_, so Redraw can
 * restore the bar after other output; Finish ends it for good.
 */
#include "tools/terminal_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t DEFAULT_DELAY_MS = 500;   // a short run shows no bar at all
constexpr int64_t REDRAW_MS = 200;          // at most five times a second
constexpr size_t DEFAULT_COLUMNS = 80;
constexpr size_t MOST_CELLS = 20;
constexpr size_t FEWEST_CELLS = 5;          // fewer say nothing: the bar goes
constexpr size_t BAR_FRAME = 3;             // "[", "]" and the space after
constexpr const char* FIELD_GAP = "  ";
constexpr size_t FIELD_GAP_SIZE = 2;
constexpr const char* ELLIPSIS = "...";
constexpr size_t ELLIPSIS_SIZE = 3;
constexpr const char* CLEAR_LINE = "\r\033[K";

int64_t NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps delays and elapsed time right when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t DelayMs()
{
    const char* text = std::getenv("MIRA_PROGRESS_DELAY");
    if (text == nullptr || *text == '\0')
        return DEFAULT_DELAY_MS;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The whole text must be a non-negative number: "0" shows the bar without delay, while "250ms"
    // falls back to the default.
    return *end == '\0' && value >= 0 ? value : DEFAULT_DELAY_MS;
}

}  // namespace

size_t TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
        const long value = std::strtol(columns, nullptr, 10);
        if (value > 0)
            return static_cast<size_t>(value);
    }
    return DEFAULT_COLUMNS;
}

size_t CharactersOf(const std::string& text)
{
    size_t n = 0;
    // Counts every byte but UTF-8 continuation bytes, so each code point is taken as one column
    // wide.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string TailOf(const std::string& text, size_t columns)
{
    if (CharactersOf(text) <= columns)
        return text;
    if (columns <= ELLIPSIS_SIZE)
        return "";
    size_t keep = columns - ELLIPSIS_SIZE;
    size_t start = text.size();
    // Walks back and counts only at lead bytes, so the cut never splits a character. Eight letters
    // "abcdefgh" in 6 columns leave keep at 3 and give "...fgh".
    while (start > 0 && keep > 0) {
        start--;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            keep--;
    }
    return ELLIPSIS + text.substr(start);
}

std::string HeadOf(const std::string& text, size_t columns)
{
    size_t end = 0;
    for (size_t kept = 0; end < text.size(); end++) {
        // Stops at the lead byte after the last character kept, so that character's continuation
        // bytes stay with it.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == columns)
            break;
    }
    return text.substr(0, end);
}

std::string TimeText(double seconds)
{
    // Rounded before it is split, so 59.6 seconds reads "1:00" and not "0:60".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Without a terminal on standard error the bar stays disabled, which keeps control sequences out
// of logs and pipes.
TerminalBar::TerminalBar(bool wanted)
    : enabled_(wanted && isatty(STDERR_FILENO) != 0), startMs_(NowMs()), delayMs_(DelayMs())
{
}

bool TerminalBar::Due()
{
    if (!enabled_)
        return false;
    const int64_t now = NowMs();
    if (now - startMs_ < delayMs_ || (lastShownMs_ != 0 && now - lastShownMs_ < REDRAW_MS))
        return false;
    // A true answer uses up the slot: the next one comes no sooner than REDRAW_MS later, whether
    // or not the caller draws.
    lastShownMs_ = now;
    return true;
}

void TerminalBar::Draw(double fraction, std::vector<std::string> fields, const std::string& tail)
{
    if (!enabled_)
        return;
    // The last column would wrap on some terminals.
    const size_t columns = TerminalColumns() > 1 ? TerminalColumns() - 1 : 1;
    auto joined = [&] {
        std::string text;
        for (const std::string& field : fields)
            text += (text.empty() ? "" : FIELD_GAP) + field;
        return text;
    };
    std::string text = joined();
    // Fields go from the last one back until the smallest bar fits, so the most important must
    // come first. The first is never dropped here.
    while (fields.size() > 1 && CharactersOf(text) + BAR_FRAME + FEWEST_CELLS > columns) {
        fields.pop_back();
        text = joined();
    }
    const size_t textSize = CharactersOf(text);
    std::string line;
    if (textSize + BAR_FRAME + FEWEST_CELLS <= columns) {
        // In 40 columns a text of 25 leaves 12 cells; a wide terminal stops at 20.
        const size_t cells = std::min(MOST_CELLS, columns - textSize - BAR_FRAME);
        const double clamped = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
        // Rounds down, so 0.99 of 20 cells fills 19 and the bar does not look full too early.
        const size_t filled = static_cast<size_t>(clamped * static_cast<double>(cells));
        line = "[";
        line.append(filled, '#');
        line.append(cells - filled, '-');
        line += "] ";
    }
    // Cuts a single field that is still too long; the tail then gets only the columns left over.
    line += HeadOf(text, columns - CharactersOf(line));
    const size_t used = CharactersOf(line);
    if (!tail.empty() && used + FIELD_GAP_SIZE < columns)
        line += FIELD_GAP + TailOf(tail, columns - used - FIELD_GAP_SIZE);
    line_ = line;
    Redraw();
}

void TerminalBar::Redraw()
{
    if (!enabled_ || line_.empty())
        return;
    // Overwrites first and then erases to the end of the line, which removes the rest of a longer
    // earlier line.
    std::fprintf(stderr, "\r%s\033[K", line_.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void TerminalBar::Clear()
{
    // Writes nothing unless a line is on screen, so a disabled bar emits no control sequence.
    if (shown_) {
        std::fputs(CLEAR_LINE, stderr);
        std::fflush(stderr);
    }
    shown_ = false;
}

void TerminalBar::Finish()
{
    Clear();
    line_.clear();
    enabled_ = false;
}

// Counts from construction, including the time before the bar first appears, and goes on after
// Finish.
double TerminalBar::Seconds() const { return static_cast<double>(NowMs() - startMs_) / 1000.0; }
