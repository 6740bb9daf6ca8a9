// The platform services the extraction driver calls, on the host's own file system: paths are
// the driver's texts with backslashes turned into slashes and code page 850 into UTF-8. Entry
// names shown in the target field are printed, one a line; message box texts go to stderr.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/app.h"
#include "platform/codepage/cp850.h"
#include "resources/resources.h"

namespace {

constexpr HWND TARGET_ENTRY = 1;   // the one window the driver writes to
// The initialiser goes by position, so TARGET_ENTRY has to stay lined up with the target field's
// handle in AppGlobals. A member inserted before it there would shift the value, and
// WinSetWindowText would then refuse the driver's names.
AppGlobals headlessGlobals = {0, 0, 0, 0, "", "", 0, 0, 0, 0, TARGET_ENTRY};

// Only the separators change: "DATA\A.TXT" becomes "DATA/A.TXT", and a drive letter would stay in
// the text as it is. Replacing after the conversion works byte by byte, because no byte of a
// multi-byte UTF-8 character equals a backslash.
std::string HostPath(PCSZ os2Path)
{
    std::string path = Utf8FromCp850(os2Path);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

// ENOENT here means the file itself is missing. Callers that have a path at hand go through
// MissingError first, which can tell a missing folder apart.
APIRET ErrorOf(int error)
{
    switch (error) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // These host errors all fold into one code, so the driver cannot tell a folder that already
    // exists (EEXIST from mkdir) from a missing permission.
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_GEN_FAILURE;
    }
}

// A missing file whose parent is missing too is "path not found", as OS/2 says it.
APIRET MissingError(const std::string& path)
{
    // With no slash the parent is the current directory, and with the slash at position 0 it is
    // the root, so there is no folder to look for. For "A/B/C.TXT" the folder tested is "A/B".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat parent;
    return stat(path.substr(0, slash).c_str(), &parent) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The stamp is in local time. Seconds are kept in steps of two, so 59 is stored as 29 and reads
// back as 58.
void PackDosTime(time_t when, FDATE& date, FTIME& time)
{
    struct tm local;
    localtime_r(&when, &local);
    // The year field has seven bits counted from 1980, so it is held within 0 to 127, the years
    // 1980 to 2107. Only the year is clamped: a file of 5 May 1975 shows as 5 May 1980.
    const int year = local.tm_year + 1900 < 1980 ? 0 : local.tm_year + 1900 - 1980;
    date.year = static_cast<USHORT>(year > 127 ? 127 : year);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.day = static_cast<USHORT>(local.tm_mday);
    time.hours = static_cast<USHORT>(local.tm_hour);
    time.minutes = static_cast<USHORT>(local.tm_min);
    time.twosecs = static_cast<USHORT>(local.tm_sec / 2);
}

// The reverse of PackDosTime: a stored year of 18 gives tm_year 98, that is 1998, and month 1
// gives tm_mon 0.
time_t UnpackDosTime(const FDATE& date, const FTIME& time)
{
    struct tm local = {};
    local.tm_year = date.year + 1980 - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.twosecs * 2;
    // A negative value makes mktime work out whether summer time applied on that date. A fixed 0
    // would move summer stamps by an hour.
    local.tm_isdst = -1;
    return mktime(&local);
}

// DosQueryPathInfo and DosQueryFileInfo both fill their answer here, so a file looks the same by
// name and by handle. The record is zeroed first, which leaves no stale bytes of the caller's
// buffer in it.
void FillStatus(const struct stat& s, FILESTATUS3& status)
{
    std::memset(&status, 0, sizeof status);
    PackDosTime(s.st_ctime, status.fdateCreation, status.ftimeCreation);
    PackDosTime(s.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
    PackDosTime(s.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
    status.cbFile = static_cast<ULONG>(s.st_size);
    // On Linux st_blocks counts units of 512 bytes whatever the file system's own block size, so 8
    // blocks are 4096 bytes.
    status.cbFileAlloc = static_cast<ULONG>(s.st_blocks * 512);
    status.attrFile = S_ISDIR(s.st_mode) ? FILE_DIRECTORY : FILE_ARCHIVED;
    // The owner's write bit alone stands for the read-only attribute. DosSetPathInfo, DosDelete
    // and DosOpen go by the same bit and have to keep agreeing with this test.
    if ((s.st_mode & S_IWUSR) == 0)
        status.attrFile |= FILE_READONLY;
}

}  // namespace

AppGlobals* appGlobals = &headlessGlobals;

// An id that the table does not hold prints an empty message. Nobody is asked anything: the answer
// is MBID_OK at once, whatever style the caller wanted.
ULONG ShowMessage(ULONG stringId, ULONG /*style*/)
{
    const char* text = "";
    for (ULONG i = 0; i < STRING_TABLE_COUNT; i++) {
        if (STRING_TABLE[i].id == stringId)
            text = STRING_TABLE[i].text;
    }
    std::fprintf(stderr, "message: %s\n", Utf8FromCp850(text).c_str());
    return MBID_OK;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text)
{
    if (hwnd != TARGET_ENTRY)
        return FALSE;
    std::printf("%s\n", Utf8FromCp850(text).c_str());
    // Standard output is fully buffered when it goes to a pipe or a file, so without the flush the
    // names would arrive in blocks, out of step with the messages on standard error.
    std::fflush(stdout);
    return TRUE;
}

// Nothing needs registering, since ShowMessage reads STRING_TABLE directly.
BOOL Os2RegisterResources(const RESOURCEDEF*, ULONG) { return TRUE; }

APIRET DosError(ULONG) { return NO_ERROR; }   // no hard-error pop-ups on a host

APIRET DosQueryPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    // The level and size are checked before the cast below, so a short buffer is never written to.
    if (infoLevel != FIL_STANDARD || infoBufferSize < sizeof(FILESTATUS3))
        return ERROR_INVALID_PARAMETER;
    const std::string path = HostPath(pathName);
    struct stat s;
    // errno is read before MissingError runs, because its own stat call may change it.
    if (stat(path.c_str(), &s) != 0)
        return errno == ENOENT ? MissingError(path) : ErrorOf(errno);
    FillStatus(s, *static_cast<FILESTATUS3*>(infoBuffer));
    return NO_ERROR;
}

// Only the read-only attribute is carried over to the host.
APIRET DosSetPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize, ULONG)
{
    if (infoLevel != FIL_STANDARD || infoBufferSize < sizeof(FILESTATUS3))
        return ERROR_INVALID_PARAMETER;
    const std::string path = HostPath(pathName);
    struct stat s;
    if (stat(path.c_str(), &s) != 0)
        return errno == ENOENT ? MissingError(path) : ErrorOf(errno);
    const auto* status = static_cast<const FILESTATUS3*>(infoBuffer);
    // The mask drops the file type bits, which chmod does not take, and keeps the permission bits
    // with set-id and sticky.
    mode_t mode = s.st_mode & 07777;
    // Setting read-only takes the write bit from everyone, while clearing it gives write back to
    // the owner alone: 0664 becomes 0444, and then 0644.
    mode = (status->attrFile & FILE_READONLY) ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return chmod(path.c_str(), mode) == 0 ? NO_ERROR : ErrorOf(errno);
}

// A read-only file or a directory is not deleted, as on OS/2.
APIRET DosDelete(PCSZ fileName)
{
    const std::string path = HostPath(fileName);
    struct stat s;
    if (stat(path.c_str(), &s) != 0)
        return errno == ENOENT ? MissingError(path) : ErrorOf(errno);
    // The host's unlink looks at the folder's permissions, not the file's, and would remove a
    // read-only file, so the attribute has to be tested here.
    if (S_ISDIR(s.st_mode) || (s.st_mode & S_IWUSR) == 0)
        return ERROR_ACCESS_DENIED;
    return unlink(path.c_str()) == 0 ? NO_ERROR : ErrorOf(errno);
}

APIRET DosCreateDir(PCSZ dirName, PEAOP2)
{
    const std::string path = HostPath(dirName);
    if (mkdir(path.c_str(), 0777) == 0)
        return NO_ERROR;
    // When mkdir says ENOENT, it is a folder above the new one that is missing, hence "path not
    // found". The new folder's mode is 0777 less the process's umask.
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno);
}

APIRET DosOpen(PCSZ fileName, PHFILE file, PULONG action, ULONG, ULONG, ULONG openFlags, ULONG openMode, PEAOP2)
{
    const std::string path = HostPath(fileName);
    // The low two bits of the mode hold the access. The other bits, such as the sharing mode, are
    // not looked at.
    const ULONG access = openMode & 0x3;
    struct stat s;
    const bool exists = stat(path.c_str(), &s) == 0;
    if (!exists && !(openFlags & OPEN_ACTION_CREATE_IF_NEW))
        return ERROR_OPEN_FAILED;
    // OPEN_ACTION_FAIL_IF_EXISTS is zero, so it can only be recognised by comparing the whole
    // two-bit field, not by testing a bit.
    if (exists && (openFlags & 0x3) == OPEN_ACTION_FAIL_IF_EXISTS)
        return ERROR_OPEN_FAILED;
    // Tested before open because the host would let root write to a read-only file and would open
    // a folder for reading.
    if (exists && (S_ISDIR(s.st_mode) || (access != OPEN_ACCESS_READONLY && (s.st_mode & S_IWUSR) == 0)))
        return ERROR_ACCESS_DENIED;
    int flags = access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : access == OPEN_ACCESS_READWRITE ? O_RDWR : O_RDONLY;
    if (!exists)
        flags |= O_CREAT;
    // An existing file is emptied only when replacement is asked for; otherwise its contents stay
    // and writing starts at offset 0.
    if (exists && (openFlags & 0x3) == OPEN_ACTION_REPLACE_IF_EXISTS)
        flags |= O_TRUNC;
    // The descriptor itself serves as the HFILE, so the handle calls below just cast it back. A
    // new file gets mode 0666 less the umask.
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return ErrorOf(errno);
    *file = static_cast<HFILE>(fd);
    if (action != nullptr)
        *action = exists ? FILE_EXISTED : FILE_CREATED;
    return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    if (infoLevel != FIL_STANDARD || infoBufferSize < sizeof(FILESTATUS3))
        return ERROR_INVALID_PARAMETER;
    struct stat s;
    if (fstat(static_cast<int>(file), &s) != 0)
        return ERROR_INVALID_HANDLE;
    FillStatus(s, *static_cast<FILESTATUS3*>(infoBuffer));
    return NO_ERROR;
}

// Sets the last-write and last-access date and time; the rest cannot change on a host.
APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize)
{
    if (infoLevel != FIL_STANDARD || infoBufferSize < sizeof(FILESTATUS3))
        return ERROR_INVALID_PARAMETER;
    const auto* status = static_cast<const FILESTATUS3*>(infoBuffer);
    struct timespec times[2] = {};
    // futimens takes the access time first and the write time second. The nanoseconds stay zero
    // from the initialiser.
    times[0].tv_sec = UnpackDosTime(status->fdateLastAccess, status->ftimeLastAccess);
    times[1].tv_sec = UnpackDosTime(status->fdateLastWrite, status->ftimeLastWrite);
    return futimens(static_cast<int>(file), times) == 0 ? NO_ERROR : ErrorOf(errno);
}

APIRET DosClose(HFILE file) { return close(static_cast<int>(file)) == 0 ? NO_ERROR : ERROR_INVALID_HANDLE; }

// Shares HostPath with the Dos calls, so a name opens the same file either way.
FILE* os2_fopen(PCSZ os2Path, PCSZ mode) { return std::fopen(HostPath(os2Path).c_str(), mode); }

void* os2_calloc(size_t count, size_t size) { return std::calloc(count, size); }

void os2_free(void* block) { std::free(block); }
