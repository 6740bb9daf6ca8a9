/*
 * Translates between a host stat record and FILESTATUS3 in both directions. ApplyFileStatus and
 * ApplyLinkStatus first let WantedTimes check the wanted times against the current ones, so a bad
 * date is refused before anything is changed and only differences reach the host. Times are set
 * before the mode, so a failed mode change leaves new times in place.
 */
#include "platform/kernel/file_status.h"


#include <cerrno>
#include <cstdint>

#include "platform/kernel/dos_time.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/host_seam.h"

namespace {

constexpr mode_t ALL_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t PERMISSION_BITS = 07777;
constexpr off_t STAT_BLOCK = 512;

// A size too large for the field shows as its maximum: 5,000,000,000 bytes give 4,294,967,295,
// where a plain cast would leave 705,032,704.
ULONG Clamped(off_t size)
{
    return size < 0 ? 0 : size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<ULONG>(size);
}

// The host time of a wanted date and time, or UTIME_OMIT when it asks for no change.
APIRET WantedTime(const FDATE& date, const FTIME& time, time_t currentTime, timespec& host)
{
    host = {0, UTIME_OMIT};
    if (DosTimeIsZero(date, time))
        return NO_ERROR;
    FDATE currentDate;
    FTIME currentClock;
    DosTimeFromHost(currentTime, currentDate, currentClock);
    time_t wanted;
    if (!HostTimeFromDos(date, time, wanted))
        return ERROR_INVALID_PARAMETER;
    // Compared in the packed two-second form, so a caller that writes back the time it has read
    // leaves the host's odd second and nanoseconds as they are.
    if (!SameDosTime(date, time, currentDate, currentClock))
        host = {wanted, 0};
    return NO_ERROR;
}

// Last access and last write.
APIRET WantedTimes(const struct stat& current, const FILESTATUS3& wanted, timespec times[2])
{
    const APIRET rc = WantedTime(wanted.fdateLastAccess, wanted.ftimeLastAccess, current.st_atim.tv_sec, times[0]);
    if (rc != NO_ERROR)
        return rc;
    return WantedTime(wanted.fdateLastWrite, wanted.ftimeLastWrite, current.st_mtim.tv_sec, times[1]);
}

}  // namespace

void FillFileStatus(const struct stat& status, FILESTATUS3& info)
{
    info = FILESTATUS3{};
    // The host keeps no creation time in its plain status; its status-change time stands in.
    // A file's three times are often the same second: each is converted once.
    DosTimeFromHost(status.st_ctim.tv_sec, info.fdateCreation, info.ftimeCreation);
    if (status.st_atim.tv_sec == status.st_ctim.tv_sec) {
        info.fdateLastAccess = info.fdateCreation;
        info.ftimeLastAccess = info.ftimeCreation;
    } else {
        DosTimeFromHost(status.st_atim.tv_sec, info.fdateLastAccess, info.ftimeLastAccess);
    }
    // Compared with the access time, whose fields are filled by now whichever branch ran above.
    if (status.st_mtim.tv_sec == status.st_atim.tv_sec) {
        info.fdateLastWrite = info.fdateLastAccess;
        info.ftimeLastWrite = info.ftimeLastAccess;
    } else {
        DosTimeFromHost(status.st_mtim.tv_sec, info.fdateLastWrite, info.ftimeLastWrite);
    }
    const bool directory = S_ISDIR(status.st_mode);
    info.cbFile = directory ? 0 : Clamped(status.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so a sparse
    // file can show less allocated than its length.
    info.cbFileAlloc = directory ? 0 : Clamped(status.st_blocks * STAT_BLOCK);
    info.attrFile = FILE_NORMAL;
    if (directory)
        info.attrFile |= FILE_DIRECTORY;
    // The owner's write bit alone decides, the same test as in ApplyFileStatus, so setting an
    // attribute just read changes nothing.
    if ((status.st_mode & S_IWUSR) == 0)
        info.attrFile |= FILE_READONLY;
}

APIRET ApplyFileStatus(const std::string& path, int fd, const struct stat& current, const FILESTATUS3& wanted)
{
    timespec times[2];
    APIRET rc = WantedTimes(current, wanted, times);
    if (rc != NO_ERROR)
        return rc;
    // With both times omitted no time call is made, so a change of attribute alone cannot fail on
    // one.
    if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) {
        const int result = fd >= 0 ? HostFutimens(fd, times) : HostUtimens(path, times);
        if (result != 0)
            return Os2ErrorFromErrno(errno);
    }
    const bool readOnly = (current.st_mode & S_IWUSR) == 0;
    const bool wantReadOnly = (wanted.attrFile & FILE_READONLY) != 0;
    if (readOnly != wantReadOnly) {
        const mode_t permissions = current.st_mode & PERMISSION_BITS;
        // Read-only takes away all three write bits, but lifting it gives back only the owner's:
        // 0664 becomes 0444, then 0644.
        const mode_t mode = wantReadOnly ? permissions & ~ALL_WRITE : permissions | S_IWUSR;
        const int result = fd >= 0 ? HostFchmod(fd, mode) : HostChmod(path, mode);
        if (result != 0)
            return Os2ErrorFromErrno(errno);
    }
    return NO_ERROR;
}

APIRET ApplyLinkStatus(const std::string& path, const FILESTATUS3& wanted)
{
    struct stat current {};
    // The link's own status, because its times are the ones compared and set below.
    if (HostLstat(path, current) != 0)
        return Os2ErrorFromErrno(errno);
    timespec times[2];
    const APIRET rc = WantedTimes(current, wanted, times);
    if (rc != NO_ERROR)
        return rc;
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) && HostUtimens(path, times) != 0)
        return Os2ErrorFromErrno(errno);
    return NO_ERROR;
}
