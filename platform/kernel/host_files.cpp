#include "platform/kernel/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/kernel/host_seam.h"

namespace {

constexpr size_t READ_CHUNK = 4096;
constexpr int TEMP_ATTEMPTS = 100;
constexpr mode_t PERMISSION_BITS = 07777;

bool WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = HostWrite(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A temporary file beside `path` holding `content`, flushed to the disk.
bool WriteTemporary(const std::string& path, const std::string& content, mode_t mode, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS && fd < 0; ++attempt) {
        temporary = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = HostOpen(temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = HostFchmod(fd, mode) == 0 && WriteAll(fd, content) && HostFsync(fd) == 0;
    int error = errno;
    if (HostClose(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        HostUnlink(temporary);
        errno = error;
    }
    return ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& content)
{
    const int fd = HostOpen(path, O_RDONLY, 0);
    if (fd < 0)
        return false;
    content.clear();
    char chunk[READ_CHUNK];
    ssize_t n;
    while ((n = HostRead(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<size_t>(n));
    const int error = errno;
    if (HostClose(fd) != 0)
        return false;
    if (n < 0) {
        errno = error;
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode)
{
    struct stat existing {};
    if (HostStat(path, existing) == 0)
        mode = existing.st_mode & PERMISSION_BITS;
    else if (errno != ENOENT)
        return false;
    std::string temporary;
    if (!WriteTemporary(path, content, mode, temporary))
        return false;
    if (HostRename(temporary, path) != 0) {
        const int error = errno;
        HostUnlink(temporary);
        errno = error;
        return false;
    }
    return true;
}
