/*
 * Builds an output out of sight of its final name, then publishes it in one step. Create opens a
 * file under a temporary name and registers it for removal on a signal, while CreateInMemory opens
 * a memory stream. Callers write through the stream, may cut it or read it back, and end with
 * Commit or Discard. The registered path and its flag are process-wide, so only one file can be
 * pending at a time.
 */
#include "tools/archive_writer/temporary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace writer {

namespace {

// The path an interrupt must remove; a signal handler may only read it and call unlink.
char g_pendingPath[4096];
volatile std::sig_atomic_t g_pending = 0;
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveOnSignal(int signal)
{
    if (g_pending)
        unlink(g_pendingPath);
    // Restoring the default action and raising the signal again lets the process end by that
    // signal, so its parent sees the real cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Watch(const std::string& path)
{
    if (path.size() >= sizeof g_pendingPath)
        return;
    std::memcpy(g_pendingPath, path.c_str(), path.size() + 1);
    g_pending = 1;
    for (int s : CLEANUP_SIGNALS)
        std::signal(s, RemoveOnSignal);
}

void Unwatch()
{
    // The flag drops first, so a signal that arrives while the handlers are being reset unlinks
    // nothing.
    g_pending = 0;
    for (int s : CLEANUP_SIGNALS)
        std::signal(s, SIG_DFL);
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

bool TemporaryFile::Create(const std::string& finalPath, std::string& error)
{
    finalPath_ = finalPath;
    // Staying in the final directory keeps the later rename within one file system. For
    // "out/a.rar" the pattern is "out/.a.rar.XXXXXX"; mkstemp replaces the X's in place, hence the
    // writable buffer.
    std::string pattern = DirectoryOf(finalPath) + "/." + BaseOf(finalPath) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = finalPath + ": cannot create a file beside it: " + std::strerror(errno);
        return false;
    }
    path_ = buffer.data();
    Watch(path_);
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        close(fd);
        error = finalPath + ": cannot write: " + std::strerror(errno);
        Discard();
        return false;
    }
    return true;
}

bool TemporaryFile::CreateInMemory(std::string& error)
{
    inMemory_ = true;
    stream_ = open_memstream(&memory_, &memorySize_);
    if (stream_ == nullptr) {
        error = std::string("standard output: cannot hold the archive in memory: ") + std::strerror(errno);
        return false;
    }
    return true;
}

FILE* TemporaryFile::OpenReadBack()
{
    if (!inMemory_)
        return std::fopen(path_.c_str(), "rb");
    if (std::fflush(stream_) != 0)
        return nullptr;
    const size_t size = std::min(memorySize_, cutSize_);   // the flush brought memorySize_ up to date
    // The new stream reads memory_ itself, not a copy, so close it before writing more: growth may
    // move the buffer.
    return size == 0 ? nullptr : fmemopen(memory_, size, "rb");
}

bool TemporaryFile::Cut(long size)
{
    if (std::fflush(stream_) != 0)
        return false;
    if (!inMemory_)
        return ftruncate(fileno(stream_), size) == 0;
    cutSize_ = static_cast<size_t>(size);
    return cutSize_ <= memorySize_;
}

bool TemporaryFile::Commit(long size, unsigned mode, std::string& error)
{
    if (inMemory_) {
        const size_t bytes = static_cast<size_t>(size);
        bool ok = std::fflush(stream_) == 0 && bytes <= memorySize_;
        ok = ok && std::fwrite(memory_, 1, bytes, stdout) == bytes && std::fflush(stdout) == 0;
        if (!ok)
            error = std::string("standard output: cannot write: ") + std::strerror(errno);
        Discard();
        return ok;
    }
    bool ok = std::fflush(stream_) == 0 && ftruncate(fileno(stream_), size) == 0;
    // The umask can only be read by setting it, so it is put back at once. Mode 0666 under umask
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    ok = ok && fchmod(fileno(stream_), static_cast<mode_t>(mode) & ~mask) == 0;
    // fclose stands first so that the stream is closed even after an earlier failure.
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!ok || std::rename(path_.c_str(), finalPath_.c_str()) != 0) {
        error = finalPath_ + ": cannot write: " + std::strerror(errno);
        Discard();
        return false;
    }
    path_.clear();
    Unwatch();
    return true;
}

void TemporaryFile::Discard()
{
    // Closing comes before freeing, because the memory stream still uses memory_ and may update it
    // until closed.
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
    std::free(memory_);
    memory_ = nullptr;
    memorySize_ = 0;
    cutSize_ = SIZE_MAX;
    if (!path_.empty())
        unlink(path_.c_str());
    path_.clear();
    Unwatch();
}

}  // namespace writer
