// WinCreateObject: a desktop object recorded in the prefix. An object is the same as another
// when it has the same title in the same location; the creation flags say what happens then.
#include "os2.h"
#include "platform/desktop/desktop_records.h"
#include "platform/faults/faults.h"

HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG flags)
{
    if (className == nullptr || className[0] == '\0' || location == nullptr || location[0] == '\0' ||
        flags > CO_UPDATEIFEXISTS || Os2FaultActive("WinCreateObject"))
        return NULLHANDLE;
    const std::string folder = DesktopFolder(true);
    if (folder.empty())
        return NULLHANDLE;
    Os2DesktopObject wanted{0, className, title != nullptr ? title : "", setupString != nullptr ? setupString : "",
                            location};
    for (const Os2DesktopObject& existing : ReadDesktopObjects(folder)) {
        if (existing.title != wanted.title || existing.location != wanted.location)
            continue;
        if (flags == CO_FAILIFEXISTS)
            return NULLHANDLE;
        if (flags == CO_UPDATEIFEXISTS) {
            wanted.className = existing.className;
            if (wanted.setup.empty())
                wanted.setup = existing.setup;
        }
        wanted.handle = existing.handle;
        return ReplaceDesktopObject(folder, wanted) ? wanted.handle : NULLHANDLE;
    }
    return AddDesktopObject(folder, wanted);
}
