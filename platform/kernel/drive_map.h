// Drive letters of the emulated machine: entries of the prefix's dosdevices/ folder, the default
// drive and each drive's current directory.
#pragma once

#include <string>
#include <vector>

#include "os2.h"

// OS/2 path components (code page 850) below a drive's root.
using PathComponents = std::vector<std::string>;

constexpr char FIRST_DRIVE = 'A';
constexpr char LAST_DRIVE = 'Z';
constexpr char INITIAL_DRIVE = 'C';

// The host path of the dosdevices entry of `letter` (upper case): NO_ERROR, ERROR_INVALID_DRIVE
// without an entry, ERROR_NOT_READY when the entry reaches no directory.
APIRET DriveRoot(char letter, std::string& root);
// The same, found on the host each time.
APIRET FindDriveRoot(char letter, std::string& root);
// The same as found when last looked for, while no change to the devices folder was noticed
// (as of the last CatchUpFolders). `settled` when it is the entry of the first spelling ("c:"),
// which no other entry can displace: a host call that reaches a path through it then has the
// current answer without catching up.
APIRET KeptDriveRoot(char letter, std::string& root, bool& settled);
// True when the prefix has an entry for the drive (whether or not it is ready).
bool DriveKnown(char letter);

char DefaultDrive();
void SetDefaultDrive(char letter);
PathComponents CurrentDirectory(char letter);
void SetCurrentDirectory(char letter, const PathComponents& directory);
// Back to drive C: with every current directory at its root.
void ResetDrives();
