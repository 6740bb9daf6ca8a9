// Start-up of an OS/2 program: the prefix, the current directory, and argv[0] as the OS/2 path
// of the running executable, which is how a program finds its own file.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os2emu_files.h"
#include "platform/kernel/drive_map.h"
#include "platform/kernel/host_seam.h"
#include "platform/kernel/path_map.h"

namespace {

constexpr const char* SELF_EXECUTABLE = "/proc/self/exe";

// The program starts where the host's working directory is, when a drive reaches it.
void AdoptWorkingDirectory()
{
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return;
    char drive;
    PathComponents components;
    if (Os2PathFromHost(cwd, false, drive, components)) {
        SetDefaultDrive(drive);
        SetCurrentDirectory(drive, components);
    }
    std::free(cwd);
}

}  // namespace

int Os2RunProgram(int argc, char* argv[], int (*programMain)(int argc, char* argv[]))
{
    // A file-size limit is a full disk to the program: its write fails with ERROR_DISK_FULL.
    std::signal(SIGXFSZ, SIG_IGN);
    const uint32_t rc = Os2InitializeLayer();
    if (rc != 0) {
        const char* prefix = std::getenv("OS2PREFIX");
        std::fprintf(stderr, "os2: cannot set up the prefix %s (OS/2 error %u)\n",
                     prefix != nullptr && prefix[0] != '\0' ? prefix : "~/.os2", rc);
        return OS2_EXIT_NO_PREFIX;
    }
    AdoptWorkingDirectory();
    static char noName[] = "";
    std::vector<char*> arguments(argv, argv + (argc > 0 ? argc : 0));
    std::string executable;
    std::string self;
    const bool known = HostReadlink(SELF_EXECUTABLE, executable) && Os2PathOfHost(executable, self);
    if (arguments.empty())
        arguments.push_back(known ? self.data() : noName);
    else if (known)
        arguments[0] = self.data();
    arguments.push_back(nullptr);
    return programMain(static_cast<int>(arguments.size() - 1), arguments.data());
}
