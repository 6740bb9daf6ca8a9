// Whole small files of the prefix (the profile, desktop records) read and written through the
// host-call seam. Failures leave errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Opens what the layer reads or writes as a file. It never waits on a FIFO (O_NONBLOCK, which
// changes nothing for a regular file), and anything but a regular file (a FIFO, a socket, a
// device) is refused with EACCES (a folder with EISDIR) once the descriptor shows it; `status`
// is the descriptor's.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, struct stat& status);
// The file's bytes; false when it cannot be read (errno ENOENT when it does not exist).
bool ReadWholeFile(const std::string& path, std::string& content);
// Replaces the file in one step: a temporary file beside it, written, flushed, renamed over it.
// The old file stays as it was, and no temporary file is left, when any one host call fails. A
// new file gets `mode`, a replaced one keeps its permissions. Callers hold the store's lock
// (LockStore): the temporary file's name is one per file.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode);
