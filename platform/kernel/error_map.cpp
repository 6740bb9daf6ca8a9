/*
 * Folds host errno values into a smaller set of OS/2 codes with one switch that keeps no state.
 * Several errno values can share a code, so the result can't be turned back into the errno it came
 * from.
 */
#include "platform/kernel/error_map.h"

#include <cerrno>

APIRET Os2ErrorFromErrno(int hostError)
{
    switch (hostError) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return ERROR_NOT_READY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // EIO shares the default branch, so a value with no case above still comes out as a failure
    // and never as NO_ERROR.
    case EIO:
    default:
        return ERROR_GEN_FAILURE;
    }
}
