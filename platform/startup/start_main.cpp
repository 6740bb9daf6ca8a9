// The host's main of an OS/2 program. os2main.h renames the program's own main to Os2ProgramMain;
// this one hands over to the layer, which prepares the machine and calls it. Kept to this one
// call so that the program's executable stays small.
#include "os2emu_files.h"

int Os2ProgramMain(int argc, char* argv[]);

int main(int argc, char* argv[]) { return Os2RunProgram(argc, argv, Os2ProgramMain); }
