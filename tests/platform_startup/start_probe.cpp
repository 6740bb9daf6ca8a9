// A program on the layer's start-up, as the installer is: prints the arguments its main gets and
// the default drive, reads the first bytes of its own file through argv[0] in upper case, and
// ends with an exit code made from its argument count.
#include <cctype>
#include <cstdio>
#include <string>

#include "os2main.h"

namespace {

constexpr int EXIT_BASE = 40;

}  // namespace

int main(int argc, char* argv[])
{
    for (int i = 0; i < argc; ++i)
        std::printf("arg %s\n", argv[i]);
    ULONG disk = 0, drives = 0;
    DosQueryCurrentDisk(&disk, &drives);
    std::printf("disk %u\n", disk);
    std::string self = argc > 0 ? argv[0] : "";
    for (char& c : self)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FILE* file = os2_fopen(self.c_str(), "rb");
    char magic[4] = {};
    if (file != nullptr && std::fread(magic, 1, sizeof magic, file) == sizeof magic)
        std::printf("self %s\n", std::string(magic + 1, 3).c_str());
    if (file != nullptr)
        std::fclose(file);
    return argc + EXIT_BASE;
}
