// DosOpen and DosClose: host descriptors behind OS/2 file handles, opened by OS/2 path with the
// platform's open flags (what to do when the file exists, when it is new) and access mode.
#include <fcntl.h>

#include <cerrno>

#include "os2.h"
#include "platform/kernel/call_faults.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/file_handles.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"
#include "platform/kernel/written_file.h"

namespace {

constexpr ULONG ACTION_IF_EXISTS_MASK = 0x000F;
constexpr ULONG ACTION_IF_NEW_SHIFT = 4;
constexpr ULONG ACTION_IF_NEW_MASK = 0x000F;
constexpr ULONG ACCESS_MASK = 0x0007;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t NEW_READONLY_FILE_MODE = 0444;

int HostAccess(ULONG access)
{
    return access == OPEN_ACCESS_READONLY ? O_RDONLY : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
}

// Opens the mapped file as the flags and the access mode ask; the handle's file and the action.
APIRET OpenMapped(const MappedPath& mapped, ULONG fileSize, ULONG attribute, ULONG ifExists, ULONG ifNew, ULONG access,
                  OpenFile& open, ULONG& taken)
{
    APIRET rc = NO_ERROR;
    int flags = HostAccess(access) | O_NOFOLLOW;
    mode_t mode = (attribute & FILE_READONLY) != 0 ? NEW_READONLY_FILE_MODE : NEW_FILE_MODE;
    // A host link at the name is replaced by a file of its own when the file is to be replaced or
    // made, never written through. Opened as it is, the handle stands for the link: its status is
    // what the link reaches, its changes go to the link itself, and nothing is opened through it.
    const bool replaceLink = mapped.link && (mapped.exists ? ifExists == OPEN_ACTION_REPLACE_IF_EXISTS
                                                           : ifNew == (OPEN_ACTION_CREATE_IF_NEW >> ACTION_IF_NEW_SHIFT));
    if (mapped.exists && S_ISDIR(mapped.status.st_mode))
        return ERROR_ACCESS_DENIED;
    // Only a regular file is opened as a file: a FIFO, a socket or a device is never opened.
    if (mapped.exists && !replaceLink && !S_ISREG(mapped.status.st_mode))
        return ERROR_ACCESS_DENIED;
    bool created = false;
    if (replaceLink) {
        if (HostUnlink(mapped.host) != 0 && errno != ENOENT)
            return Os2ErrorFromErrno(errno);
        flags |= O_CREAT | O_EXCL;
        taken = mapped.exists ? FILE_TRUNCATED : FILE_CREATED;
        created = true;
    } else if (mapped.exists) {
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
            return ERROR_OPEN_FAILED;
        const bool readOnly = (mapped.status.st_mode & S_IWUSR) == 0;
        if (readOnly && (access != OPEN_ACCESS_READONLY || ifExists == OPEN_ACTION_REPLACE_IF_EXISTS))
            return ERROR_ACCESS_DENIED;
        if (mapped.link)
            flags = O_PATH;   // for the status of what it reaches: nothing is opened through it
        else if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS)
            flags |= O_TRUNC;
        taken = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS ? FILE_TRUNCATED : FILE_EXISTED;
        mode = NEW_FILE_MODE;
    } else {
        if (ifNew != (OPEN_ACTION_CREATE_IF_NEW >> ACTION_IF_NEW_SHIFT))
            return ERROR_OPEN_FAILED;
        flags |= O_CREAT | O_EXCL;
        taken = FILE_CREATED;
        created = true;
    }

    // A name swapped for a link, a FIFO or a device since it was looked up is refused here
    // (O_NOFOLLOW, the descriptor's type); a file this call made needs no look.
    struct stat status = mapped.status;
    const int fd = created ? HostOpen(mapped.host, flags, mode) : OpenRegularFile(mapped.host, flags, mode, status);
    if (fd < 0)
        return Os2ErrorFromErrno(errno);
    if (taken != FILE_EXISTED && fileSize > 0 && HostFtruncate(fd, static_cast<off_t>(fileSize)) != 0) {
        rc = Os2ErrorFromErrno(errno);
        HostClose(fd);
        return rc;
    }
    open = OpenFile{fd, mapped.host, access != OPEN_ACCESS_READONLY};
    open.link = mapped.link && !replaceLink;
    // The status the descriptor showed at the open is what the handle shows until it is asked again.
    open.statusKnown = taken == FILE_EXISTED;
    open.status = status;
    return NO_ERROR;
}

// The date step's handle on the file this process has just written and closed: it opens
// nothing. Its status is what the look-up found, or, when another program has taken the name
// away since, what was noted at the stream's close; its changes go by name, never through a link.
// False when the name holds something else now (a link, a FIFO, a read-only file to be written):
// that is opened as it is.
bool OpenWrittenByName(const MappedPath& mapped, ULONG ifExists, ULONG access, OpenFile& open)
{
    if (ifExists != OPEN_ACTION_OPEN_IF_EXISTS) {
        ForgetWrittenFile();
        return false;
    }
    struct stat noted {};
    if (!TakeWrittenFile(mapped.host, noted))
        return false;
    const bool taken = !mapped.exists && !mapped.link;
    const bool plain = mapped.exists && !mapped.link && S_ISREG(mapped.status.st_mode) &&
                       (access == OPEN_ACCESS_READONLY || (mapped.status.st_mode & S_IWUSR) != 0);
    if (!taken && !plain)
        return false;
    open = OpenFile{-1, mapped.host, access != OPEN_ACCESS_READONLY};
    open.statusKnown = true;
    open.status = taken ? noted : mapped.status;
    return true;
}

}  // namespace

APIRET DosOpen(PCSZ fileName, PHFILE file, PULONG action, ULONG fileSize, ULONG attribute, ULONG openFlags,
               ULONG openMode, PEAOP2 /*extendedAttributes*/)
{
    const ULONG ifExists = openFlags & ACTION_IF_EXISTS_MASK;
    const ULONG ifNew = (openFlags >> ACTION_IF_NEW_SHIFT) & ACTION_IF_NEW_MASK;
    const ULONG access = openMode & ACCESS_MASK;
    if (file == nullptr || action == nullptr || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        (ifNew << ACTION_IF_NEW_SHIFT) > OPEN_ACTION_CREATE_IF_NEW || (ifExists == 0 && ifNew == 0) ||
        access > OPEN_ACCESS_READWRITE)
        return ERROR_INVALID_PARAMETER;
    APIRET rc = InjectedError("DosOpen");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapOs2Path(fileName, mapped);
    if (rc != NO_ERROR)
        return rc;
    OpenFile open;
    ULONG taken = FILE_EXISTED;
    if (!OpenWrittenByName(mapped, ifExists, access, open)) {
        rc = OpenMapped(mapped, fileSize, attribute, ifExists, ifNew, access, open, taken);
        if (rc != NO_ERROR)
            return rc;
    }
    *file = AddHandle(open);
    *action = taken;
    return NO_ERROR;
}

APIRET DosClose(HFILE file)
{
    const APIRET rc = InjectedError("DosClose");
    if (rc != NO_ERROR)
        return rc;
    OpenFile open;
    if (!TakeHandle(file, open))
        return ERROR_INVALID_HANDLE;
    if (open.fd < 0)
        return NO_ERROR;   // a handle by name holds no descriptor
    return HostClose(open.fd) == 0 ? NO_ERROR : Os2ErrorFromErrno(errno);
}
