// The handles that DosOpen gives out: each stands for one open host descriptor, whose number is
// the handle's value, or for a file by name with no descriptor (the date step's handle on a file
// this process has just written), numbered above every descriptor. Only handles opened through
// DosOpen are valid.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os2.h"

struct OpenFile {
    int fd = -1;             // none for a handle by name
    std::string host;        // host path, for messages and tests
    bool writable = false;   // opened with write access
    bool link = false;       // opened through a host link at its last name
    bool statusKnown = false;
    struct stat status {};   // as last seen through this handle, when statusKnown
};

HFILE AddHandle(const OpenFile& file);
// The file of a handle, or false when the handle is not open.
bool FindHandle(HFILE handle, OpenFile& file);
// Keeps the status last seen through the handle, or forgets it (nullptr).
void KeepHandleStatus(HFILE handle, const struct stat* status);
// Removes the handle; false when it was not open.
bool TakeHandle(HFILE handle, OpenFile& file);
// Closes every handle still open.
void CloseAllHandles();
