// DosQueryPathInfo, DosSetPathInfo, DosQueryFileInfo, DosSetFileInfo: the standard file
// information (FIL_STANDARD) of a file by OS/2 path or by handle.
#include <cerrno>

#include "os2.h"
#include "platform/kernel/call_faults.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/file_handles.h"
#include "platform/kernel/file_status.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"

namespace {

// The level is judged before the buffer, so an unsupported level gives ERROR_INVALID_LEVEL even
// with a null buffer. The caller supplies the code for a short buffer, since queries and sets
// report it differently. After NO_ERROR the buffer can be used as a FILESTATUS3; a larger one
// passes too.
APIRET CheckBuffer(ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize, APIRET tooSmall)
{
    if (infoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (infoBuffer == nullptr || infoBufferSize < sizeof(FILESTATUS3))
        return tooSmall;
    return NO_ERROR;
}

// The handle's file as the host shows it now: through its descriptor, or by its name.
int CurrentStatus(const OpenFile& open, struct stat& status)
{
    return open.fd >= 0 ? HostFstat(open.fd, status) : HostLstat(open.host, status);
}

// A path that maps but reaches nothing is an error here. That includes a host link pointing
// nowhere, which DosDelete accepts.
APIRET MapExisting(PCSZ pathName, MappedPath& mapped)
{
    const APIRET rc = MapOs2Path(pathName, mapped);
    if (rc != NO_ERROR)
        return rc;
    return mapped.exists ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}

}  // namespace

APIRET DosQueryPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    // Arguments are checked before the injected fault, so a bad level or buffer keeps its own
    // error while a fault is active.
    APIRET rc = CheckBuffer(infoLevel, infoBuffer, infoBufferSize, ERROR_BUFFER_OVERFLOW);
    if (rc == NO_ERROR)
        rc = InjectedError("DosQueryPathInfo");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapExisting(pathName, mapped);
    // The caller's buffer is written only when every step before has succeeded.
    if (rc == NO_ERROR)
        FillFileStatus(mapped.status, *static_cast<FILESTATUS3*>(infoBuffer));
    return rc;
}

APIRET DosSetPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize, ULONG /*options*/)
{
    APIRET rc = CheckBuffer(infoLevel, infoBuffer, infoBufferSize, ERROR_INVALID_PARAMETER);
    if (rc == NO_ERROR)
        rc = InjectedError("DosSetPathInfo");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapExisting(pathName, mapped);
    if (rc != NO_ERROR)
        return rc;
    const FILESTATUS3& wanted = *static_cast<const FILESTATUS3*>(infoBuffer);
    // A host link is changed by its own path. For other files -1 takes the place of the descriptor
    // that DosSetFileInfo passes, as no handle is involved.
    return mapped.link ? ApplyLinkStatus(mapped.host, wanted) : ApplyFileStatus(mapped.host, -1, mapped.status, wanted);
}

APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    APIRET rc = CheckBuffer(infoLevel, infoBuffer, infoBufferSize, ERROR_BUFFER_OVERFLOW);
    if (rc == NO_ERROR)
        rc = InjectedError("DosQueryFileInfo");
    OpenFile open;
    if (rc == NO_ERROR && !FindHandle(file, open))
        rc = ERROR_INVALID_HANDLE;
    // The status the descriptor showed at the open, when nothing was set through the handle
    // since, answers at no host call.
    struct stat status = open.status;
    if (rc == NO_ERROR && !open.statusKnown && CurrentStatus(open, status) != 0)
        rc = Os2ErrorFromErrno(errno);
    if (rc == NO_ERROR) {
        FillFileStatus(status, *static_cast<FILESTATUS3*>(infoBuffer));
        KeepHandleStatus(file, &status);
    }
    return rc;
}

APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    APIRET rc = CheckBuffer(infoLevel, infoBuffer, infoBufferSize, ERROR_INVALID_PARAMETER);
    if (rc == NO_ERROR)
        rc = InjectedError("DosSetFileInfo");
    OpenFile open;
    if (rc == NO_ERROR && !FindHandle(file, open))
        rc = ERROR_INVALID_HANDLE;
    if (rc == NO_ERROR && !open.writable)
        rc = ERROR_ACCESS_DENIED;   // changing a file's information needs write access
    if (rc != NO_ERROR)
        return rc;
    const FILESTATUS3& wanted = *static_cast<const FILESTATUS3*>(infoBuffer);
    if (open.link)
        return ApplyLinkStatus(open.host, wanted);
    // The status the handle last showed is taken as the file's, so that setting costs one host
    // call; a change another program makes between the query and the set is not seen.
    struct stat status = open.status;
    if (!open.statusKnown && CurrentStatus(open, status) != 0)
        return Os2ErrorFromErrno(errno);
    KeepHandleStatus(file, nullptr);
    rc = ApplyFileStatus(open.host, open.fd, status, wanted);
    // A handle by name whose file another program took away meanwhile: nothing is left to change.
    return open.fd < 0 && rc == ERROR_FILE_NOT_FOUND ? NO_ERROR : rc;
}
