// The program's entry point. The file that holds a program's main includes this header, which
// renames that main to Os2ProgramMain; the layer owns the host's main (os2_start): it prepares
// the emulated machine and then calls the program's main with argv[0] as the OS/2 path of the
// running executable. No other file includes it, so no other main is renamed.
#pragma once

#include "os2.h"

int Os2ProgramMain(int argc, char* argv[]);
#define main Os2ProgramMain
