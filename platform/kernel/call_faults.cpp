/*
 * Decides whether a kernel call is to fail before it does any work: callers pass their own name,
 * and an active fault yields the code from a fixed table.
 */
#include "platform/kernel/call_faults.h"

#include <cstring>

#include "platform/faults/faults.h"

namespace {

struct CallFault {
    const char* call;
    APIRET error;
};
constexpr CallFault CALL_FAULTS[] = {
    {"DosQueryPathInfo", ERROR_FILE_NOT_FOUND}, {"DosSetPathInfo", ERROR_ACCESS_DENIED},
    {"DosDelete", ERROR_ACCESS_DENIED},         {"DosCreateDir", ERROR_ACCESS_DENIED},
    {"DosOpen", ERROR_ACCESS_DENIED},           {"DosQueryFileInfo", ERROR_ACCESS_DENIED},
    {"DosSetFileInfo", ERROR_ACCESS_DENIED},    {"DosClose", ERROR_INVALID_HANDLE},
    {"DosSetDefaultDisk", ERROR_INVALID_DRIVE}, {"DosSetCurrentDir", ERROR_PATH_NOT_FOUND},
    {"DosMove", ERROR_ACCESS_DENIED},
};

}  // namespace

APIRET InjectedError(const char* callName)
{
    if (!Os2FaultActive(callName))
        return NO_ERROR;
    for (const CallFault& f : CALL_FAULTS)
        if (std::strcmp(f.call, callName) == 0)
            return f.error;
    // A call that is active but has no row in the table still fails, with the general code.
    return ERROR_GEN_FAILURE;
}
