/*
 * Keeps one process-wide table from handle value to a copy of its OpenFile, guarded by one mutex
 * that each function holds while it works on the table. AddHandle enters a file, FindHandle and
 * KeepHandleStatus read and update its entry, and TakeHandle hands it back and removes it without
 * closing the descriptor. CloseAllHandles closes the descriptors itself.
 */
#include "platform/kernel/file_handles.h"

#include <map>
#include <mutex>

#include "platform/kernel/host_seam.h"

namespace {

// Handles by name count up from here, above any descriptor's number.
constexpr HFILE FIRST_NAME_HANDLE = 0x40000000;

struct HandleTable {
    std::mutex lock;
    std::map<HFILE, OpenFile> files;
    HFILE nextNameHandle = FIRST_NAME_HANDLE;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

}  // namespace

HFILE AddHandle(const OpenFile& file)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HFILE handle = static_cast<HFILE>(file.fd);
    if (file.fd < 0) {
        // A counter that has wrapped below the base restarts there, and numbers still in use are
        // passed over.
        while (table.nextNameHandle < FIRST_NAME_HANDLE || table.files.count(table.nextNameHandle) != 0)
            table.nextNameHandle = table.nextNameHandle < FIRST_NAME_HANDLE ? FIRST_NAME_HANDLE : table.nextNameHandle + 1;
        handle = table.nextNameHandle++;
    }
    table.files[handle] = file;
    return handle;
}

bool FindHandle(HFILE handle, OpenFile& file)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.files.find(handle);
    if (it == table.files.end())
        return false;
    // A copy, so changes the caller makes to it do not reach the table; a status goes back through
    // KeepHandleStatus.
    file = it->second;
    return true;
}

void KeepHandleStatus(HFILE handle, const struct stat* status)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.files.find(handle);
    if (it == table.files.end())
        return;
    // Forgetting clears only the flag; the old status stays in the entry and must not be read
    // without it.
    it->second.statusKnown = status != nullptr;
    if (status != nullptr)
        it->second.status = *status;
}

bool TakeHandle(HFILE handle, OpenFile& file)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.files.find(handle);
    if (it == table.files.end())
        return false;
    file = it->second;
    table.files.erase(it);
    return true;
}

void CloseAllHandles()
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& [handle, file] : table.files)
        if (file.fd >= 0)
            HostClose(file.fd);
    table.files.clear();
}
