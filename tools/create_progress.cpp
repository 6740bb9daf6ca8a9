/*
 * Turns a byte count into a drawn bar line: percentage, time left, average rate and file name.
 * SetFile only stores the name; it shows at the next Update that draws.
 */
#include "tools/create_progress.h"

#include <cstdio>

#include "tools/shown_name.h"

namespace {
constexpr double BYTES_PER_MB = 1e6;
}  // namespace

CreateProgress::CreateProgress(uint64_t totalBytes, bool enabled) : total_(totalBytes), bar_(enabled) {}

void CreateProgress::SetFile(const std::string& relativePath) { file_ = ShownName(relativePath); }

void CreateProgress::Update(uint64_t doneBytes)
{
    // Skips the arithmetic and formatting when no redraw is due, so callers can report progress
    // often.
    if (!bar_.Due())
        return;
    // A file that grows while it is packed may take the count past the total.
    const uint64_t done = doneBytes < total_ ? doneBytes : total_;
    // Nothing to pack counts as complete, which also avoids dividing by zero.
    const double fraction = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
    const double seconds = bar_.Seconds();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // The average since the start predicts the rest: 50 of 200 MB in 10 s is 5 MB/s, so 30 s
    // remain. Without a rate yet there is no estimate.
    const std::string left = rate > 0 ? TimeText(static_cast<double>(total_ - done) / rate) : "--:--";
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.1f MB/s", rate / BYTES_PER_MB);
    bar_.Draw(fraction, {std::to_string(static_cast<unsigned>(fraction * 100)) + "%", left + " left", rateText}, file_);
}
