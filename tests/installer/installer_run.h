// The installer stub end to end: an installer made of the freshly built stub and an appended
// archive, run headless in its own emulated machine with a script, and what it left behind.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "os2emu_files.h"
#include "tests/installer/host_tree.h"
#include "tests/installer/process.h"
#include "tests/support/archive_builder.h"

constexpr int EXIT_SCRIPT_USED_UP = 86;   // the window was still waiting for input

inline std::string StubBytes() { return ReadFile(MIRA_INSTALL_STUB); }

// Writes stub + archive as an executable INSTALL.EXE in the tree; returns its host path.
inline std::string MakeInstaller(const ScratchFolder& tree, const Bytes& archive)
{
    std::string bytes = StubBytes();
    bytes.append(archive.begin(), archive.end());
    const std::string path = tree / "INSTALL.EXE";
    WriteFile(path, bytes);
    chmod(path.c_str(), 0755);
    return path;
}

struct InstallerRun {
    int exitCode = -1;
    bool timedOut = false;
    std::string transcript;
    std::string err;
};

// Runs the installer headless with the script; `faults` goes to OS2FAULT.
inline InstallerRun RunInstaller(const ScratchFolder& tree, const std::string& installer, const std::string& script,
                                 const std::string& faults = "")
{
    WriteFile(tree / "input.txt", script);
    std::filesystem::remove(tree / "transcript.txt");
    const ProcessResult p = RunProcess({installer},
                                       {{"OS2PREFIX", tree / "prefix"},
                                        {"OS2DISPLAY", "headless"},
                                        {"OS2INPUT", tree / "input.txt"},
                                        {"OS2TRANSCRIPT", tree / "transcript.txt"},
                                        {"OS2FAULT", faults}},
                                       tree.Root());
    return {p.exitCode, p.timedOut, ReadFile(tree / "transcript.txt"), p.err};
}

// The emulated machine of the tree's prefix, as the test process sees it.
class Machine {
public:
    explicit Machine(const ScratchFolder& tree)
    {
        setenv("OS2PREFIX", (tree / "prefix").c_str(), 1);
        Os2ResetLayer();
        Os2InitializeLayer();
    }
    ~Machine() { Os2ResetLayer(); }

    // The host path of an OS/2 path, whether or not it exists.
    std::string Host(const std::string& os2Path) const
    {
        std::string host;
        bool exists = false;
        Os2HostPathOf(os2Path.c_str(), host, exists);
        return host;
    }
    bool HasProfileEntry(const std::string& app, const std::string& key, std::string* value = nullptr) const
    {
        for (const Os2ProfileEntry& e : Os2ReadUserProfile()) {
            if (e.app == app && e.key == key) {
                if (value != nullptr)
                    *value = e.value;
                return true;
            }
        }
        return false;
    }
    std::string TargetDir() const
    {
        std::string value;
        HasProfileEntry("Karvendolin", "DIR", &value);
        return value;
    }
    std::vector<Os2DesktopObject> Desktop() const { return Os2ListDesktopObjects(); }
    // The OS/2 path under which the installer sees its own file.
    std::string Os2PathOf(const std::string& host) const
    {
        std::string path;
        Os2PathOfHost(host, path);
        return path;
    }
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
