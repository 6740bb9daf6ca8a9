// The program's resources, registered through Os2RegisterResources (often from a static
// initialiser, before main) and found by module handle 0, type and id; WinLoadString.
#include <cstring>
#include <map>
#include <utility>

#include "platform/faults/faults.h"
#include "platform/pm/window_system.h"

namespace pm {

namespace {

// Built on first use, so that registration from another file's static initialiser finds it.
std::map<std::pair<ULONG, ULONG>, RESOURCEDEF>& Registry()
{
    static std::map<std::pair<ULONG, ULONG>, RESOURCEDEF> registry;
    return registry;
}

}  // namespace

const RESOURCEDEF* FindResource(HMODULE module, ULONG type, ULONG id)
{
    if (module != 0)
        return nullptr;
    auto& registry = Registry();
    auto it = registry.find({type, id});
    return it == registry.end() || it->second.data == nullptr ? nullptr : &it->second;
}

}  // namespace pm

using namespace pm;

BOOL Os2RegisterResources(const RESOURCEDEF* resources, ULONG count)
{
    if (resources == nullptr && count != 0)
        return FALSE;
    for (ULONG i = 0; i < count; i++)
        Registry()[{resources[i].type, resources[i].id}] = resources[i];
    return TRUE;
}

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG bufferMax, PSZ buffer)
{
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    buffer[0] = '\0';
    if (Os2FaultActive("WinLoadString"))
        return 0;
    const RESOURCEDEF* res = FindResource(module, RT_STRING, id);
    if (res == nullptr)
        return 0;
    const char* text = static_cast<const char*>(res->data);
    size_t length = res->count;
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    const size_t n = std::min(length, static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
}
