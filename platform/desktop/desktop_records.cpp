/*
 * Turns desktop objects into text records and back, one file per object, in a folder under the
 * prefix. A write formats the object and hands the text to ReplaceFile; a read lists the folder,
 * takes each handle from its file name, parses the text and sorts the result by handle. The handle
 * is stored in the name alone, never in the text. No lock is taken here: a caller that picks
 * nextHandle and then writes must hold one across both calls, as WinCreateObject does.
 */
#include "platform/desktop/desktop_records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/kernel/error_map.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/prefix.h"
#include "platform/profile/escaped_text.h"

namespace {

constexpr mode_t RECORD_MODE = 0644;
constexpr mode_t FOLDER_MODE = 0755;
constexpr const char* RECORD_SUFFIX = ".obj";
constexpr size_t HANDLE_DIGITS = 8;
constexpr uint32_t MAX_HANDLE = 99999999;   // the most that HANDLE_DIGITS hold

// Handle 7 gives "00000007.obj". The buffer holds eight digits and the terminator, so a larger
// handle would be cut to its first eight digits and name another record; WriteDesktopObject
// refuses those first.
std::string RecordPath(const std::string& folder, uint32_t handle)
{
    char name[HANDLE_DIGITS + 1];
    std::snprintf(name, sizeof name, "%08u", handle);
    return folder + "/" + name + RECORD_SUFFIX;
}

// The handle of a record's file name, or 0 when the name is not a record's.
uint32_t HandleOfName(const std::string& name)
{
    const std::string suffix = RECORD_SUFFIX;
    if (name.size() != HANDLE_DIGITS + suffix.size() || name.compare(HANDLE_DIGITS, suffix.size(), suffix) != 0)
        return 0;
    uint32_t handle = 0;
    for (size_t i = 0; i < HANDLE_DIGITS; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        handle = handle * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    // "00000000.obj" gives 0 as well, so handle 0 never names a record.
    return handle;
}

std::string FormatRecord(const Os2DesktopObject& object)
{
    return "; Desktop object of the emulated OS/2 machine\n"
           "class=" + EscapeText(object.className, nullptr) + "\n"
           "title=" + EscapeText(object.title, nullptr) + "\n"
           "location=" + EscapeText(object.location, nullptr) + "\n"
           "setup=" + EscapeText(object.setup, nullptr) + "\n";
}

bool ParseRecord(const std::string& text, Os2DesktopObject& object)
{
    bool hasClass = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        // Only the first equals sign splits the line, so a value may hold more of them.
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == ';' || equals == std::string::npos)
            continue;
        const std::string name = Trimmed(line.substr(0, equals));
        std::string value;
        if (!UnescapeText(Trimmed(line.substr(equals + 1)), value))
            continue;
        if (name == "class") {
            object.className = value;
            hasClass = true;
        } else if (name == "title") {
            object.title = value;
        } else if (name == "location") {
            object.location = value;
        } else if (name == "setup") {
            object.setup = value;
        }
    }
    // A record without a readable class line is no object; the other keys may be missing and then
    // keep what the caller put in.
    return hasClass;
}

}  // namespace

std::string DesktopFolder(bool make)
{
    std::string prefix;
    if (EnsurePrefix(prefix) != NO_ERROR)
        return "";
    const std::string folder = prefix + "/" + PREFIX_DESKTOP;
    // A folder that is already there, perhaps just made by another process, counts as success.
    if (make && HostMkdir(folder, FOLDER_MODE) != 0 && errno != EEXIST)
        return "";
    return folder;
}

bool ReadDesktopObjects(const std::string& folder, std::vector<Os2DesktopObject>& objects, uint32_t& nextHandle,
                        std::string* unreadable)
{
    objects.clear();
    nextHandle = 1;
    std::vector<std::string> names;
    if (!HostListDir(folder, names)) {
        if (errno == ENOENT)
            return true;   // no folder yet: no objects
        if (unreadable != nullptr)
            *unreadable = folder;
        return false;
    }
    for (const std::string& name : names) {
        Os2DesktopObject object{HandleOfName(name), "", "", "", ""};
        if (object.handle == 0)
            continue;
        // Raised before the text is read, so a record that does not parse still keeps its number
        // from being given out again. Records 3 and 7 give 8.
        nextHandle = std::max(nextHandle, object.handle + 1);
        std::string text;
        if (!ReadWholeFile(folder + "/" + name, text)) {
            if (errno == ENOENT || errno == EISDIR)
                continue;   // gone meanwhile, or not a record
            if (unreadable != nullptr)
                *unreadable = folder + "/" + name;
            return false;
        }
        if (ParseRecord(text, object))
            objects.push_back(object);
    }
    std::sort(objects.begin(), objects.end(),
              [](const Os2DesktopObject& a, const Os2DesktopObject& b) { return a.handle < b.handle; });
    return true;
}

bool WriteDesktopObject(const std::string& folder, const Os2DesktopObject& object)
{
    // With record 99999999 present nextHandle is 100000000, which eight digits cannot hold: the
    // numbers have run out, hence ENOSPC.
    if (object.handle == 0 || object.handle > MAX_HANDLE) {
        errno = ENOSPC;
        return false;
    }
    return ReplaceFile(RecordPath(folder, object.handle), FormatRecord(object), RECORD_MODE);
}

uint32_t Os2LoadDesktopObjects(std::vector<Os2DesktopObject>& objects, std::string& unreadable)
{
    objects.clear();
    unreadable.clear();
    uint32_t nextHandle;
    const std::string folder = DesktopFolder(false);
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    if (ReadDesktopObjects(folder, objects, nextHandle, &unreadable))
        return NO_ERROR;
    // errno is taken before the list is cleared. Objects read before the failure are dropped, so
    // the caller gets the whole list or none.
    const uint32_t rc = Os2ErrorFromErrno(errno);
    objects.clear();
    return rc;
}

std::vector<Os2DesktopObject> Os2ListDesktopObjects()
{
    std::vector<Os2DesktopObject> objects;
    std::string unreadable;
    Os2LoadDesktopObjects(objects, unreadable);
    return objects;
}
