// WinGetLastError: why the last failing PM call of this process failed. The record is one per
// process, as the installer's PM program has one thread.
#include "os2.h"
#include "platform/pm/last_error.h"

namespace {

ERRORID lastError = PMERR_OK;

}  // namespace

void SetLastPmError(ERRORID error) { lastError = error; }

ERRORID WinGetLastError(HAB)
{
    const ERRORID error = lastError;
    lastError = PMERR_OK;
    return error;
}
