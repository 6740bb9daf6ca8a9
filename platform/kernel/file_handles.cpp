/*
 * Maps handle numbers to file records in one process-wide table, guarded by a single mutex. A
 * record enters through AddHandle, is copied out by FindHandle, has its status updated in place by
 * KeepHandleStatus, and leaves through TakeHandle or CloseAllHandles.
 */
#include "platform/kernel/file_handles.h"

#include <map>
#include <mutex>

#include "platform/kernel/host_seam.h"

namespace {

struct HandleTable {
    std::mutex lock;
    std::map<HFILE, OpenFile> files;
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
    const HFILE handle = static_cast<HFILE>(file.fd);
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
    // The caller gets a copy it can use after the lock is released; changes made to it don't reach
    // the table.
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
    it->second.statusKnown = status != nullptr;
    if (status != nullptr)
        it->second.status = *status;
}

// Lookup and removal share one lock, so when two threads take the same handle just one gets the
// file. The descriptor is still open afterwards and is the caller's to close.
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
        HostClose(file.fd);
    table.files.clear();
}
