#include "platform/profile/store_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/kernel/host_seam.h"

namespace {

constexpr mode_t LOCK_FILE_MODE = 0644;
constexpr const char* LOCK_SUFFIX = ".lock";

}  // namespace

int LockStore(const std::string& storePath)
{
    const int fd = HostOpen(storePath + LOCK_SUFFIX, O_RDWR | O_CREAT, LOCK_FILE_MODE);
    if (fd < 0)
        return -1;
    if (HostLockExclusive(fd) != 0) {
        const int error = errno;
        HostClose(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void UnlockStore(int lock)
{
    // Whatever close reports, the descriptor and its lock are gone, and the update under the lock
    // is already done or undone: nothing here can make the caller's result untrue.
    HostClose(lock);
}
