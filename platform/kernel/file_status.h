// FILESTATUS3 as the host's file status shows it, and the changes a set call makes to it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os2.h"

void FillFileStatus(const struct stat& status, FILESTATUS3& info);
// Applies the last-write and last-access times (zero fields and unchanged ones are left alone)
// and the read-only attribute of `wanted` to the file at `path`, or to `fd` when it is not -1.
APIRET ApplyFileStatus(const std::string& path, int fd, const struct stat& current, const FILESTATUS3& wanted);
// The same for a host link at `path`: its own times only (a link has no attributes of its own),
// never those of what it points to.
APIRET ApplyLinkStatus(const std::string& path, const FILESTATUS3& wanted);
