// Kernel calls failed on demand: OS2FAULT=DosOpen (or any Dos* call name) makes the call fail
// with the code a real failure of it would most likely give.
#pragma once

#include "os2.h"

// NO_ERROR, or the code the named call is to fail with now.
APIRET InjectedError(const char* callName);
