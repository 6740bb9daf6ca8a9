// Accelerator tables: loaded from a resource, matched against a key before it becomes WM_CHAR.
#include "platform/pm/window_system.h"

namespace pm {

std::vector<ACCEL> AcceleratorsFromTemplate(const ACCEL* table, ULONG count)
{
    if (table == nullptr)
        return {};
    return std::vector<ACCEL>(table, table + count);
}

long MatchAccelerator(const std::vector<ACCEL>& table, USHORT flags, USHORT ch, USHORT vk)
{
    if ((flags & KC_KEYUP) != 0)
        return -1;
    const bool shift = (flags & KC_SHIFT) != 0;
    const bool ctrl = (flags & KC_CTRL) != 0;
    const bool alt = (flags & KC_ALT) != 0;
    for (const ACCEL& a : table) {
        const bool wantShift = (a.fs & AF_SHIFT) != 0;
        if (ctrl != ((a.fs & AF_CONTROL) != 0) || alt != ((a.fs & AF_ALT) != 0))
            continue;
        if ((a.fs & AF_VIRTUALKEY) != 0) {
            if ((flags & KC_VIRTUALKEY) != 0 && vk == a.key && shift == wantShift)
                return a.cmd;
        } else if ((a.fs & AF_CHAR) != 0) {
            // A character carries its shift state in its case; AF_SHIFT asks for Shift as well.
            if ((flags & KC_CHAR) != 0 && ch == a.key && (!wantShift || shift))
                return a.cmd;
        }
    }
    return -1;
}

}  // namespace pm
