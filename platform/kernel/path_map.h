// OS/2 paths (code page 850; drive letter, backslashes or slashes, relative to the current drive
// and directory) mapped to host paths (UTF-8). Each component is found in any case; a name that
// does not exist keeps the case it was given in.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os2.h"
#include "platform/kernel/drive_map.h"

// The longest OS/2 path with its terminating NUL, and the longest name in it.
constexpr size_t OS2_MAX_PATH = 260;
constexpr size_t OS2_MAX_NAME = 255;

struct MappedPath {
    char drive = 0;                 // upper-case letter
    PathComponents components;      // the absolute OS/2 path below the drive's root
    std::string host;               // host path
    bool exists = false;            // `host` names something; `status` then describes it
    bool link = false;              // the last name is a host link, followed for `exists` and `status`
    struct stat status {};
};

// Splits an OS/2 path into drive and absolute components, each without its trailing dots and
// blanks: NO_ERROR, ERROR_PATH_NOT_FOUND for an empty path or a device name (CON, LPT1.TXT, ...)
// on the way, ERROR_ACCESS_DENIED for a device name at the end, ERROR_INVALID_NAME,
// ERROR_FILENAME_EXCED_RANGE.
APIRET ParseOs2Path(const char* os2Path, char& drive, PathComponents& components);
// Parses and finds the path on the host. A missing last component is not an error (`exists` is
// false); a missing or non-directory parent is ERROR_PATH_NOT_FOUND.
APIRET MapOs2Path(const char* os2Path, MappedPath& mapped);
// The host path of an absolute OS/2 path given as drive and components.
APIRET MapComponents(char drive, const PathComponents& components, MappedPath& mapped);

// The OS/2 path of a host path. With `preferZ` the `z:` drive is taken when it reaches the path;
// otherwise (or without one) the drive with the longest root that holds it.
bool Os2PathFromHost(const std::string& hostPath, bool preferZ, char& drive, PathComponents& components);
// "C:\A\B" from drive and components.
std::string JoinOs2Path(char drive, const PathComponents& components);
