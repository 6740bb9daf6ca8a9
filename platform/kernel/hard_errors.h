// DosError's per-process flag. There are no hard-error pop-ups here; the flag is kept so that a
// program's switching can be observed.
#pragma once

void ResetHardErrors();
