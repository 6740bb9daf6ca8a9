// The layer's side of WinGetLastError: a failing PM call records its error here.
#pragma once

#include "os2.h"

void SetLastPmError(ERRORID error);
