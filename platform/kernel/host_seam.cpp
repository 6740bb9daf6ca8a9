// The host-call seam: each call asks the test hook, then the fault switch, before it reaches the
// host. A faulted call fails with the errno value a real host gives in that situation.
#include "platform/kernel/host_seam.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "os2emu_files.h"
#include "platform/faults/faults.h"
#include "platform/kernel/kept_folders.h"

namespace {

// The hook and its context change together under the lock, so no call pairs a hook with another's
// context.
struct HookSlot {
    std::mutex lock;
    Os2HostHook hook = nullptr;
    void* context = nullptr;
};

HookSlot& Hook()
{
    static HookSlot slot;
    return slot;
}

// The errno value a faulted call fails with (host.write instead comes up short).
struct FaultErrno {
    // Matched by its text, so it has to be spelled exactly as the name given to Ask or Guarded.
    const char* call;
    int error;
};
constexpr FaultErrno FAULT_ERRNO[] = {
    {"host.open", EACCES},     {"host.read", EIO},         {"host.write", ENOSPC},
    {"host.close", EIO},       {"host.lseek", EINVAL},     {"host.fsync", EIO},        {"host.ftruncate", ENOSPC},
    {"host.stat", EIO},        {"host.lstat", EIO},        {"host.fstat", EIO},
    {"host.chmod", EPERM},     {"host.fchmod", EPERM},     {"host.utimens", EPERM},
    {"host.futimens", EPERM},  {"host.mkdir", EACCES},     {"host.unlink", EACCES},     {"host.rmdir", EACCES},
    {"host.rename", EACCES},   {"host.link", EACCES},      {"host.symlink", EACCES},
    {"host.readlink", EIO},    {"host.opendir", EACCES},
    {"host.flock", ENOLCK},
    {"host.statfs", EIO}, {"host.inotify_init", EMFILE}, {"host.inotify_add_watch", ENOSPC}, {"host.inotify_read", EIO},
};

// A call without a row in the table fails with EIO.
int FaultErrnoOf(const char* call)
{
    for (const FaultErrno& f : FAULT_ERRNO)
        if (std::strcmp(f.call, call) == 0)
            return f.error;
    return EIO;
}

// What the named call is to do now: fail (error), deliver at most maxBytes, or run.
Os2HostOutcome Ask(const char* call, size_t size = 0)
{
    {
        // The hook runs with this lock held, so it must not call back into the seam or set another
        // hook: the mutex is not recursive. An outcome with no error and a negative maxBytes
        // leaves the decision to the fault switch.
        HookSlot& slot = Hook();
        std::lock_guard<std::mutex> guard(slot.lock);
        if (slot.hook != nullptr) {
            Os2HostOutcome outcome = slot.hook(call, slot.context);
            if (outcome.error != 0 || outcome.maxBytes >= 0)
                return outcome;
        }
    }
    if (!Os2FaultActive(call))
        return {0, -1};
    // A faulted write of 100 bytes is cut to 50. Half of a single byte would be nothing, so writes
    // of 0 or 1 byte fail with ENOSPC instead.
    if (std::strcmp(call, "host.write") == 0 && size / 2 > 0)
        return {0, static_cast<long>(size / 2)};
    return {FaultErrnoOf(call), -1};
}

// Runs `call` unless the seam refuses it; -1 with errno then.
template <typename Call>
auto Guarded(const char* name, Call call) -> decltype(call())
{
    // Only the error is looked at here, so calls made this way can fail but not come up short;
    // HostRead and HostWrite use Ask and Limited themselves for that.
    const Os2HostOutcome outcome = Ask(name);
    if (outcome.error != 0) {
        errno = outcome.error;
        return -1;
    }
    return call();
}

// An outcome can lower a count but not raise it: maxBytes 10 leaves a request for 4 at 4, and a
// negative value sets no limit.
size_t Limited(size_t size, const Os2HostOutcome& outcome)
{
    if (outcome.maxBytes >= 0 && static_cast<unsigned long>(outcome.maxBytes) < size)
        return static_cast<size_t>(outcome.maxBytes);
    return size;
}

constexpr size_t LIST_BUFFER = 32 * 1024;

}  // namespace

// Taking the lock waits for a hook that is running, so once this returns the former hook and its
// context are no longer in use. A null hook turns hooking off.
void Os2SetHostHook(Os2HostHook hook, void* context)
{
    HookSlot& slot = Hook();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.hook = hook;
    slot.context = context;
}

int HostOpen(const std::string& path, int flags, mode_t mode)
{
    const int fd = Guarded("host.open", [&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
    // Told at once, so a lookup finds the name before its notice has been read. O_CREAT also
    // succeeds on a file that was already there; the cache passes over a name it holds.
    if (fd >= 0 && (flags & O_CREAT) != 0)
        NoteNameMade(path);
    return fd;
}

ssize_t HostRead(int fd, void* buffer, size_t size)
{
    const Os2HostOutcome outcome = Ask("host.read", size);
    if (outcome.error != 0) {
        errno = outcome.error;
        return -1;
    }
    ssize_t n;
    // A signal that arrives before any byte is read is not passed on as an error; the read starts
    // again.
    do
        n = ::read(fd, buffer, Limited(size, outcome));
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t HostWrite(int fd, const void* buffer, size_t size)
{
    const Os2HostOutcome outcome = Ask("host.write", size);
    if (outcome.error != 0) {
        errno = outcome.error;
        return -1;
    }
    const size_t allowed = Limited(size, outcome);
    ssize_t n;
    do
        n = ::write(fd, buffer, allowed);
    while (n < 0 && errno == EINTR);
    // Compared with the full size, not the allowed one, so a write cut by the seam looks the same
    // as one cut by the host. The count is still returned, and the caller has to compare it with
    // what it asked for.
    if (n >= 0 && static_cast<size_t>(n) < size)
        errno = ENOSPC;   // a short write is a full disk
    return n;
}

int HostClose(int fd)
{
    const Os2HostOutcome outcome = Ask("host.close");
    // Not repeated on EINTR as reads are: Linux has freed the number by then, and a second close
    // could hit a file another thread has just opened.
    const int result = ::close(fd);   // the descriptor is released even when the close "fails"
    if (outcome.error != 0) {
        errno = outcome.error;
        return -1;
    }
    return result;
}

off_t HostSeek(int fd, off_t offset, int whence)
{
    return Guarded("host.lseek", [&] { return ::lseek(fd, offset, whence); });
}

int HostFsync(int fd)
{
    return Guarded("host.fsync", [&] { return ::fsync(fd); });
}

int HostFtruncate(int fd, off_t size)
{
    return Guarded("host.ftruncate", [&] { return ::ftruncate(fd, size); });
}

int HostStat(const std::string& path, struct stat& status)
{
    return Guarded("host.stat", [&] { return ::stat(path.c_str(), &status); });
}

int HostLstat(const std::string& path, struct stat& status)
{
    return Guarded("host.lstat", [&] { return ::lstat(path.c_str(), &status); });
}

int HostFstat(int fd, struct stat& status)
{
    return Guarded("host.fstat", [&] { return ::fstat(fd, &status); });
}

int HostChmod(const std::string& path, mode_t mode)
{
    return Guarded("host.chmod", [&] { return ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW); });
}

int HostFchmod(int fd, mode_t mode)
{
    return Guarded("host.fchmod", [&] { return ::fchmod(fd, mode); });
}

int HostUtimens(const std::string& path, const struct timespec times[2])
{
    return Guarded("host.utimens", [&] { return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW); });
}

int HostFutimens(int fd, const struct timespec times[2])
{
    return Guarded("host.futimens", [&] { return ::futimens(fd, times); });
}

int HostMkdir(const std::string& path, mode_t mode)
{
    const int rc = Guarded("host.mkdir", [&] { return ::mkdir(path.c_str(), mode); });
    // An existing folder makes mkdir fail, so only new names are told.
    if (rc == 0)
        NoteNameMade(path);
    return rc;
}

int HostUnlink(const std::string& path)
{
    return Guarded("host.unlink", [&] { return ::unlink(path.c_str()); });
}

int HostRmdir(const std::string& path)
{
    return Guarded("host.rmdir", [&] { return ::rmdir(path.c_str()); });
}

int HostRename(const std::string& from, const std::string& to)
{
    // The folder cache is not told here: it learns of renames, removals and new links from the
    // host's notices at a later CatchUpFolders.
    return Guarded("host.rename", [&] { return ::rename(from.c_str(), to.c_str()); });
}

int HostRenameNoReplace(const std::string& from, const std::string& to)
{
    // Shares its name with HostRename, so a fault on "host.rename" refuses both.
    return Guarded("host.rename", [&] {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    });
}

int HostLink(const std::string& from, const std::string& to)
{
    return Guarded("host.link", [&] { return ::link(from.c_str(), to.c_str()); });
}

int HostSymlink(const std::string& target, const std::string& linkPath)
{
    return Guarded("host.symlink", [&] { return ::symlink(target.c_str(), linkPath.c_str()); });
}

int HostLockExclusive(int fd)
{
    // Ask has let go of the hook's lock before this wait begins, so a long wait does not hold up
    // other host calls. A signal must not end it without the lock, hence the loop.
    return Guarded("host.flock", [&] {
        int result;
        do
            result = ::flock(fd, LOCK_EX);
        while (result < 0 && errno == EINTR);
        return result;
    });
}

bool HostReadlink(const std::string& path, std::string& target)
{
    const Os2HostOutcome outcome = Ask("host.readlink");
    if (outcome.error != 0) {
        errno = outcome.error;
        return false;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return false;
    // readlink cuts a long target without saying so, so a full buffer may hold only part of it and
    // is refused.
    if (static_cast<size_t>(n) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buffer, static_cast<size_t>(n));
    return true;
}

bool HostListDir(const std::string& path, std::vector<std::string>& names)
{
    const Os2HostOutcome outcome = Ask("host.opendir");
    if (outcome.error != 0) {
        errno = outcome.error;
        return false;
    }
    // The entries read straight into a large buffer: a folder of a few hundred names costs one
    // read and the one that finds the end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Cleared only once the folder is open: a refused open leaves the caller's list as it was,
    // while a read that fails midway leaves it partly filled.
    names.clear();
    // The records are read in place as dirent64, so the buffer needs that type's alignment.
    alignas(dirent64) char buffer[LIST_BUFFER];
    ssize_t n;
    while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const dirent64& entry = *reinterpret_cast<const dirent64*>(buffer + at);
            if (std::strcmp(entry.d_name, ".") != 0 && std::strcmp(entry.d_name, "..") != 0)
                names.emplace_back(entry.d_name);
            // Records differ in length; d_reclen includes the padding that aligns the next one.
            at += entry.d_reclen;
        }
    }
    // Saved because the close may overwrite the errno of a failed read.
    const int error = errno;
    ::close(fd);
    errno = error;
    return n == 0;
}

long HostFileSystemType(const std::string& path)
{
    return Guarded("host.statfs", [&]() -> long {
        struct statfs info {};
        return ::statfs(path.c_str(), &info) == 0 ? static_cast<long>(info.f_type) : -1;
    });
}

int HostNoticesOpen()
{
    // Non-blocking, so that CatchUpFolders can read until EAGAIN tells it that the queue is empty.
    return Guarded("host.inotify_init", [] { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); });
}

int HostNoticesWatch(int notices, const std::string& folder, uint32_t events)
{
    // Watching a folder again, even by another path, gives the same descriptor and replaces its
    // event mask, which is why the cache keeps a list of paths for each watch.
    return Guarded("host.inotify_add_watch", [&] { return ::inotify_add_watch(notices, folder.c_str(), events); });
}

ssize_t HostNoticesRead(int notices, void* buffer, size_t size)
{
    // The kernel gives whole notices only and fails with EINVAL when the first does not fit, so
    // the buffer needs room for one with the longest name.
    return Guarded("host.inotify_read", [&] {
        ssize_t n;
        do
            n = ::read(notices, buffer, size);
        while (n < 0 && errno == EINTR);
        return n;
    });
}
