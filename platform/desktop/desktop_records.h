// The desktop's objects as records of the prefix: desktop/NNNNNNNN.obj, one file per object, the
// number being its handle, with key=value lines (class, title, location, setup) whose values are
// escaped as the profile's are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2emu_files.h"

// The folder of the records, or empty when there is no prefix. `make` creates it when missing.
std::string DesktopFolder(bool make);
std::vector<Os2DesktopObject> ReadDesktopObjects(const std::string& folder);
// Writes a new record under the next free handle; 0 on failure.
uint32_t AddDesktopObject(const std::string& folder, Os2DesktopObject object);
// Rewrites the record of `object.handle`.
bool ReplaceDesktopObject(const std::string& folder, const Os2DesktopObject& object);
