// Host errno values as OS/2 error codes: the file layer's one translation.
#pragma once

#include "os2.h"

APIRET Os2ErrorFromErrno(int hostError);
