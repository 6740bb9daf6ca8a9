// The C runtime's buffered streams by OS/2 path. The stream is the runtime's own FILE, but its
// reads, writes, seeks and close go through the host-call seam, so a test can make a write come
// up short as on a full disk. Text and binary modes are the same: there is no line-end translation.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "os2.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"
#include "platform/kernel/written_file.h"

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;

struct StreamMode {
    int flags = 0;
    bool write = false;
    bool mustExist = false;
    bool replaces = false;    // "w": the file at the name is replaced
    bool appends = false;     // "a"
    bool exclusive = false;   // "x": the name must be free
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
        parsed.flags = (update ? access : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW;
        parsed.write = true;
        parsed.replaces = true;
        break;
    case 'a':
        parsed.flags = (update ? access : O_WRONLY) | O_CREAT | O_APPEND | O_NOFOLLOW;
        parsed.write = true;
        parsed.appends = true;
        break;
    default:
        return false;
    }
    if (exclusive && mode[0] != 'r') {
        parsed.flags |= O_EXCL;
        parsed.exclusive = true;
    }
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

// The stream's descriptor and what was last read from it. The runtime's own buffer sits in front;
// behind it the cookie keeps a larger block, so a seek (the runtime seeks through the cookie for
// every fseek and ftell) costs no host call, and reading again what is in the block costs none.
struct StreamCookie {
    int fd = -1;
    std::string host;             // of a stream that writes a file anew, noted at its close
    bool writesAnew = false;      // "w" or "x": the file holds what the stream wrote from 0
    off_t end = 0;                // the furthest byte written
    bool append = false;          // every write goes to the end: the position is then learned
    off_t position = 0;           // where the runtime stands; UNKNOWN_POSITION after an append
    off_t hostPosition = 0;       // where the descriptor stands; UNKNOWN_POSITION when not known
    std::unique_ptr<char[]> block;         // READ_BLOCK bytes once the stream reads
    std::unique_ptr<char[]> writeBuffer;   // the runtime's buffer of a stream that writes
    off_t blockStart = 0;
    size_t blockSize = 0;
};

constexpr off_t UNKNOWN_POSITION = -1;
constexpr size_t READ_BLOCK = 64 * 1024;
// The runtime's buffer for a stream that writes: most files then reach the disk in one write.
constexpr size_t WRITE_BUFFER = 64 * 1024;

bool LearnPosition(StreamCookie& stream)
{
    if (stream.position != UNKNOWN_POSITION)
        return true;
    const off_t position = HostSeek(stream.fd, 0, SEEK_CUR);
    if (position < 0)
        return false;
    stream.position = stream.hostPosition = position;
    return true;
}

// The descriptor moved to where the runtime stands, when it is not there already.
bool Settle(StreamCookie& stream)
{
    if (stream.hostPosition == stream.position)
        return true;
    if (HostSeek(stream.fd, stream.position, SEEK_SET) < 0) {
        stream.hostPosition = UNKNOWN_POSITION;
        return false;
    }
    stream.hostPosition = stream.position;
    return true;
}

ssize_t CookieRead(void* cookie, char* buffer, size_t size)
{
    StreamCookie& stream = *static_cast<StreamCookie*>(cookie);
    if (!LearnPosition(stream))
        return -1;
    const off_t blockEnd = stream.blockStart + static_cast<off_t>(stream.blockSize);
    if (stream.position < stream.blockStart || stream.position >= blockEnd) {
        if (!Settle(stream))
            return -1;
        if (size >= READ_BLOCK) {
            const ssize_t n = HostRead(stream.fd, buffer, size);
            if (n > 0)
                stream.position = stream.hostPosition += n;
            return n;
        }
        if (stream.block == nullptr) {
            stream.block.reset(new (std::nothrow) char[READ_BLOCK]);
            if (stream.block == nullptr) {
                errno = ENOMEM;
                return -1;
            }
        }
        const ssize_t n = HostRead(stream.fd, stream.block.get(), READ_BLOCK);
        if (n <= 0)
            return n;
        stream.blockStart = stream.position;
        stream.blockSize = static_cast<size_t>(n);
        stream.hostPosition += n;
    }
    const size_t offset = static_cast<size_t>(stream.position - stream.blockStart);
    const size_t n = std::min(size, stream.blockSize - offset);
    std::memcpy(buffer, stream.block.get() + offset, n);
    stream.position += static_cast<off_t>(n);
    return static_cast<ssize_t>(n);
}

// The runtime wants the bytes written, 0 on failure, never a negative count.
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size)
{
    StreamCookie& stream = *static_cast<StreamCookie*>(cookie);
    stream.blockSize = 0;
    if (!stream.append && !Settle(stream))
        return 0;
    const ssize_t n = HostWrite(stream.fd, buffer, size);
    if (stream.append)
        stream.position = stream.hostPosition = UNKNOWN_POSITION;
    else if (n > 0)
        stream.position = stream.hostPosition += n;
    stream.end = std::max(stream.end, stream.position);
    return n < 0 ? 0 : n;
}

int CookieSeek(void* cookie, off64_t* offset, int whence)
{
    StreamCookie& stream = *static_cast<StreamCookie*>(cookie);
    off_t target;
    if (whence == SEEK_END) {
        target = HostSeek(stream.fd, static_cast<off_t>(*offset), SEEK_END);
        if (target < 0)
            return -1;
        stream.hostPosition = target;
    } else if (whence == SEEK_SET || whence == SEEK_CUR) {
        if (whence == SEEK_CUR && !LearnPosition(stream))
            return -1;
        target = (whence == SEEK_CUR ? stream.position : 0) + static_cast<off_t>(*offset);
    } else {
        errno = EINVAL;
        return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    stream.position = target;
    *offset = target;
    return 0;
}

int CookieClose(void* cookie)
{
    StreamCookie* stream = static_cast<StreamCookie*>(cookie);
    const int result = HostClose(stream->fd);
    // What the date step that follows needs to know of the file, known without asking the host.
    if (stream->writesAnew && result == 0) {
        struct stat status {};
        status.st_mode = S_IFREG | NEW_FILE_MODE;
        status.st_nlink = 1;
        status.st_size = stream->end;
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        status.st_atim = status.st_mtim = status.st_ctim = now;
        NoteWrittenFile(stream->host, status);
    }
    delete stream;
    return result;
}

constexpr cookie_io_functions_t STREAM_FUNCTIONS = {CookieRead, CookieWrite, CookieSeek, CookieClose};

// The link at the mapped name replaced by a plain file: none (the next open makes it), or a copy
// of the file it reaches.
bool OwnFileAt(const MappedPath& mapped, bool keepContent)
{
    if (!keepContent || !mapped.exists)
        return HostUnlink(mapped.host) == 0 || errno == ENOENT;
    std::string content;
    return ReadWholeFile(mapped.host, content) &&
           ReplaceFile(mapped.host, content, mapped.status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
}

}  // namespace

FILE* os2_fopen(PCSZ os2Path, PCSZ mode)
{
    StreamMode parsed;
    if (!ParseMode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    ForgetWrittenFile();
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
    // A host link at the name is made a file of its own before it is written, never written
    // through: replaced by a new file, or for appending by a copy of what it reaches.
    const bool ownFile = mapped.link && !parsed.exclusive && (parsed.replaces || parsed.appends);
    // FILE_READONLY holds for every user of the machine, the host's superuser included.
    if (mapped.exists && parsed.write && (mapped.status.st_mode & S_IWUSR) == 0 && !(ownFile && parsed.replaces)) {
        errno = EACCES;
        return nullptr;
    }
    // Only a regular file is a stream's file: a FIFO, a socket or a device is never opened.
    if (mapped.exists && !S_ISREG(mapped.status.st_mode) && !(ownFile && parsed.replaces)) {
        errno = EACCES;
        return nullptr;
    }
    if (ownFile && !OwnFileAt(mapped, parsed.appends))
        return nullptr;
    // A file that was no link when it was looked up is never written through one put there since.
    const int flags = parsed.flags | (parsed.write && !mapped.link ? O_NOFOLLOW : 0);
    // A name found free is made as new, which needs no look at what was opened; one that another
    // program made meanwhile is opened as it stands.
    struct stat status {};
    const bool makeNew = parsed.exclusive || (parsed.write && !mapped.exists && !mapped.link);
    int fd = makeNew ? HostOpen(mapped.host, flags | O_EXCL, NEW_FILE_MODE) : -1;
    if (!makeNew || (fd < 0 && errno == EEXIST && !parsed.exclusive))
        fd = OpenRegularFile(mapped.host, flags, NEW_FILE_MODE, status);
    if (fd < 0)
        return nullptr;
    StreamCookie* cookie = new (std::nothrow) StreamCookie;
    if (cookie != nullptr) {
        cookie->fd = fd;
        cookie->append = parsed.appends;
        cookie->writesAnew = parsed.replaces || parsed.exclusive;
        cookie->host = mapped.host;
    }
    FILE* stream = cookie != nullptr ? fopencookie(cookie, parsed.cookieMode, STREAM_FUNCTIONS) : nullptr;
    // The runtime takes a size only with a buffer given; the cookie holds it until the close, the
    // runtime's last use of it.
    if (stream != nullptr && parsed.write) {
        cookie->writeBuffer.reset(new (std::nothrow) char[WRITE_BUFFER]);
        if (cookie->writeBuffer != nullptr)
            std::setvbuf(stream, cookie->writeBuffer.get(), _IOFBF, WRITE_BUFFER);
    }
    if (stream == nullptr) {
        const int error = errno;
        delete cookie;
        HostClose(fd);
        errno = error != 0 ? error : ENOMEM;
    }
    return stream;
}
