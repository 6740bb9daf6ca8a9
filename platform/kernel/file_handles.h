// The handles that DosOpen gives out: each stands for one open host descriptor. The handle's
// value is the descriptor's number, but only handles opened through DosOpen are valid.
#pragma once

#include <string>

#include "os2.h"

struct OpenFile {
    int fd = -1;
    std::string host;        // host path, for messages and tests
    bool writable = false;   // opened with write access
};

HFILE AddHandle(const OpenFile& file);
// The file of a handle, or false when the handle is not open.
bool FindHandle(HFILE handle, OpenFile& file);
// Removes the handle; false when it was not open.
bool TakeHandle(HFILE handle, OpenFile& file);
// Closes every handle still open.
void CloseAllHandles();
