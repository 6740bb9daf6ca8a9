#include "platform/kernel/kept_folders.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/codepage/cp850.h"
#include "platform/kernel/host_seam.h"

namespace {

constexpr uint32_t FOLDER_EVENTS =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t NAME_ADDED = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t NAME_REMOVED = IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t FOLDER_GONE = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr size_t NOTICE_BUFFER = 64 * 1024;
// A read gives every notice that fits: one that left room for the longest had them all.
constexpr size_t LONGEST_NOTICE = sizeof(inotify_event) + NAME_MAX + 1;

// File systems on this machine's own disks and memory: every change to their names, by any
// program, comes as a notice. Others (network shares, FUSE, /proc) are never kept.
constexpr long NOTIFYING_FILE_SYSTEMS[] = {
    0xEF53,       // ext2, ext3, ext4
    0x58465342,   // xfs
    0x9123683E,   // btrfs
    0x01021994,   // tmpfs
    0x858458F6,   // ramfs
    0x794C7630,   // overlay
    0xF2F52010,   // f2fs
    0x2FC12FC1,   // zfs
    0x52654973,   // reiserfs
    0x3153464A,   // jfs
    0x4D44,       // fat
    0x2011BAB0,   // exfat
    0x5346544E,   // ntfs
    0x7366746E,   // ntfs3
    0x73717368,   // squashfs
    0x9660,       // iso9660
};

bool GivesNotices(const std::string& folder)
{
    const long type = HostFileSystemType(folder);
    return std::find(std::begin(NOTIFYING_FILE_SYSTEMS), std::end(NOTIFYING_FILE_SYSTEMS), type) !=
           std::end(NOTIFYING_FILE_SYSTEMS);
}

struct Folder {
    int watch = -1;
    // Host names under their code page 850 upper-case form, each list in sorted order.
    std::unordered_map<std::string, std::vector<std::string>> names;
};

struct KeptState {
    std::mutex lock;
    int notices = -1;
    bool unavailable = false;   // the host refused notices, or they were let go at exit
    bool watched = false;       // the notices have held a watch
    std::map<std::string, Folder> folders;   // by host path, so a folder's subtree is a range
    std::unordered_map<int, std::vector<std::string>> pathsOfWatch;   // one folder may have two paths
    int devicesWatch = -1;
    std::string devices;
    uint64_t devicesChanges = 0;
    alignas(inotify_event) char buffer[NOTICE_BUFFER];
};

KeptState& State()
{
    static KeptState state;
    return state;
}

// A child of fork shares the parent's notice queue: what one reads the other would miss, so the
// child starts without any. Plain close: the child may not take the seam's locks.
void LockForFork() { State().lock.lock(); }
void UnlockAfterFork() { State().lock.unlock(); }
void ForgetInChild()
{
    KeptState& state = State();
    if (state.notices >= 0)
        ::close(state.notices);
    state.notices = -1;
    state.folders.clear();
    state.pathsOfWatch.clear();
    state.devicesWatch = -1;
    state.devices.clear();
    state.devicesChanges++;
    state.lock.unlock();
}

void DropAll(KeptState& state);

// Closes every descriptor of the process but a and b; async-signal-safe, for a child of fork.
void CloseAllBut(int a, int b)
{
    const unsigned low = static_cast<unsigned>(std::min(a, b));
    const unsigned high = static_cast<unsigned>(std::max(a, b));
    if (low > 0)
        ::close_range(0, low - 1, 0);
    if (high > low + 1)
        ::close_range(low + 1, high - 1, 0);
    ::close_range(high + 1, ~0U, 0);
}

// The last close of notices that have held a watch waits for the kernel to retire the watches
// (8-16 ms), and so would the end of every run that kept a folder. At exit a child takes a share
// of the descriptor and makes the last close once this process has let go of its own: the wait
// is the child's, and this process ends at once. Nothing is kept after: a call made later in the
// exit (a handler of the program's) finds its paths on the host.
void LeaveNoticesAtExit()
{
    KeptState& state = State();
    // A program that ends while another of its threads is in the cache ends with the wait.
    const std::unique_lock<std::mutex> guard(state.lock, std::try_to_lock);
    if (!guard.owns_lock() || state.notices < 0 || !state.watched)
        return;
    int ours[2];
    if (::pipe2(ours, O_CLOEXEC) == 0) {
        const pid_t child = ::_Fork();   // the fork handlers would take the locks this holds
        if (child == 0) {
            // Only the notices and the pipe: the program's output ends when it does, not later.
            CloseAllBut(ours[0], state.notices);
            char end;
            while (::read(ours[0], &end, 1) < 0 && errno == EINTR) {
            }
            ::close(state.notices);
            ::_exit(0);
        }
        ::close(ours[0]);
        ::close(state.notices);   // the parent's share goes first ...
        ::close(ours[1]);         // ... and then the child may close the last
    } else {
        ::close(state.notices);
    }
    state.notices = -1;
    state.unavailable = true;
    DropAll(state);
}

bool Open(KeptState& state)
{
    static std::once_flag forkHandlers;
    std::call_once(forkHandlers, [] {
        ::pthread_atfork(LockForFork, UnlockAfterFork, ForgetInChild);
        std::atexit(LeaveNoticesAtExit);
    });
    if (state.notices >= 0)
        return true;
    if (state.unavailable)
        return false;
    state.notices = HostNoticesOpen();
    state.unavailable = state.notices < 0;
    return !state.unavailable;
}

void AddName(Folder& folder, const std::string& name)
{
    std::string cp850;
    if (!Cp850FromUtf8(name, cp850))
        return;   // no OS/2 name reaches it
    std::vector<std::string>& hosts = folder.names[Cp850UpperName(cp850)];
    const auto at = std::lower_bound(hosts.begin(), hosts.end(), name);
    if (at == hosts.end() || *at != name)
        hosts.insert(at, name);
}

void RemoveName(Folder& folder, const std::string& name)
{
    std::string cp850;
    if (!Cp850FromUtf8(name, cp850))
        return;
    const auto key = folder.names.find(Cp850UpperName(cp850));
    if (key == folder.names.end())
        return;
    std::vector<std::string>& hosts = key->second;
    hosts.erase(std::remove(hosts.begin(), hosts.end(), name), hosts.end());
    if (hosts.empty())
        folder.names.erase(key);
}

void Unwatch(KeptState& state, int watch, const std::string& path)
{
    const auto paths = state.pathsOfWatch.find(watch);
    if (paths == state.pathsOfWatch.end())
        return;
    paths->second.erase(std::remove(paths->second.begin(), paths->second.end(), path), paths->second.end());
    if (paths->second.empty())
        state.pathsOfWatch.erase(paths);
}

// Forgets a folder and every folder below it: a path through a changed name may now lead
// elsewhere. The host's watch stays; its notices are passed over while no path uses it.
void DropTree(KeptState& state, const std::string& path)
{
    const std::string below = path + "/";
    auto it = state.folders.lower_bound(path);
    while (it != state.folders.end() && (it->first == path || it->first.compare(0, below.size(), below) == 0)) {
        Unwatch(state, it->second.watch, it->first);
        it = state.folders.erase(it);
    }
}

void DropAll(KeptState& state)
{
    state.folders.clear();
    state.pathsOfWatch.clear();
    state.devicesChanges++;
}

void Apply(KeptState& state, const inotify_event& notice)
{
    if ((notice.mask & IN_Q_OVERFLOW) != 0 || notice.wd == state.devicesWatch) {
        DropAll(state);
        return;
    }
    const auto found = state.pathsOfWatch.find(notice.wd);
    if (found == state.pathsOfWatch.end())
        return;
    const std::vector<std::string> paths = found->second;
    if ((notice.mask & FOLDER_GONE) != 0) {
        for (const std::string& path : paths)
            DropTree(state, path);
        state.devicesChanges++;   // a drive's root may be among them
        return;
    }
    if (notice.len == 0)
        return;
    const std::string name = notice.name;
    for (const std::string& path : paths) {
        const auto folder = state.folders.find(path);
        if (folder == state.folders.end())
            continue;
        if ((notice.mask & NAME_ADDED) != 0)
            AddName(folder->second, name);
        else if ((notice.mask & NAME_REMOVED) != 0)
            RemoveName(folder->second, name);
        // A name made new had no kept folder (its removal came first); one moved in or away
        // leaves what was kept under it behind.
        if ((notice.mask & IN_CREATE) == 0)
            DropTree(state, path + "/" + name);
    }
}

}  // namespace

bool CatchUpFolders()
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!Open(state))
        return false;
    for (;;) {
        const ssize_t n = HostNoticesRead(state.notices, state.buffer, sizeof state.buffer);
        if (n < 0)
            return errno == EAGAIN;   // a failed read leaves the notices queued for the next call
        if (n == 0)
            return false;
        for (ssize_t at = 0; at < n;) {
            const inotify_event& notice = *reinterpret_cast<const inotify_event*>(state.buffer + at);
            Apply(state, notice);
            at += static_cast<ssize_t>(sizeof(inotify_event) + notice.len);
        }
        if (sizeof state.buffer - static_cast<size_t>(n) >= LONGEST_NOTICE)
            return true;
    }
}

KeptLookup LookUpKept(const std::string& folder, const std::string& key, const std::string& exact, std::string& host)
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto kept = state.folders.find(folder);
    if (kept == state.folders.end())
        return KeptLookup::NOT_KEPT;
    const auto names = kept->second.names.find(key);
    if (names == kept->second.names.end())
        return KeptLookup::ABSENT;
    const std::vector<std::string>& hosts = names->second;
    host = std::binary_search(hosts.begin(), hosts.end(), exact) ? exact : hosts.front();
    return KeptLookup::FOUND;
}

KeepResult KeepFolder(const std::string& folder, bool inKeptParent)
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.folders.count(folder) != 0)
        return KeepResult::KEPT;
    if (!Open(state) || (!inKeptParent && !GivesNotices(folder)))
        return KeepResult::CANNOT;
    // Watched before it is listed: a change made meanwhile comes as a notice, and notices apply
    // to a listing in any order of the two.
    const int watch = HostNoticesWatch(state.notices, folder, FOLDER_EVENTS);
    if (watch < 0)
        return errno == ENOENT || errno == ENOTDIR ? KeepResult::NOT_A_FOLDER : KeepResult::CANNOT;
    state.watched = true;
    std::vector<std::string> entries;
    if (!HostListDir(folder, entries))
        return errno == ENOENT || errno == ENOTDIR ? KeepResult::NOT_A_FOLDER : KeepResult::CANNOT;
    Folder kept;
    kept.watch = watch;
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries)
        AddName(kept, entry);
    state.folders.emplace(folder, std::move(kept));
    state.pathsOfWatch[watch].push_back(folder);
    return KeepResult::KEPT;
}

void NoteNameMade(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return;
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto kept = state.folders.find(path.substr(0, slash));
    if (kept != state.folders.end())
        AddName(kept->second, path.substr(slash + 1));
}

bool FolderKept(const std::string& folder)
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.folders.count(folder) != 0;
}

bool WatchDevices(const std::string& devices)
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!Open(state))
        return false;
    if (state.devicesWatch >= 0 && state.devices == devices)
        return true;
    const int watch = HostNoticesWatch(state.notices, devices,
                                       IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                           IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR);
    if (watch < 0)
        return false;
    state.watched = true;
    state.devicesWatch = watch;
    state.devices = devices;
    state.devicesChanges++;
    return true;
}

uint64_t DevicesChanges()
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.devicesChanges;
}

void ForgetFolders()
{
    KeptState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.notices >= 0)
        HostClose(state.notices);
    state.notices = -1;
    state.unavailable = false;
    state.watched = false;
    state.devicesWatch = -1;
    state.devices.clear();
    DropAll(state);
}
