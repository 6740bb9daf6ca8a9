#include "platform/kernel/prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "os2emu_files.h"   // Os2PrefixPath, Os2OpenExistingPrefix
#include "platform/kernel/error_map.h"
#include "platform/kernel/host_seam.h"

namespace {

constexpr mode_t PREFIX_MODE = 0755;
constexpr const char* DEFAULT_PREFIX_NAME = ".os2";

struct PrefixState {
    std::mutex lock;
    std::string path;   // empty until found and made
};

PrefixState& State()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static PrefixState state;
    return state;
}

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// An empty OS2PREFIX counts as unset. The result is empty when the current directory cannot be
// read, which callers must check.
std::string WantedPrefix()
{
    const char* given = std::getenv("OS2PREFIX");
    std::string path = given != nullptr && given[0] != '\0' ? given : HomeDirectory() + "/" + DEFAULT_PREFIX_NAME;
    // A relative path is fixed to the current directory now, as a later chdir would make it mean
    // another place: "m" given in /home/u becomes /home/u/m.
    if (!path.empty() && path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr)
            return "";
        path = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    // "/a/b//" becomes "/a/b", but "/" alone stays, as it names the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes a directory with its missing parents; true when it is (now) a directory.
bool MakeDirectories(const std::string& path, bool& created)
{
    created = false;
    struct stat status {};
    if (HostStat(path, status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        // The stat succeeded, so errno must be set by hand for the caller to turn into an error
        // code.
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    // Parents are made first, by recursion; a slash at position 0 ends it, as the root needs no
    // making.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        bool parentCreated;
        if (!MakeDirectories(path.substr(0, slash), parentCreated))
            return false;
    }
    if (HostMkdir(path, PREFIX_MODE) == 0) {
        created = true;
        return true;
    }
    // Something else may have made the directory since the stat: that is success, but `created`
    // stays false.
    return errno == EEXIST && HostStat(path, status) == 0 && S_ISDIR(status.st_mode);
}

// Removes a drive map that was being made, with the links made in it so far.
void RemoveUnfinished(const std::string& devices)
{
    HostUnlink(devices + "/c:");
    HostUnlink(devices + "/z:");
    HostRmdir(devices);
}

// A new prefix gets its drive C: and the host's root as Z:. An existing one is left as the user
// arranged it. The drive map is made under a name of this process's own and put in place whole,
// so that a program starting on the same new prefix at that moment never finds it without its
// drives: where another program put its map there first, that one is kept.
APIRET MakePrefix(const std::string& prefix)
{
    bool created;
    if (!MakeDirectories(prefix, created))
        return Os2ErrorFromErrno(errno);
    const std::string devices = prefix + "/" + PREFIX_DOSDEVICES;
    struct stat status {};
    if (HostStat(devices, status) == 0)
        return S_ISDIR(status.st_mode) ? NO_ERROR : Os2ErrorFromErrno(ENOTDIR);
    if (errno != ENOENT)
        return Os2ErrorFromErrno(errno);
    bool driveCreated;
    if (!MakeDirectories(prefix + "/" + PREFIX_DRIVE_C, driveCreated))
        return Os2ErrorFromErrno(errno);
    const std::string unfinished = devices + ".new." + std::to_string(::getpid());
    RemoveUnfinished(unfinished);   // what a killed start of a process of this number left
    const bool made = HostMkdir(unfinished, PREFIX_MODE) == 0 &&
                      HostSymlink(std::string("../") + PREFIX_DRIVE_C, unfinished + "/c:") == 0 &&
                      HostSymlink("/", unfinished + "/z:") == 0;
    int error = errno;
    if (made && HostRenameNoReplace(unfinished, devices) == 0)
        return NO_ERROR;
    if (made && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        error = HostRename(unfinished, devices) == 0 ? 0 : errno;   // onto no map or a full one, never replaced
    else if (made)
        error = errno;
    if (error == 0)
        return NO_ERROR;
    RemoveUnfinished(unfinished);
    // Another program's map, put in place meanwhile, is the prefix's.
    if (HostStat(devices, status) == 0 && S_ISDIR(status.st_mode))
        return NO_ERROR;
    return Os2ErrorFromErrno(error);
}

}  // namespace

APIRET EnsurePrefix(std::string& prefix)
{
    PrefixState& state = State();
    // Held while the prefix is made, so a second thread waits and then gets the finished path.
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.path.empty()) {
        const std::string wanted = WantedPrefix();
        if (wanted.empty() || wanted[0] != '/')
            return ERROR_PATH_NOT_FOUND;
        const APIRET rc = MakePrefix(wanted);
        if (rc != NO_ERROR)
            return rc;
        state.path = wanted;
    }
    prefix = state.path;
    return NO_ERROR;
}

APIRET OpenExistingPrefix(std::string& prefix)
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.path.empty()) {
        prefix = state.path;
        return NO_ERROR;
    }
    prefix = WantedPrefix();
    if (prefix.empty() || prefix[0] != '/')
        return ERROR_PATH_NOT_FOUND;
    struct stat status {};
    for (const std::string& folder : {prefix, prefix + "/" + PREFIX_DOSDEVICES}) {
        if (HostStat(folder, status) != 0)
            return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Os2ErrorFromErrno(errno);
        if (!S_ISDIR(status.st_mode))
            return ERROR_PATH_NOT_FOUND;
    }
    state.path = prefix;
    return NO_ERROR;
}

void ForgetPrefix()
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.path.clear();
}

uint32_t Os2OpenExistingPrefix(std::string& prefix) { return OpenExistingPrefix(prefix); }

std::string Os2PrefixPath()
{
    std::string prefix;
    return EnsurePrefix(prefix) == NO_ERROR ? prefix : std::string();
}
