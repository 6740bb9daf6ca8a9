// One line of progress on standard error when it is a terminal, redrawn in place a few times a
// second: cut to the terminal's width (TIOCGWINSZ, else $COLUMNS, else 80) so that it never
// wraps into a new line, and cleared at the end. Nothing is drawn when standard error is not a
// terminal. MIRA_PROGRESS_DELAY (milliseconds, default 500) is how long a run goes before its
// first bar, so that short runs show none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TerminalBar {
public:
    explicit TerminalBar(bool wanted);
    ~TerminalBar() { Finish(); }
    TerminalBar(const TerminalBar&) = delete;
    TerminalBar& operator=(const TerminalBar&) = delete;

    bool Enabled() const { return enabled_; }
    // True when a redraw is due: the first delay and the interval since the last have passed.
    bool Due();
    // Draws "[####----] FIELD  FIELD  ... TAIL". On a narrow terminal the bar's cells shrink, the
    // last fields go (they are given most needed first), and TAIL (a file's name) loses its front
    // ("...") to what is left.
    void Draw(double fraction, std::vector<std::string> fields, const std::string& tail = "");
    void Clear();
    // Clears the bar for good: nothing is drawn after it.
    void Finish();
    // The last bar again, after a line of other output took its place.
    void Redraw();
    double Seconds() const;

private:
    bool enabled_;
    bool shown_ = false;
    int64_t startMs_;
    int64_t lastShownMs_ = 0;
    int64_t delayMs_;
    std::string line_;
};

std::string TimeText(double seconds);   // "1:05", "2:01:05"
// Characters of UTF-8 text: its bytes less the continuation bytes.
size_t CharactersOf(const std::string& text);
// The end of `text` that fits in `columns` characters, "..." in front when cut.
std::string TailOf(const std::string& text, size_t columns);
// The front of `text` that fits in `columns` characters.
std::string HeadOf(const std::string& text, size_t columns);
// The width of the terminal on standard error.
size_t TerminalColumns();
