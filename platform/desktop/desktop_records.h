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
// Every readable record of the folder, by handle, and the handle a new record gets; false when
// the folder or a record cannot be read (a missing folder has no objects), errno set and
// `unreadable`, when given, its host path.
bool ReadDesktopObjects(const std::string& folder, std::vector<Os2DesktopObject>& objects, uint32_t& nextHandle,
                        std::string* unreadable = nullptr);
// Writes the record of `object.handle` in one step, new or replacing the one there.
bool WriteDesktopObject(const std::string& folder, const Os2DesktopObject& object);
