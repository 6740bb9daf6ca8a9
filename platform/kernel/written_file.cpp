/*
 * Keeps one mutex-guarded slot holding a path and its status: noting a file overwrites the slot,
 * and taking empties it whether or not the path matched, so one note answers at most one take.
 */
#include "platform/kernel/written_file.h"

#include <mutex>

namespace {

struct WrittenFile {
    std::mutex lock;
    std::string host;   // empty: none noted
    struct stat status {};
};

WrittenFile& Noted()
{
    static WrittenFile noted;
    return noted;
}

}  // namespace

void NoteWrittenFile(const std::string& host, const struct stat& status)
{
    WrittenFile& noted = Noted();
    std::lock_guard<std::mutex> guard(noted.lock);
    noted.host = host;
    noted.status = status;
}

bool TakeWrittenFile(const std::string& host, struct stat& status)
{
    WrittenFile& noted = Noted();
    std::lock_guard<std::mutex> guard(noted.lock);
    // An empty slot matches nothing, not even an empty path.
    const bool match = !noted.host.empty() && noted.host == host;
    if (match)
        status = noted.status;
    noted.host.clear();
    return match;
}

void ForgetWrittenFile()
{
    WrittenFile& noted = Noted();
    std::lock_guard<std::mutex> guard(noted.lock);
    noted.host.clear();
}
