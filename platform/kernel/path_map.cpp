#include "platform/kernel/path_map.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "os2emu_files.h"
#include "platform/codepage/cp850.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/kept_folders.h"

namespace {

constexpr const char* INVALID_NAME_CHARS = "\"*:<>?|";
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr size_t DRIVE_ROOT_LENGTH = 3;   // "C:\"

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct NameChars {
    bool valid[256] = {};
    constexpr NameChars()
    {
        for (int c = FIRST_PRINTABLE; c < 256; ++c)
            valid[c] = true;
        for (const char* p = INVALID_NAME_CHARS; *p != '\0'; ++p)
            valid[static_cast<unsigned char>(*p)] = false;
    }
};
constexpr NameChars NAME_CHARS;

bool ValidName(const std::string& name)
{
    for (char c : name)
        if (!NAME_CHARS.valid[static_cast<unsigned char>(c)])
            return false;
    return true;
}

// Names OS/2 keeps for its devices, in every folder and whatever extension follows: CON, NUL, PRN,
// AUX, COM1-COM9, LPT1-LPT9, CLOCK$, KBD$, MOUSE$, POINTER$, SCREEN$. Told apart by length first,
// since every path's every component is asked.
constexpr size_t LONGEST_DEVICE_NAME = 8;

bool IsDeviceStem(const char* upper, size_t length)
{
    auto is = [&](const char* device) { return std::memcmp(upper, device, length) == 0; };
    const bool numbered = length == 4 && upper[3] >= '1' && upper[3] <= '9';
    switch (length) {
    case 3: return is("CON") || is("NUL") || is("PRN") || is("AUX");
    case 4: return (numbered && (std::memcmp(upper, "COM", 3) == 0 || std::memcmp(upper, "LPT", 3) == 0)) || is("KBD$");
    case 6: return is("CLOCK$") || is("MOUSE$");
    case 7: return is("SCREEN$");
    case 8: return is("POINTER$");
    default: return false;
    }
}

bool IsDeviceName(const std::string& name)
{
    size_t stem = std::min(name.find('.'), name.size());
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    if (stem > LONGEST_DEVICE_NAME)
        return false;
    char upper[LONGEST_DEVICE_NAME];
    for (size_t i = 0; i < stem; ++i)
        upper[i] = UpperAscii(name[i]);
    return IsDeviceStem(upper, stem);
}

// The name as OS/2 stores it: trailing dots and blanks are not part of it ("C.TXT." is C.TXT).
void DropTrailingDotsAndBlanks(std::string& name)
{
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

// A device on the way is no folder; at the end it is no file either.
APIRET DeviceRefusal(const PathComponents& components)
{
    for (size_t i = 0; i < components.size(); ++i)
        if (IsDeviceName(components[i]))
            return i + 1 == components.size() ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    return NO_ERROR;
}

// OS/2 names compare without regard to case, in code page 850.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Cp850Upper(static_cast<unsigned char>(a[i])) != Cp850Upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The host name in `directory` that stands for the OS/2 name `name`: the first in sorted order of
// those equal to it without regard to case. Empty when there is none.
std::string FindInDirectory(const std::string& directory, const std::string& name)
{
    std::vector<std::string> entries;
    if (!HostListDir(directory, entries))
        return "";
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        std::string cp850;
        if (Cp850FromUtf8(entry, cp850) && SameName(cp850, name))
            return entry;
    }
    return "";
}

size_t Os2Length(const PathComponents& components)
{
    size_t length = DRIVE_ROOT_LENGTH;
    for (const std::string& c : components)
        length += c.size() + 1;
    return length;
}

std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return "";
    std::string result = real;
    std::free(real);
    return result;
}

// The components of `path` below `root`, both real paths; false when `root` does not hold it.
bool Below(const std::string& root, const std::string& path, std::vector<std::string>& below)
{
    std::string rest;
    if (root == "/")
        rest = path;
    else if (path == root)
        rest = "";
    else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        rest = path.substr(root.size());
    else
        return false;
    below.clear();
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos)
            slash = rest.size();
        if (slash > start)
            below.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    return true;
}

}  // namespace

APIRET ParseOs2Path(const char* os2Path, char& drive, PathComponents& components)
{
    if (os2Path == nullptr || os2Path[0] == '\0')
        return ERROR_PATH_NOT_FOUND;
    if (std::strlen(os2Path) >= OS2_MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    const char* rest = os2Path;
    if (IsDriveLetter(os2Path[0]) && os2Path[1] == ':') {
        drive = UpperAscii(os2Path[0]);
        rest += 2;
    } else {
        drive = DefaultDrive();
        if (IsSeparator(rest[0]) && IsSeparator(rest[1]))
            return ERROR_INVALID_NAME;   // a network name: there is no network here
    }
    components.clear();
    if (!IsSeparator(rest[0]))
        components = CurrentDirectory(drive);
    for (const char* p = rest; *p != '\0';) {
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p))
            ++p;
        const size_t length = static_cast<size_t>(p - start);
        if (length == 0 || (length == 1 && start[0] == '.'))
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.emplace_back(start, length);
        DropTrailingDotsAndBlanks(components.back());
        if (components.back().empty() || !ValidName(components.back()))
            return ERROR_INVALID_NAME;   // "...", " ": nothing is left of the name
        if (components.back().size() > OS2_MAX_NAME)
            return ERROR_FILENAME_EXCED_RANGE;
    }
    if (Os2Length(components) >= OS2_MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    return DeviceRefusal(components);
}

namespace {

// The entry at `host`, the last name of a path when `named` (else a drive's root): false when
// there is none. A link is followed for the status; one that reaches nothing leaves `exists` false.
bool StatEntry(const std::string& host, bool named, MappedPath& mapped)
{
    struct stat entry {};
    if (HostLstat(host, entry) != 0)
        return false;
    mapped.host = host;
    mapped.link = named && S_ISLNK(entry.st_mode);
    if (S_ISLNK(entry.st_mode))
        mapped.exists = HostStat(host, mapped.status) == 0;
    else {
        mapped.status = entry;
        mapped.exists = true;
    }
    return true;
}

// Each component found on the host, listing a folder where the name as given is not there.
APIRET MapUncached(char drive, const PathComponents& components, const std::vector<std::string>& hostNames,
                   MappedPath& mapped)
{
    std::string root;
    const APIRET rc = FindDriveRoot(drive, root);
    if (rc != NO_ERROR)
        return rc;
    std::string current = root;
    if (components.empty() && StatEntry(root, false, mapped))
        return NO_ERROR;
    for (size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        std::string candidate = current + "/" + hostNames[i];
        struct stat status {};
        bool found = HostLstat(candidate, status) == 0;
        if (!found) {
            const std::string entry = FindInDirectory(current, components[i]);
            if (!entry.empty()) {
                candidate = current + "/" + entry;
                found = HostLstat(candidate, status) == 0;
            }
        }
        if (last) {
            if (!found || !StatEntry(candidate, true, mapped))
                mapped.host = current + "/" + hostNames[i];   // a new name, as given
            return NO_ERROR;
        }
        if (!found || (S_ISLNK(status.st_mode) && HostStat(candidate, status) != 0) || !S_ISDIR(status.st_mode))
            return ERROR_PATH_NOT_FOUND;
        current = candidate;
    }
    return NO_ERROR;
}

// What MapKept gives when a folder on the way cannot be kept: the path is then found on the host.
constexpr APIRET CANNOT_KEEP = 0xFFFF;

// Each component found in the kept listings, as of now. Folders on the way are kept from the
// drive's root down, so that a change to any name on the way is noticed. A kept folder at the
// path's folder as given (`folder`) is that folder (a name as given wins where it exists), so
// the walk starts there when there is one.
APIRET MapKept(const std::string& root, const std::string& folder, const PathComponents& components,
               const std::vector<std::string>& hostNames, MappedPath& mapped)
{
    if (components.empty())
        return StatEntry(root, false, mapped) ? NO_ERROR : ERROR_NOT_READY;
    std::string current = folder;
    size_t first = components.size() - 1;
    if (!FolderKept(current)) {
        current = root;
        first = 0;
    }
    for (size_t i = first; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        const std::string key = Cp850UpperName(components[i]);
        std::string host;
        KeptLookup found = LookUpKept(current, key, hostNames[i], host);
        if (found == KeptLookup::NOT_KEPT) {
            const KeepResult kept = KeepFolder(current);
            if (kept == KeepResult::NOT_A_FOLDER)
                return i == 0 ? ERROR_NOT_READY : ERROR_PATH_NOT_FOUND;
            if (kept == KeepResult::CANNOT)
                return CANNOT_KEEP;
            found = LookUpKept(current, key, hostNames[i], host);
        }
        if (found != KeptLookup::FOUND) {
            if (!last)
                return ERROR_PATH_NOT_FOUND;
            mapped.host = current + "/" + hostNames[i];   // a new name, as given
            return NO_ERROR;
        }
        current += '/';
        current += host;
        if (last && !StatEntry(current, true, mapped))
            mapped.host = current.substr(0, current.size() - host.size()) + hostNames[i];   // listed, gone since
    }
    return NO_ERROR;
}

// The path's folder as given (the root for a path of no components) and the path itself.
void ExactPaths(const std::string& root, const std::vector<std::string>& hostNames, std::string& folder,
                std::string& path)
{
    folder = root;
    for (size_t i = 0; i + 1 < hostNames.size(); ++i) {
        folder += '/';
        folder += hostNames[i];
    }
    path = folder;
    if (!hostNames.empty()) {
        path += '/';
        path += hostNames.back();
    }
}

// The components of `mapped` found below the drive's root.
APIRET MapMapped(MappedPath& mapped)
{
    const PathComponents& components = mapped.components;
    mapped.exists = false;
    mapped.link = false;
    std::vector<std::string> hostNames;
    hostNames.reserve(components.size());
    for (const std::string& c : components)
        hostNames.push_back(Utf8FromCp850(c));
    // A path given in the case it has on the host is that path, whatever else a folder holds;
    // where the kept listing of its folder has no such name, it is most likely new, and only
    // catching up can tell.
    std::string root;
    std::string folder;
    std::string exact;
    bool settled = false;
    APIRET rc = KeptDriveRoot(mapped.drive, root, settled);
    if (rc == NO_ERROR && settled) {
        ExactPaths(root, hostNames, folder, exact);
        std::string host;
        const bool likelyNew = !components.empty() && LookUpKept(folder, Cp850UpperName(components.back()),
                                                                  hostNames.back(), host) == KeptLookup::ABSENT;
        if (!likelyNew && StatEntry(exact, !components.empty(), mapped))
            return NO_ERROR;
    }
    if (!CatchUpFolders())
        return MapUncached(mapped.drive, components, hostNames, mapped);
    const std::string before = root;
    rc = KeptDriveRoot(mapped.drive, root, settled);
    if (rc != NO_ERROR)
        return rc;
    if (folder.empty() || root != before)
        ExactPaths(root, hostNames, folder, exact);
    rc = MapKept(root, folder, components, hostNames, mapped);
    return rc == CANNOT_KEEP ? MapUncached(mapped.drive, components, hostNames, mapped) : rc;
}

}  // namespace

APIRET MapComponents(char drive, const PathComponents& components, MappedPath& mapped)
{
    mapped.drive = drive;
    mapped.components = components;
    return MapMapped(mapped);
}

APIRET MapOs2Path(const char* os2Path, MappedPath& mapped)
{
    const APIRET rc = ParseOs2Path(os2Path, mapped.drive, mapped.components);
    if (rc != NO_ERROR)
        return rc;
    return MapMapped(mapped);
}

bool Os2PathFromHost(const std::string& hostPath, bool preferZ, char& drive, PathComponents& components)
{
    const std::string real = RealPath(hostPath);
    if (real.empty())
        return false;
    std::vector<std::string> best;
    char bestDrive = 0;
    size_t bestRoot = 0;
    for (const Os2Drive& d : Os2ListDrives()) {
        const std::string root = d.ready ? RealPath(d.entry) : "";
        std::vector<std::string> below;
        if (root.empty() || !Below(root, real, below))
            continue;
        if (preferZ && d.letter == 'Z') {
            best = below;
            bestDrive = d.letter;
            break;
        }
        if (bestDrive == 0 || root.size() > bestRoot) {
            best = below;
            bestDrive = d.letter;
            bestRoot = root.size();
        }
    }
    if (bestDrive == 0)
        return false;
    components.clear();
    for (const std::string& name : best) {
        std::string cp850;
        // A host name OS/2 would read as another name or a device cannot be reached from OS/2.
        if (!Cp850FromUtf8(name, cp850) || !ValidName(cp850) || cp850.find('\\') != std::string::npos ||
            IsDeviceName(cp850) || cp850.back() == '.' || cp850.back() == ' ')
            return false;
        components.push_back(cp850);
    }
    drive = bestDrive;
    return Os2Length(components) < OS2_MAX_PATH;
}

std::string JoinOs2Path(char drive, const PathComponents& components)
{
    std::string path{drive, ':'};
    for (const std::string& c : components)
        path += "\\" + c;
    if (components.empty())
        path += "\\";
    return path;
}

uint32_t Os2HostPathOf(const char* os2Path, std::string& hostPath, bool& exists)
{
    MappedPath mapped;
    const APIRET rc = MapOs2Path(os2Path, mapped);
    hostPath = mapped.host;
    exists = mapped.exists;
    return rc;
}

bool Os2PathOfHost(const std::string& hostPath, std::string& os2Path)
{
    char drive;
    PathComponents components;
    if (!Os2PathFromHost(hostPath, true, drive, components))
        return false;
    os2Path = JoinOs2Path(drive, components);
    return true;
}
