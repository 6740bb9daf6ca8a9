// PrfQueryProfileString and PrfWriteProfileString on the user profile (os2.ini in the prefix) and
// the system profile (os2sys.ini). Each write replaces the file in one step and keeps every other
// entry, also another process's written at the same time (the profile's lock is held from the
// read to the replacement); a query reads the file as it is now.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os2.h"
#include "os2emu_files.h"
#include "platform/faults/faults.h"
#include "platform/kernel/error_map.h"
#include "platform/kernel/host_files.h"
#include "platform/kernel/prefix.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/store_lock.h"

namespace {

constexpr mode_t PROFILE_MODE = 0644;
constexpr const char* NEW_PROFILE_PREAMBLE =
    "; Profile of the emulated OS/2 machine: [application] sections of key=value lines.\n"
    "; Texts are UTF-8; %XX stands for the code page 850 byte XX.";

bool ProfilePath(HINI ini, std::string& path)
{
    const char* name = ini == HINI_USERPROFILE ? PREFIX_USER_PROFILE : ini == HINI_SYSTEMPROFILE ? PREFIX_SYSTEM_PROFILE : nullptr;
    std::string prefix;
    if (name == nullptr || EnsurePrefix(prefix) != NO_ERROR)
        return false;
    path = prefix + "/" + name;
    return true;
}

// The profile as the file holds it; a missing file is an empty profile.
bool LoadProfile(const std::string& path, ProfileFile& profile)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        if (errno != ENOENT)
            return false;
        text.clear();
    }
    profile = ParseProfile(text);
    return true;
}

// Copies `text` with its NUL, cut to the buffer (whose last byte is then the NUL); the length
// copied.
ULONG CopyOut(const std::string& text, PVOID buffer, ULONG bufferMax)
{
    if (buffer == nullptr || bufferMax == 0)
        return 0;
    const size_t length = std::min<size_t>(text.size() + 1, bufferMax);
    char* out = static_cast<char*>(buffer);
    std::memcpy(out, text.data(), length - 1);
    out[length - 1] = '\0';
    return static_cast<ULONG>(length);
}

// The application names (or, with an application, its keys), each followed by a NUL.
std::string NameList(const ProfileFile& profile, PCSZ app)
{
    std::string list;
    for (const ProfileSection& section : profile.sections) {
        if (app == nullptr) {
            list += section.app + '\0';
            continue;
        }
        if (section.app != app)
            continue;
        for (const ProfileLine& line : section.lines)
            if (line.entry)
                list += line.key + '\0';
    }
    return list;
}

// Reads, changes and replaces the profile; the caller holds its lock, so no other process's
// update falls between the read and the replacement.
bool UpdateProfile(const std::string& path, PCSZ app, PCSZ key, PCSZ value)
{
    ProfileFile profile;
    if (!LoadProfile(path, profile))
        return false;   // never replace a profile that could not be read
    if (profile.preamble.empty() && profile.sections.empty())
        profile.preamble.push_back(NEW_PROFILE_PREAMBLE);
    if (key == nullptr)
        RemoveSection(profile, app);
    else if (value == nullptr)
        RemoveEntry(profile, app, key);
    else
        SetEntry(profile, app, key, value);
    return ReplaceFile(path, FormatProfile(profile), PROFILE_MODE);
}

}  // namespace

ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer, ULONG bufferMax)
{
    std::string path;
    ProfileFile profile;
    const bool readable = ProfilePath(ini, path) && !Os2FaultActive("PrfQueryProfileString") && LoadProfile(path, profile);
    if (readable && (app == nullptr || key == nullptr)) {
        return CopyOut(NameList(profile, app), buffer, bufferMax);   // the list ends in two NULs
    }
    if (readable) {
        if (ProfileSection* section = FindSection(profile, app))
            if (ProfileLine* line = FindEntry(*section, key))
                return CopyOut(line->value, buffer, bufferMax);
    }
    if (defaultValue != nullptr)
        return CopyOut(defaultValue, buffer, bufferMax);
    CopyOut("", buffer, bufferMax);
    return 0;
}

BOOL PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ value)
{
    std::string path;
    if (app == nullptr || app[0] == '\0' || (key != nullptr && key[0] == '\0') || !ProfilePath(ini, path) ||
        Os2FaultActive("PrfWriteProfileString"))
        return FALSE;
    const int lock = LockStore(path);
    if (lock < 0)
        return FALSE;
    const bool written = UpdateProfile(path, app, key, value);
    UnlockStore(lock);
    return written ? TRUE : FALSE;
}

std::string Os2UserProfilePath()
{
    std::string path;
    return ProfilePath(HINI_USERPROFILE, path) ? path : std::string();
}

uint32_t Os2LoadUserProfile(std::vector<Os2ProfileEntry>& entries, std::string& unreadable)
{
    entries.clear();
    unreadable.clear();
    ProfileFile profile;
    const std::string path = Os2UserProfilePath();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    if (!LoadProfile(path, profile)) {
        unreadable = path;
        return Os2ErrorFromErrno(errno);
    }
    for (const ProfileSection& section : profile.sections)
        for (const ProfileLine& line : section.lines)
            if (line.entry)
                entries.push_back({section.app, line.key, line.value});
    return NO_ERROR;
}

std::vector<Os2ProfileEntry> Os2ReadUserProfile()
{
    std::vector<Os2ProfileEntry> entries;
    std::string unreadable;
    Os2LoadUserProfile(entries, unreadable);
    return entries;
}
