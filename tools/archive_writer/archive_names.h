// Entry names: a host path relative to the archive's root, in UTF-8 with slashes, becomes the
// archive's name in code page 850 with backslashes, or is refused with the reason.
#pragma once

#include <string>

namespace writer {

// False with `reason` ("cannot be spelt in code page 850", ...) when the path cannot be stored:
// empty, absolute, with an empty, "." or ".." component, with a character an OS/2 name cannot
// hold, naming an OS/2 device (CON, NUL, LPT1, ...) or ending in a dot or blank (which OS/2
// drops), not in code page 850, or longer than 259
// bytes once converted.
bool ArchiveName(const std::string& relativePath, std::string& name, std::string& reason);

// The form two names share when OS/2, which ignores case, would take them for the same file.
std::string NameKey(const std::string& name);

}  // namespace writer
