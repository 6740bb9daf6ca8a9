/*
 * Redraws one progress line in place on standard error. The caller stores the current file's name
 * with SetFile and passes Update the running byte total, not an increment; Finish wipes the line
 * so other output can follow. Timing starts at construction, so speed and time left are averages
 * since then.
 */
#include "tools/create_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int64_t FIRST_DRAW_MS = 500;     // a short run shows no bar at all
constexpr int64_t REDRAW_MS = 200;         // at most five times a second
constexpr size_t BAR_CELLS = 20;
constexpr size_t DEFAULT_COLUMNS = 80;
constexpr double BYTES_PER_MB = 1e6;
constexpr const char* ELLIPSIS = "...";

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

size_t TerminalColumns()
{
    winsize size {};
    // Falls back when the ioctl fails or reports 0 columns, so the result is at least 1 and Update
    // can subtract 1 from it.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DEFAULT_COLUMNS;
}

// Characters of UTF-8 text: its bytes less the continuation bytes.
size_t CharactersOf(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The end of `text` that fits in `columns` characters, "..." in front when cut.
std::string Tail(const std::string& text, size_t columns)
{
    if (CharactersOf(text) <= columns)
        return text;
    if (columns <= 3)
        return "";
    size_t keep = columns - 3;
    size_t start = text.size();
    // Steps back from the end counting only bytes that begin a character, so the cut never splits
    // a UTF-8 sequence. With 10 columns, keep is 7 and "assets/music.ogg" becomes "...sic.ogg".
    while (start > 0 && keep > 0) {
        start--;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            keep--;
    }
    return ELLIPSIS + text.substr(start);
}

std::string TimeText(double seconds)
{
    // Rounded before the split, so 59.6 gives 1:00, not 0:60.
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

CreateProgress::CreateProgress(uint64_t totalBytes, bool enabled)
    : total_(totalBytes), enabled_(enabled && isatty(STDERR_FILENO) != 0), startMs_(NowMs())
{
}

void CreateProgress::SetFile(const std::string& relativePath) { file_ = relativePath; }

void CreateProgress::Update(uint64_t doneBytes)
{
    if (!enabled_)
        return;
    const int64_t now = NowMs();
    // The first test also keeps the elapsed time at half a second or more, so the rate's divisor
    // is never zero.
    if (now - startMs_ < FIRST_DRAW_MS || now - lastShownMs_ < REDRAW_MS)
        return;
    lastShownMs_ = now;
    shown_ = true;
    // A file that grows while it is packed may take the count past the total.
    const uint64_t done = doneBytes < total_ ? doneBytes : total_;
    const double fraction = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
    const size_t filled = static_cast<size_t>(fraction * BAR_CELLS);
    const double seconds = static_cast<double>(now - startMs_) / 1000.0;
    const double rate = static_cast<double>(done) / seconds;
    // 50 MB of 200 MB done in 10 s is 5 MB/s, so the other 150 MB show as 0:30. With nothing done
    // yet the rate is 0 and dashes avoid the division.
    const std::string left = rate > 0 ? TimeText(static_cast<double>(total_ - done) / rate) : "--:--";
    char head[128];
    std::snprintf(head, sizeof head, "[%s%s] %3u%%  %5.1f MB/s  %s left  ", std::string(filled, '#').c_str(),
                  std::string(BAR_CELLS - filled, '-').c_str(), static_cast<unsigned>(fraction * 100),
                  rate / BYTES_PER_MB, left.c_str());
    const std::string line = head;
    const size_t columns = TerminalColumns() - 1;   // the last column would wrap on some terminals
    const std::string file = line.size() < columns ? Tail(file_, columns - line.size()) : "";
    // The trailing erase removes what a longer previous line left behind.
    std::fprintf(stderr, "\r%s%s\033[K", line.c_str(), file.c_str());
    std::fflush(stderr);
}

void CreateProgress::Finish()
{
    if (shown_)
        std::fprintf(stderr, "\r\033[K");
    // A repeated call now writes nothing, while a later Update can still draw.
    shown_ = false;
}
