// Faults on demand: OS2FAULT names platform calls that are to fail, so tests reach the failure
// paths of the programs above. A comma-separated list of call names ("WinRegisterClass",
// "DosOpen", ...); a name may carry a count after a colon ("fwrite:3") to let that many calls
// succeed before the fault strikes; ":kill" after the name or the count ("host.write:5:kill")
// makes the fault end the process with SIGKILL in the middle of the call instead of failing it.
// Read once, on first use.
#pragma once

#include "os2emu_faults.h"   // Os2SetFaults, for tests in one process

// True when the named call is to fail now. Each call counts one use of the name.
bool Os2FaultActive(const char* callName);
