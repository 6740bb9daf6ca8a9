/*
 * Finds the host directory behind a drive letter through the prefix's dosdevices folder, and holds
 * the default drive and each drive's current directory. One shared state carries all of this, and
 * its lock is not held during host lookups. A root is either looked up afresh or taken from a kept
 * answer, which counts only while the prefix and the devices-folder change count match those it
 * was found under. KeptDriveRoot does not catch up on changes itself; DriveRoot does so first and
 * goes to the host when it cannot.
 */
#include "platform/kernel/drive_map.h"

#include <mutex>

#include "os2emu_files.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/kept_folders.h"
#include "platform/kernel/prefix.h"

namespace {

constexpr int DRIVE_COUNT = LAST_DRIVE - FIRST_DRIVE + 1;

// A drive root as last found, and the count of devices-folder changes it was found under.
struct KeptRoot {
    bool known = false;
    std::string prefix;
    std::string entry;
    bool settled = false;
    uint64_t changes = 0;
};

// The lock guards every other field. Both arrays are indexed by letter - FIRST_DRIVE, so C is at
// 2, and letters must be validated before indexing.
struct DriveState {
    std::mutex lock;
    char defaultDrive = INITIAL_DRIVE;
    PathComponents current[DRIVE_COUNT];
    KeptRoot roots[DRIVE_COUNT];
};

DriveState& State()
{
    static DriveState state;
    return state;
}

bool ValidLetter(char letter) { return letter >= FIRST_DRIVE && letter <= LAST_DRIVE; }

// The dosdevices entry of a drive, "x:" as a new prefix has it or "X:" as a user may write it.
bool FindEntry(char letter, std::string& entry, bool& first)
{
    std::string prefix;
    if (!ValidLetter(letter) || EnsurePrefix(prefix) != NO_ERROR)
        return false;
    const std::string devices = prefix + "/" + PREFIX_DOSDEVICES + "/";
    first = true;
    // Lower case is tried first, so with both "c:" and "C:" present "c:" wins; first tells the
    // caller which spelling matched.
    for (char c : {static_cast<char>(letter - 'A' + 'a'), letter}) {
        struct stat status {};
        entry = devices + c + ":";
        // The entry itself is looked at, not its target, so a link that points nowhere still makes
        // the drive known. FindRoot follows it and reports ERROR_NOT_READY.
        if (HostLstat(entry, status) == 0)
            return true;
        first = false;
    }
    return false;
}

bool FindEntry(char letter, std::string& entry)
{
    bool first;
    return FindEntry(letter, entry, first);
}

APIRET FindRoot(char letter, std::string& root, bool& first)
{
    if (!FindEntry(letter, root, first))
        return ERROR_INVALID_DRIVE;
    struct stat status {};
    if (HostStat(root, status) != 0 || !S_ISDIR(status.st_mode))
        return ERROR_NOT_READY;
    return NO_ERROR;
}

}  // namespace

APIRET FindDriveRoot(char letter, std::string& root)
{
    bool first;
    return FindRoot(letter, root, first);
}

APIRET KeptDriveRoot(char letter, std::string& root, bool& settled)
{
    settled = false;
    std::string prefix;
    if (!ValidLetter(letter) || EnsurePrefix(prefix) != NO_ERROR)
        return ERROR_INVALID_DRIVE;
    DriveState& state = State();
    KeptRoot& kept = state.roots[letter - FIRST_DRIVE];
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (kept.known && kept.prefix == prefix && kept.changes == DevicesChanges()) {
            root = kept.entry;
            settled = kept.settled;
            return NO_ERROR;
        }
    }
    // Watched before it is looked at, so a change made meanwhile moves the count.
    if (!WatchDevices(prefix + "/" + PREFIX_DOSDEVICES))
        return FindDriveRoot(letter, root);
    // Read before the lookup: if the count is 7 here and a change makes it 8 meanwhile, the root
    // is kept under 7 and the next call looks again.
    const uint64_t changes = DevicesChanges();
    bool first = false;
    const APIRET rc = FindRoot(letter, root, first);
    // Failures are not kept, so a drive that becomes ready is found on the next call.
    if (rc != NO_ERROR)
        return rc;
    std::lock_guard<std::mutex> guard(state.lock);
    kept = KeptRoot{true, prefix, root, first, changes};
    settled = first;
    return NO_ERROR;
}

APIRET DriveRoot(char letter, std::string& root)
{
    if (!CatchUpFolders())
        return FindDriveRoot(letter, root);
    bool settled;
    return KeptDriveRoot(letter, root, settled);
}

bool DriveKnown(char letter)
{
    std::string entry;
    return FindEntry(letter, entry);
}

char DefaultDrive()
{
    DriveState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.defaultDrive;
}

void SetDefaultDrive(char letter)
{
    if (!ValidLetter(letter))
        return;
    DriveState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.defaultDrive = letter;
}

PathComponents CurrentDirectory(char letter)
{
    if (!ValidLetter(letter))
        return {};
    DriveState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Returned as a copy made under the lock, so the caller can walk it while another thread
    // changes the directory.
    return state.current[letter - FIRST_DRIVE];
}

void SetCurrentDirectory(char letter, const PathComponents& directory)
{
    if (!ValidLetter(letter))
        return;
    DriveState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.current[letter - FIRST_DRIVE] = directory;
}

void ResetDrives()
{
    DriveState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.defaultDrive = INITIAL_DRIVE;
    for (PathComponents& directory : state.current)
        directory.clear();
    for (KeptRoot& root : state.roots)
        root = KeptRoot{};
}

std::vector<Os2Drive> Os2ListDrives()
{
    std::vector<Os2Drive> drives;
    for (char letter = FIRST_DRIVE; letter <= LAST_DRIVE; ++letter) {
        Os2Drive drive{letter, "", "", false};
        if (!FindEntry(letter, drive.entry))
            continue;
        // An entry that cannot be read as a link is listed as its own target.
        if (!HostReadlink(drive.entry, drive.target))
            drive.target = drive.entry;
        std::string root;
        // A drive that is not ready is still listed; only the result code matters here, not the
        // root.
        drive.ready = DriveRoot(letter, root) == NO_ERROR;
        drives.push_back(drive);
    }
    return drives;
}
