// DosDelete and DosCreateDir. A read-only file or a directory is not deleted (a host link at the
// name is deleted itself, never what it points to); a directory is made only below an existing
// one and only where nothing of that name exists.
#include <cerrno>

#include "os2.h"
#include "platform/kernel/call_faults.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/kept_folders.h"
#include "platform/kernel/path_map.h"
#include "platform/kernel/written_file.h"

namespace {

constexpr mode_t NEW_DIRECTORY_MODE = 0777;

}  // namespace

APIRET DosDelete(PCSZ fileName)
{
    ForgetWrittenFile();
    APIRET rc = InjectedError("DosDelete");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapOs2Path(fileName, mapped);
    if (rc != NO_ERROR)
        return rc;
    if (!mapped.exists && !mapped.link)
        return ERROR_FILE_NOT_FOUND;
    // A host link goes itself, whatever it points to and even when it points nowhere; a folder
    // reached through one is a folder.
    const bool folder = mapped.exists && S_ISDIR(mapped.status.st_mode);
    const bool readOnly = !mapped.link && (mapped.status.st_mode & S_IWUSR) == 0;
    if (folder || readOnly)
        return ERROR_ACCESS_DENIED;
    return HostUnlink(mapped.host) == 0 ? NO_ERROR : Os2ErrorFromErrno(errno);
}

APIRET DosCreateDir(PCSZ dirName, PEAOP2 /*extendedAttributes*/)
{
    APIRET rc = InjectedError("DosCreateDir");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapOs2Path(dirName, mapped);
    if (rc != NO_ERROR)
        return rc;
    if (mapped.exists)
        return ERROR_ACCESS_DENIED;
    if (HostMkdir(mapped.host, NEW_DIRECTORY_MODE) != 0)
        return Os2ErrorFromErrno(errno);
    // Kept at once below a kept folder: what is made in it next is then known to be new.
    const size_t slash = mapped.host.find_last_of('/');
    if (slash != std::string::npos && FolderKept(mapped.host.substr(0, slash)))
        KeepFolder(mapped.host, true);
    return NO_ERROR;
}
