// WinCreateObject: a desktop object recorded in the prefix. An object is the same as another
// when it has the same title in the same location; the creation flags say what happens then.
// The look for the same object and the writing of the record are one step across processes
// (the desktop's lock is held for both), so two programs never add an object twice.
#include "os2.h"
#include "platform/desktop/desktop_records.h"
#include "platform/faults/faults.h"
#include "platform/pm/last_error.h"
#include "platform/profile/store_lock.h"

namespace {

// The object's handle once its record is written, NULLHANDLE when it exists and `flags` say to
// fail or when anything could not be read or written. The caller holds the desktop's lock.
HOBJECT CreateLocked(const std::string& folder, Os2DesktopObject wanted, ULONG flags)
{
    std::vector<Os2DesktopObject> objects;
    uint32_t nextHandle;
    if (!ReadDesktopObjects(folder, objects, nextHandle))
        return NULLHANDLE;
    wanted.handle = nextHandle;
    for (const Os2DesktopObject& existing : objects) {
        if (existing.title != wanted.title || existing.location != wanted.location)
            continue;
        if (flags == CO_FAILIFEXISTS) {
            SetLastPmError(WPERR_OBJECT_EXISTS);
            return NULLHANDLE;
        }
        if (flags == CO_UPDATEIFEXISTS) {
            wanted.className = existing.className;
            if (wanted.setup.empty())
                wanted.setup = existing.setup;
        }
        wanted.handle = existing.handle;
        break;
    }
    return WriteDesktopObject(folder, wanted) ? wanted.handle : NULLHANDLE;
}

}  // namespace

HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG flags)
{
    if (className == nullptr || className[0] == '\0' || location == nullptr || location[0] == '\0' ||
        flags > CO_UPDATEIFEXISTS) {
        SetLastPmError(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
    // Every other failure is the store's: it could not be found, locked, read or written.
    SetLastPmError(PMERR_STORE_FAILED);
    if (Os2FaultActive("WinCreateObject"))
        return NULLHANDLE;
    const std::string folder = DesktopFolder(true);
    if (folder.empty())
        return NULLHANDLE;
    const int lock = LockStore(folder);
    if (lock < 0)
        return NULLHANDLE;
    const Os2DesktopObject wanted{0, className, title != nullptr ? title : "",
                                  setupString != nullptr ? setupString : "", location};
    const HOBJECT handle = CreateLocked(folder, wanted, flags);
    UnlockStore(lock);
    if (handle != NULLHANDLE)
        SetLastPmError(PMERR_OK);
    return handle;
}
