// The process-wide settings of the kernel: DosError's hard-error flag, the default drive and the
// current directory of each drive.
#include <atomic>
#include <cstring>

#include "os2.h"
#include "os2emu_files.h"
#include "platform/kernel/call_faults.h"
#include "platform/kernel/drive_map.h"
#include "platform/kernel/hard_errors.h"
#include "platform/kernel/path_map.h"

namespace {

constexpr ULONG HARD_ERROR_BIT = FERR_ENABLEHARDERR;
constexpr ULONG DOS_ERROR_BITS = 0x0003;   // the hard-error bit and the exception bit

// Starts enabled. Atomic, so one thread can ask while another runs DosError, with no lock.
std::atomic<bool> hardErrors{true};

// Drive numbers count from 1: 1 is A, 3 is C, 26 is Z. For 0 or 27 it returns false and leaves
// letter as it was.
bool DriveFromNumber(ULONG diskNumber, char& letter)
{
    if (diskNumber < 1 || diskNumber > static_cast<ULONG>(LAST_DRIVE - FIRST_DRIVE + 1))
        return false;
    letter = static_cast<char>(FIRST_DRIVE + diskNumber - 1);
    return true;
}

}  // namespace

void ResetHardErrors() { hardErrors = true; }

bool Os2HardErrorsEnabled() { return hardErrors; }

APIRET DosError(ULONG error)
{
    // A bit outside the two known ones refuses the call and leaves the flag unchanged. The
    // exception bit is accepted but not stored, so a value with that bit alone turns hard errors
    // off.
    if ((error & ~DOS_ERROR_BITS) != 0)
        return ERROR_INVALID_PARAMETER;
    hardErrors = (error & HARD_ERROR_BIT) != 0;
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG diskNumber)
{
    const APIRET rc = InjectedError("DosSetDefaultDisk");
    if (rc != NO_ERROR)
        return rc;
    char letter;
    // Only the drive's entry is required, so a drive that is not ready can become the default.
    if (!DriveFromNumber(diskNumber, letter) || !DriveKnown(letter))
        return ERROR_INVALID_DRIVE;
    SetDefaultDrive(letter);
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG diskNumber, PULONG logicalDrives)
{
    if (diskNumber == nullptr || logicalDrives == nullptr)
        return ERROR_INVALID_PARAMETER;
    *diskNumber = static_cast<ULONG>(DefaultDrive() - FIRST_DRIVE + 1);
    *logicalDrives = 0;
    // Bit 0 stands for A: with only C and Z present the map is 0x02000004.
    for (char letter = FIRST_DRIVE; letter <= LAST_DRIVE; ++letter)
        if (DriveKnown(letter))
            *logicalDrives |= 1u << (letter - FIRST_DRIVE);
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ dirName)
{
    APIRET rc = InjectedError("DosSetCurrentDir");
    MappedPath mapped;
    if (rc == NO_ERROR)
        rc = MapOs2Path(dirName, mapped);
    if (rc != NO_ERROR)
        return rc;
    if (!mapped.exists || !S_ISDIR(mapped.status.st_mode))
        return ERROR_PATH_NOT_FOUND;
    // The directory is set on the drive the path mapped to; the default drive stays as it is.
    SetCurrentDirectory(mapped.drive, mapped.components);
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG diskNumber, PBYTE dirPath, PULONG dirPathLength)
{
    if (dirPathLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    char letter = DefaultDrive();
    // Number 0 means the default drive, already in letter.
    if (diskNumber != 0 && (!DriveFromNumber(diskNumber, letter) || !DriveKnown(letter)))
        return ERROR_INVALID_DRIVE;
    std::string path;
    // The path has neither drive nor leading backslash: OS2 and DLL give OS2\DLL, which needs 8
    // bytes with its terminator. A root gives an empty string and needs 1.
    for (const std::string& c : CurrentDirectory(letter))
        path += (path.empty() ? "" : "\\") + c;
    const ULONG needed = static_cast<ULONG>(path.size() + 1);
    // The needed length is stored on failure too, so a caller can ask with a null buffer and then
    // retry.
    if (dirPath == nullptr || *dirPathLength < needed) {
        *dirPathLength = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(dirPath, path.c_str(), needed);
    *dirPathLength = needed;
    return NO_ERROR;
}
