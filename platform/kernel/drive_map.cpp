#include "platform/kernel/drive_map.h"

#include <mutex>

#include "os2emu_files.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/prefix.h"

namespace {

constexpr int DRIVE_COUNT = LAST_DRIVE - FIRST_DRIVE + 1;

struct DriveState {
    std::mutex lock;
    char defaultDrive = INITIAL_DRIVE;
    PathComponents current[DRIVE_COUNT];
};

DriveState& State()
{
    static DriveState state;
    return state;
}

bool ValidLetter(char letter) { return letter >= FIRST_DRIVE && letter <= LAST_DRIVE; }

// The dosdevices entry of a drive, "x:" as a new prefix has it or "X:" as a user may write it.
bool FindEntry(char letter, std::string& entry)
{
    std::string prefix;
    if (!ValidLetter(letter) || EnsurePrefix(prefix) != NO_ERROR)
        return false;
    const std::string devices = prefix + "/" + PREFIX_DOSDEVICES + "/";
    for (char c : {static_cast<char>(letter - 'A' + 'a'), letter}) {
        struct stat status {};
        entry = devices + c + ":";
        if (HostLstat(entry, status) == 0)
            return true;
    }
    return false;
}

}  // namespace

APIRET DriveRoot(char letter, std::string& root)
{
    if (!FindEntry(letter, root))
        return ERROR_INVALID_DRIVE;
    struct stat status {};
    if (HostStat(root, status) != 0 || !S_ISDIR(status.st_mode))
        return ERROR_NOT_READY;
    return NO_ERROR;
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
}

std::vector<Os2Drive> Os2ListDrives()
{
    std::vector<Os2Drive> drives;
    for (char letter = FIRST_DRIVE; letter <= LAST_DRIVE; ++letter) {
        Os2Drive drive{letter, "", "", false};
        if (!FindEntry(letter, drive.entry))
            continue;
        if (!HostReadlink(drive.entry, drive.target))
            drive.target = drive.entry;
        std::string root;
        drive.ready = DriveRoot(letter, root) == NO_ERROR;
        drives.push_back(drive);
    }
    return drives;
}
