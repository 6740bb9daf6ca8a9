/*
 * Turns a slash-separated host path into a backslash-separated code page 850 name, one component
 * at a time, and folds finished names for comparison. The component checks run on the UTF-8 bytes
 * before joining; conversion and the length limit come last, on the joined whole. NameKey expects
 * a name that is already converted, since it folds byte by byte in code page 850.
 */
#include "tools/archive_writer/archive_names.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/entry_verdict.h"
#include "platform/codepage/cp850.h"

namespace writer {

namespace {
// Characters no OS/2 file name may hold; a backslash would also split the name in two.
constexpr const char* FORBIDDEN_IN_NAMES = "\\:*?\"<>|";
constexpr unsigned char FIRST_PRINTABLE = 0x20;
}  // namespace

bool ArchiveName(const std::string& relativePath, std::string& name, std::string& reason)
{
    name.clear();
    if (relativePath.empty()) {
        reason = "is empty";
        return false;
    }
    if (relativePath[0] == '/') {
        reason = "is absolute: names are relative to the root";
        return false;
    }
    std::string joined;
    size_t start = 0;
    for (;;) {
        const size_t slash = relativePath.find('/', start);
        const std::string component =
            relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A doubled or trailing slash ends up here: for "a/" the second search starts at index 2,
        // the end of the string, and yields an empty component.
        if (component.empty()) {
            reason = "has an empty component";
            return false;
        }
        if (component == "." || component == "..") {
            reason = "has a \"" + component + "\" component";
            return false;
        }
        if (IsDeviceName(component.data(), component.size())) {
            reason = "names an OS/2 device (\"" + component + "\")";
            return false;
        }
        // OS/2 would take "A." and "A " for A, beside which they could not be installed.
        if (EndsInDotOrBlank(component.data(), component.size())) {
            reason = "has a component ending in a dot or blank (\"" + component + "\")";
            return false;
        }
        for (unsigned char c : component) {
            // `c` is unsigned so that bytes from 0x80 up, parts of multi-byte UTF-8 characters,
            // pass here and are left to the conversion.
            if (c < FIRST_PRINTABLE || std::strchr(FORBIDDEN_IN_NAMES, c) != nullptr) {
                reason = "holds a character OS/2 names cannot hold";
                return false;
            }
        }
        if (!joined.empty())
            joined += '\\';
        joined += component;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (!Cp850FromUtf8(joined, name)) {
        name.clear();
        reason = "cannot be spelt in code page 850";
        return false;
    }
    // Measured after conversion, because a character such as é takes two bytes in UTF-8 but one in
    // code page 850.
    if (name.size() > MAX_NAME_LENGTH) {
        reason = "is longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes in code page 850";
        name.clear();
        return false;
    }
    return true;
}

std::string NameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(Cp850Upper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace writer
