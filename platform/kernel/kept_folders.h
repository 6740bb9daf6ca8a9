// The names of host folders as path mapping has seen them, kept between calls. A folder is
// watched through the host's change notices before it is listed, and every notice that has come
// (of a change by this process or any other) is applied before a kept listing is used, so a kept
// answer is never older than the call that uses it. Where notices cannot be had, nothing is kept.
// At exit the notices' last close, which waits for the kernel, is left to a child of the process.
#pragma once

#include <cstdint>
#include <string>

// Applies the notices that came since the last call; to be called before a look-up whose answer
// must be current. False when no notices can be had: nothing is kept then.
bool CatchUpFolders();

enum class KeptLookup { NOT_KEPT, ABSENT, FOUND };

// The host name that stands for an OS/2 name in the kept folder `folder` (a host path): `exact`
// (the name as given, in UTF-8) when it is there, else the first in sorted order of those whose
// code page 850 upper-case form is `key`. As of the last CatchUpFolders.
KeptLookup LookUpKept(const std::string& folder, const std::string& key, const std::string& exact, std::string& host);

enum class KeepResult { KEPT, NOT_A_FOLDER, CANNOT };

// Starts keeping a folder: watched, then listed. NOT_A_FOLDER when the path reaches no folder,
// CANNOT when the host gives no notices for it (the caller then lists it itself): also on a file
// system whose names can change without a notice (a network share, /proc). `inKeptParent` for a
// folder just made in a kept one, so on a file system already found to give notices.
KeepResult KeepFolder(const std::string& folder, bool inKeptParent = false);
bool FolderKept(const std::string& folder);

// A name this process has just made at `path` (a file created, a folder made): the kept listing
// of its folder has it at once, so a look-up of it that follows needs no notice. The notice of
// it still comes, and changes nothing then.
void NoteNameMade(const std::string& path);

// Watches the prefix's devices folder; false when it cannot be watched. DevicesChanges counts
// the changes noticed in it (and every loss of notices), so a drive root found before the count
// moved is found again.
bool WatchDevices(const std::string& devices);
uint64_t DevicesChanges();

// Forgets every kept folder and stops the notices (a reset of the machine, a new prefix).
void ForgetFolders();
