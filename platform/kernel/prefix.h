// The prefix directory that holds the emulated machine ($OS2PREFIX, default ~/.os2), made on
// first use with a C: drive (dosdevices/c: -> ../drive_c) and the host's root as Z: (z: -> /).
#pragma once

#include <string>

#include "os2.h"

// The prefix's host path, made when missing; NO_ERROR or the OS/2 code of what failed.
APIRET EnsurePrefix(std::string& prefix);
// Takes the prefix as it is, making nothing: NO_ERROR when it is a folder with its dosdevices,
// ERROR_PATH_NOT_FOUND when there is none, else the OS/2 code of what could not be looked at.
// `prefix` is the host path looked at, also on failure. The layer's calls then use it as it is
// until ForgetPrefix.
APIRET OpenExistingPrefix(std::string& prefix);
// Forgets the prefix found, so the next call reads $OS2PREFIX again.
void ForgetPrefix();

// Entries of the prefix.
inline constexpr const char* PREFIX_DOSDEVICES = "dosdevices";
inline constexpr const char* PREFIX_DRIVE_C = "drive_c";
inline constexpr const char* PREFIX_USER_PROFILE = "os2.ini";
inline constexpr const char* PREFIX_SYSTEM_PROFILE = "os2sys.ini";
inline constexpr const char* PREFIX_DESKTOP = "desktop";
