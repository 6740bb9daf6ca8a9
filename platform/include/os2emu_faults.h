// The fault switch for tests in one process. OS2FAULT names platform calls that are to fail, so
// tests reach the failure paths of the programs above: a comma-separated list of call names
// ("WinRegisterClass", "DosOpen", "host.write", ...); a name may carry a count after a colon
// ("fwrite:3") to let that many calls succeed before the fault strikes.
#pragma once

#include "os2.h"

// Replaces the fault list; nullptr reads OS2FAULT again.
OS2EMU_API void Os2SetFaults(const char* faultList);
