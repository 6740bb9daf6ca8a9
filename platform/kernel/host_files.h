// Whole small files of the prefix (the profile, desktop records) read and written through the
// host-call seam. Failures leave errno set.
#pragma once

#include <sys/types.h>

#include <string>

// The file's bytes; false when it cannot be read (errno ENOENT when it does not exist).
bool ReadWholeFile(const std::string& path, std::string& content);
// Replaces the file in one step: a temporary file beside it, written, flushed, renamed over it.
// The old file stays as it was when anything fails. A new file gets `mode`, a replaced one keeps
// its permissions.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode);
// Makes a new file with the content, in one step; false with EEXIST when the name is taken.
bool CreateNewFile(const std::string& path, const std::string& content, mode_t mode);
