// The C runtime's buffered streams by OS/2 path. The stream is the runtime's own FILE, but its
// reads, writes, seeks and close go through the host-call seam, so a test can make a write come
// up short as on a full disk. Text and binary modes are the same: there is no line-end translation.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "os2.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;

struct StreamMode {
    int flags = 0;
    bool write = false;
    bool mustExist = false;
    char cookieMode[3] = {};   // "r", "w+", ... as the runtime wants it
};

bool ParseMode(const char* mode, StreamMode& parsed)
{
    if (mode == nullptr || mode[0] == '\0')
        return false;
    bool update = false;
    bool exclusive = false;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+')
            update = true;
        else if (*p == 'x')
            exclusive = true;
        else if (*p != 'b' && *p != 't')
            return false;
    }
    const int access = update ? O_RDWR : 0;
    switch (mode[0]) {
    case 'r':
        parsed.flags = update ? O_RDWR : O_RDONLY;
        parsed.mustExist = true;
        parsed.write = update;
        break;
    case 'w':
        parsed.flags = (update ? access : O_WRONLY) | O_CREAT | O_TRUNC;
        parsed.write = true;
        break;
    case 'a':
        parsed.flags = (update ? access : O_WRONLY) | O_CREAT | O_APPEND;
        parsed.write = true;
        break;
    default:
        return false;
    }
    if (exclusive && mode[0] != 'r')
        parsed.flags |= O_EXCL;
    parsed.cookieMode[0] = mode[0];
    parsed.cookieMode[1] = update ? '+' : '\0';
    return true;
}

// The errno value of a path that cannot be mapped.
int ErrnoOfMapping(APIRET rc)
{
    switch (rc) {
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_READY:
        return ENXIO;
    default:
        return ENOENT;
    }
}

struct StreamCookie {
    int fd;
};

ssize_t CookieRead(void* cookie, char* buffer, size_t size)
{
    return HostRead(static_cast<StreamCookie*>(cookie)->fd, buffer, size);
}

// The runtime wants the bytes written, 0 on failure, never a negative count.
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size)
{
    const ssize_t n = HostWrite(static_cast<StreamCookie*>(cookie)->fd, buffer, size);
    return n < 0 ? 0 : n;
}

int CookieSeek(void* cookie, off64_t* offset, int whence)
{
    const off_t position = HostSeek(static_cast<StreamCookie*>(cookie)->fd, static_cast<off_t>(*offset), whence);
    if (position < 0)
        return -1;
    *offset = position;
    return 0;
}

int CookieClose(void* cookie)
{
    StreamCookie* stream = static_cast<StreamCookie*>(cookie);
    const int result = HostClose(stream->fd);
    delete stream;
    return result;
}

constexpr cookie_io_functions_t STREAM_FUNCTIONS = {CookieRead, CookieWrite, CookieSeek, CookieClose};

}  // namespace

FILE* os2_fopen(PCSZ os2Path, PCSZ mode)
{
    StreamMode parsed;
    if (!ParseMode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    MappedPath mapped;
    const APIRET rc = MapOs2Path(os2Path, mapped);
    if (rc != NO_ERROR) {
        errno = ErrnoOfMapping(rc);
        return nullptr;
    }
    if (mapped.exists && S_ISDIR(mapped.status.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (!mapped.exists && parsed.mustExist) {
        errno = ENOENT;
        return nullptr;
    }
    // FILE_READONLY holds for every user of the machine, the host's superuser included.
    if (mapped.exists && parsed.write && (mapped.status.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return nullptr;
    }
    const int fd = HostOpen(mapped.host, parsed.flags, NEW_FILE_MODE);
    if (fd < 0)
        return nullptr;
    StreamCookie* cookie = new (std::nothrow) StreamCookie{fd};
    FILE* stream = cookie != nullptr ? fopencookie(cookie, parsed.cookieMode, STREAM_FUNCTIONS) : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        delete cookie;
        HostClose(fd);
        errno = error != 0 ? error : ENOMEM;
    }
    return stream;
}
