// DosMove: a file or directory renamed or moved to another directory of the same drive. As on
// OS/2 it never replaces anything: a destination that exists in any case, a host link of that
// name included (dangling or not), refuses the move, so nothing is ever written through a link.
// Only a change of case of the same name renames an entry onto "itself"; a file already under
// both names (a move cut short between its two steps) keeps only the new one.
#include <cerrno>

#include "os2.h"
#include "platform/codepage/cp850.h"
#include "platform/kernel/call_faults.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"
#include "platform/kernel/written_file.h"

namespace {

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The host's refusals as OS/2 gives them for a move.
APIRET MoveError(int hostError)
{
    switch (hostError) {
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;   // another host file system under the same drive
    case EINVAL:                        // a directory into its own subtree
    case EEXIST:                        // the name was taken meanwhile
    case ENOTEMPTY:
        return ERROR_ACCESS_DENIED;
    default:
        return Os2ErrorFromErrno(hostError);
    }
}

// One step where the file system can do it: the entry never has two names, and a name that
// appeared meanwhile is never replaced. Elsewhere a file gets its new name as a second link
// before the old one goes, and a directory, which takes no second link, is renamed.
APIRET MoveEntry(const std::string& from, const std::string& to, bool directory)
{
    if (HostRenameNoReplace(from, to) == 0)
        return NO_ERROR;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return MoveError(errno);
    if (directory)
        return HostRename(from, to) == 0 ? NO_ERROR : MoveError(errno);
    if (HostLink(from, to) != 0)
        return MoveError(errno);
    if (HostUnlink(from) != 0) {
        const int error = errno;
        HostUnlink(to);
        return MoveError(error);
    }
    return NO_ERROR;
}

// The host path of the destination's folder: the destination's host path less its last name.
std::string FolderOf(const std::string& hostPath) { return hostPath.substr(0, hostPath.rfind('/')); }

// True when both host paths name one entry of one folder, whatever links lead to the folder.
bool SameDirectoryEntry(const std::string& a, const std::string& b)
{
    const std::string nameA = a.substr(a.rfind('/') + 1);
    const std::string nameB = b.substr(b.rfind('/') + 1);
    if (nameA != nameB)
        return false;
    struct stat folderA {};
    struct stat folderB {};
    return HostStat(FolderOf(a), folderA) == 0 && HostStat(FolderOf(b), folderB) == 0 && SameEntry(folderA, folderB);
}

}  // namespace

APIRET DosMove(PCSZ oldName, PCSZ newName)
{
    ForgetWrittenFile();
    APIRET rc = InjectedError("DosMove");
    MappedPath from;
    MappedPath to;
    if (rc == NO_ERROR)
        rc = MapOs2Path(oldName, from);
    if (rc == NO_ERROR)
        rc = MapOs2Path(newName, to);
    if (rc != NO_ERROR)
        return rc;
    struct stat source {};
    if (from.components.empty() || to.components.empty())
        return ERROR_ACCESS_DENIED;   // a drive's root
    if (HostLstat(from.host, source) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (from.drive != to.drive)
        return ERROR_NOT_SAME_DEVICE;
    const bool directory = S_ISDIR(source.st_mode);

    struct stat existing {};
    if (HostLstat(to.host, existing) != 0)
        return MoveEntry(from.host, to.host, directory);
    if (!SameEntry(source, existing))
        return ERROR_ACCESS_DENIED;
    // The file under both names: a move stopped between its two steps, which the old name's
    // going now ends.
    if (!directory && !SameDirectoryEntry(from.host, to.host))
        return HostUnlink(from.host) == 0 ? NO_ERROR : MoveError(errno);
    // The same entry under another case: it takes the case given.
    const std::string renamed = FolderOf(to.host) + "/" + Utf8FromCp850(to.components.back());
    if (renamed == from.host)
        return NO_ERROR;
    return HostRename(from.host, renamed) == 0 ? NO_ERROR : MoveError(errno);
}
