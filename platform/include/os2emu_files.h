// The emulated machine's files as tools and tests see them: the prefix, the drive map, the
// mapping between OS/2 paths and host paths, the host-call seam's test hook, the profile and the
// desktop records, and a reset of the layer's process state. Programs never include this header;
// they see only os2.h.
//
// The prefix ($OS2PREFIX, else ~/.os2) holds:
//   dosdevices/x:   one entry per drive letter, usually a link (c: -> ../drive_c, z: -> /)
//   drive_c/        the C: drive of a new prefix
//   os2.ini         the user profile (HINI_USERPROFILE); os2sys.ini the system profile
//   desktop/        one record per desktop object, NNNNNNNN.obj
//   *.lock          os2.ini.lock, os2sys.ini.lock, desktop.lock: the advisory locks (flock) that
//                   make each update of the store beside them one step across processes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2.h"

// ---------------------------------------------------------------------------------------------
// The layer's process state.
// ---------------------------------------------------------------------------------------------

// Sets up the emulated machine without the start-up main: finds the prefix and creates it on
// first use. Returns 0, or the OS/2 error code of what could not be made. The layer's calls also
// do this themselves on first use.
OS2EMU_API uint32_t Os2InitializeLayer();
// Forgets the prefix (so $OS2PREFIX is read again), the default drive and the current
// directories, the DosError flag and every open DosOpen handle. For tests in one process.
OS2EMU_API void Os2ResetLayer();
// The start-up's work between the host main and the program's main: sets up the prefix, makes
// the host's working directory the current directory where a drive reaches it, turns argv[0]
// into the OS/2 path of the running executable and calls `programMain`. Its result is the exit
// code; OS2_EXIT_NO_PREFIX when the prefix cannot be made.
constexpr int OS2_EXIT_NO_PREFIX = 71;
OS2EMU_API int Os2RunProgram(int argc, char* argv[], int (*programMain)(int argc, char* argv[]));
// True while hard-error pop-ups are on (DosError's flag).
OS2EMU_API bool Os2HardErrorsEnabled();

// ---------------------------------------------------------------------------------------------
// The prefix and the drive map.
// ---------------------------------------------------------------------------------------------

// The prefix directory (host path, no trailing slash), created when missing. Empty when it cannot
// be made.
OS2EMU_API std::string Os2PrefixPath();
// Sets up the layer on the prefix as it is, for tools that only look: makes nothing. 0 when the
// prefix is a folder with its dosdevices; 3 (path not found) when there is none; else the OS/2
// error of what could not be looked at. `prefix` is the host path looked at, also on failure.
OS2EMU_API uint32_t Os2OpenExistingPrefix(std::string& prefix);

struct Os2Drive {
    char letter;              // 'A'..'Z'
    std::string entry;        // host path of the dosdevices entry
    std::string target;       // what the entry links to (as the link says), or the entry itself
    bool ready;               // the entry reaches a directory
};
// The drives of the prefix, by letter.
OS2EMU_API std::vector<Os2Drive> Os2ListDrives();

// The host path (UTF-8) that an OS/2 path (code page 850) stands for, found case-insensitively;
// a last component that does not exist keeps the case it was given in. Returns 0 or the OS/2
// error (3 for a missing parent, 15 for an unknown drive, 123 for a bad name, 206 for a path too
// long). `exists` tells whether the path names something on the host.
OS2EMU_API uint32_t Os2HostPathOf(const char* os2Path, std::string& hostPath, bool& exists);
// The OS/2 path (code page 850) of a host path, through the `z:` drive when there is one, else
// through the drive whose root holds it. False when no drive reaches it or a name has no code
// page 850 form.
OS2EMU_API bool Os2PathOfHost(const std::string& hostPath, std::string& os2Path);

// ---------------------------------------------------------------------------------------------
// The host-call seam. Every host call of the file layer (open, read, write, close, lseek, stat,
// fstat, ftruncate, chmod, fchmod, utimens, futimens, mkdir, unlink, rename, link, symlink, readlink, fsync,
// opendir, flock) goes through it under the name "host.<call>". OS2FAULT names fail them with a fixed
// errno value each (host.write delivers half the bytes, as a disk that fills up during the write);
// a test hook decides per call.
// ---------------------------------------------------------------------------------------------

struct Os2HostOutcome {
    int error;       // nonzero: the call fails with this errno value
    long maxBytes;   // read and write: deliver at most this many bytes; negative: no limit
};
// Called before each host call with its name ("host.write"); returns what the call is to do.
typedef Os2HostOutcome (*Os2HostHook)(const char* callName, void* context);
// Installs the hook (nullptr removes it). The hook is asked before OS2FAULT.
OS2EMU_API void Os2SetHostHook(Os2HostHook hook, void* context);

// ---------------------------------------------------------------------------------------------
// The profile and the desktop records.
// ---------------------------------------------------------------------------------------------

struct Os2ProfileEntry {
    std::string app;     // code page 850
    std::string key;
    std::string value;
};
// Every entry of the user profile, in file order.
OS2EMU_API std::vector<Os2ProfileEntry> Os2ReadUserProfile();
// The same, or the OS/2 error of a profile that cannot be read (a FIFO, a device or a folder at
// its name is refused with 5), `unreadable` then being its host path. A missing one is empty.
OS2EMU_API uint32_t Os2LoadUserProfile(std::vector<Os2ProfileEntry>& entries, std::string& unreadable);
// Host path of the user profile file.
OS2EMU_API std::string Os2UserProfilePath();

struct Os2DesktopObject {
    uint32_t handle;
    std::string className;   // code page 850, as WinCreateObject got them
    std::string title;
    std::string setup;
    std::string location;
};
// Every desktop object record, by handle.
OS2EMU_API std::vector<Os2DesktopObject> Os2ListDesktopObjects();
// The same, or the OS/2 error of the folder or the record that cannot be read, whose host path
// `unreadable` then is.
OS2EMU_API uint32_t Os2LoadDesktopObjects(std::vector<Os2DesktopObject>& objects, std::string& unreadable);
