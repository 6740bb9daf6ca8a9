#include "platform/kernel/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/host_seam.h"

namespace {

constexpr size_t READ_CHUNK = 4096;
constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr mode_t PERMISSION_BITS = 07777;

bool WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = HostWrite(fd, content.data() + done, content.size() - done);
        // A write of zero bytes sets no errno of its own and would make this loop spin forever, so
        // it is turned into a full-disk failure.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The temporary file beside `path` holding `content`, flushed to the disk. Every writer holds
// the store's lock, so one name serves: what a killed writer left there is written over and
// goes with the next replacement. A link at that name is removed, never written through.
bool WriteTemporary(const std::string& path, const std::string& content, mode_t mode, std::string& temporary)
{
    temporary = path + TEMP_SUFFIX;
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    struct stat status {};
    int fd = OpenRegularFile(temporary, flags, mode, status);
    int error = errno;
    // A link or a FIFO at the name is removed, never written through or waited on.
    if (fd < 0 && (error == ELOOP || error == EACCES) && HostUnlink(temporary) == 0) {
        fd = OpenRegularFile(temporary, flags, mode, status);
        error = errno;
    }
    if (fd < 0) {
        HostUnlink(temporary);   // made before its status could be looked at
        errno = error;
        return false;
    }
    bool ok = HostFchmod(fd, mode) == 0 && WriteAll(fd, content) && HostFsync(fd) == 0;
    error = errno;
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

int OpenRegularFile(const std::string& path, int flags, mode_t mode, struct stat& status)
{
    const int fd = HostOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0) {
        if (errno == ENXIO)
            errno = EACCES;   // a FIFO nobody reads refuses the writer at once
        return -1;
    }
    const bool known = HostFstat(fd, status) == 0;
    if (known && S_ISREG(status.st_mode))
        return fd;
    const int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    HostClose(fd);
    errno = error;
    return -1;
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    struct stat status {};
    const int fd = OpenRegularFile(path, O_RDONLY, 0, status);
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
    // An absent file keeps the caller's mode; another stat failure stops here, because the
    // permissions to carry over are unknown.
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
