// mira-archive extract FILE DIR: the installer's own extraction, run on libos2 into a host
// directory reached through the emulated machine's drives. Prints each entry's name as the
// installer's target field shows it, and any message box text.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/extract.h"
#include "os2emu_files.h"
#include "platform/codepage/cp850.h"
#include "tools/extract_headless/headless_front.h"
#include "tools/tool_support.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PATH_BUFFER = 260;
constexpr char OS2_SEPARATOR = '\\';

// What an interrupt must remove of the run's own machine: its entries as the layer made them,
// deepest first. A signal handler may only read them and call unlink and rmdir.
constexpr size_t MAX_MACHINE_ENTRIES = 64;
constexpr size_t MACHINE_PATH_SIZE = 4096;
struct MachineEntry {
    char path[MACHINE_PATH_SIZE];
    bool directory;
};
MachineEntry g_machineEntries[MAX_MACHINE_ENTRIES];
volatile std::sig_atomic_t g_machineEntryCount = 0;
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveMachineOnSignal(int signal)
{
    for (std::sig_atomic_t i = 0; i < g_machineEntryCount; i++) {
        const MachineEntry& entry = g_machineEntries[i];
        if (entry.directory)
            ::rmdir(entry.path);
        else
            ::unlink(entry.path);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// $OS2PREFIX when it is set; otherwise a machine of the run's own in a temporary folder, removed
// when the run ends or is interrupted, so that the user's own prefix is never made or changed as
// a side effect.
class RunPrefix {
public:
    RunPrefix()
    {
        if (const char* given = std::getenv("OS2PREFIX"); given != nullptr && given[0] != '\0') {
            ready_ = true;
            return;
        }
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "mira-archive-machine.XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        ::setenv("OS2PREFIX", (folder_ / "prefix").c_str(), 1);
        ready_ = true;
    }
    ~RunPrefix()
    {
        if (folder_.empty())
            return;
        Os2ResetLayer();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        g_machineEntryCount = 0;
        for (int s : CLEANUP_SIGNALS)
            std::signal(s, SIG_DFL);
    }
    RunPrefix(const RunPrefix&) = delete;
    RunPrefix& operator=(const RunPrefix&) = delete;

    // False when no temporary machine could be made.
    bool Ready() const { return ready_; }

    // Once the layer has made the machine: what an interrupt removes from then on.
    void WatchMachine() const
    {
        if (folder_.empty())
            return;
        std::vector<std::pair<std::string, bool>> entries;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
            entries.emplace_back(it->path().string(), it->is_directory() && !it->is_symlink());
        entries.emplace_back(folder_.string(), true);
        // Children before their folder: a path sorts after its folder's.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::sig_atomic_t count = 0;
        for (const auto& [path, directory] : entries) {
            if (count == static_cast<std::sig_atomic_t>(MAX_MACHINE_ENTRIES))
                break;
            if (path.size() >= MACHINE_PATH_SIZE)
                continue;
            std::memcpy(g_machineEntries[count].path, path.c_str(), path.size() + 1);
            g_machineEntries[count].directory = directory;
            count++;
        }
        g_machineEntryCount = count;
        for (int s : CLEANUP_SIGNALS)
            std::signal(s, RemoveMachineOnSignal);
    }

private:
    fs::path folder_;
    bool ready_ = false;
};

// The OS/2 path (code page 850) of a host path that need not exist yet: the deepest existing
// folder through the machine's drives (z: when there is one), then the missing names as given.
bool Os2PathOf(const std::string& hostText, std::string& os2Path, std::string& error)
{
    std::error_code noDirectory;
    fs::path host = fs::absolute(hostText, noDirectory).lexically_normal();
    if (noDirectory) {
        error = "cannot be made absolute: " + noDirectory.message();
        return false;
    }
    if (host.has_relative_path() && !host.has_filename())
        host = host.parent_path();   // "DIR/" names DIR
    std::vector<std::string> missing;
    std::error_code ignored;
    while (!fs::exists(host, ignored) && host.has_relative_path()) {
        missing.push_back(host.filename().string());
        host = host.parent_path();
    }
    if (!Os2PathOfHost(host.string(), os2Path)) {
        error = "no drive of the emulated machine reaches it, or a name has no code page 850 form";
        return false;
    }
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        std::string cp850;
        if (!Cp850FromUtf8(*name, cp850)) {
            error = "has characters that code page 850 cannot spell";
            return false;
        }
        if (os2Path.back() != OS2_SEPARATOR)
            os2Path += OS2_SEPARATOR;
        os2Path += cp850;
    }
    return true;
}

// The driver works in code page 850 in 260-byte buffers, like the installer.
bool ToDriverPath(const std::string& hostText, char (&buffer)[PATH_BUFFER], const char* what)
{
    std::string os2Path;
    std::string error;
    if (!Os2PathOf(hostText, os2Path, error)) {
        std::fprintf(stderr, "mira-archive: %s %s: %s\n", what, hostText.c_str(), error.c_str());
        return false;
    }
    if (os2Path.size() >= PATH_BUFFER - 1) {
        std::fprintf(stderr, "mira-archive: %s %s is longer than the installer's paths allow\n", what,
                     hostText.c_str());
        return false;
    }
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, os2Path.data(), os2Path.size());
    return true;
}

int ExtractOnMachine(const RunPrefix& prefix, const std::string& file, const std::string& directory)
{
    if (!prefix.Ready() || Os2InitializeLayer() != 0) {
        std::fprintf(stderr, "mira-archive: the emulated machine's prefix cannot be made\n");
        return OS2_EXIT_NO_PREFIX;
    }
    prefix.WatchMachine();
    char archivePath[PATH_BUFFER];
    char targetDir[PATH_BUFFER];
    if (!ToDriverPath(file, archivePath, "file") || !ToDriverPath(directory, targetDir, "directory"))
        return TOOL_USAGE_ERROR;
    // As the install sequence does before it extracts.
    if (MakePath(targetDir) != 0) {
        std::fprintf(stderr, "mira-archive: %s cannot be made\n", directory.c_str());
        return TOOL_USAGE_ERROR;
    }
    if (!OpenHeadlessFront()) {
        std::fprintf(stderr, "mira-archive: the headless display cannot be started\n");
        return TOOL_USAGE_ERROR;
    }
    const int32_t code = ExtractArchive(archivePath, targetDir);
    CloseHeadlessFront();
    if (code == EXTRACT_NO_ARCHIVE)
        std::fprintf(stderr, "mira-archive: %s: no archive found, or it cannot be read\n", file.c_str());
    else if (code != EXTRACT_OK)
        std::fprintf(stderr, "mira-archive: extraction ended with code %d\n", code);
    return code;
}

int RunExtract(const std::string& file, const std::string& directory)
{
    const RunPrefix prefix;
    return ExtractOnMachine(prefix, file, directory);
}

void SetupExtract(CLI::App& app)
{
    static std::string file;
    static std::string directory;
    CLI::App* extract = app.add_subcommand("extract", "Extract an archive or installer as the installer does.");
    extract->footer(
        "Runs the installer's own extraction on the emulated OS/2 machine (libos2), into a host\n"
        "directory that it reaches through drive Z: (where the machine has none, through the drive\n"
        "that holds it). The directory and missing parents are made, an existing DADIDED.SET (found\n"
        "in any case, as OS/2 finds names) is kept, every checksum is verified and every file gets\n"
        "the date recorded in the archive. Prints each entry's name as the installer shows it;\n"
        "message box texts go to standard error as \"message: TEXT\".\n"
        "The machine is $OS2PREFIX when it is set, else a temporary one made for the run and removed\n"
        "after it, also when it is interrupted; OS2FAULT works as for any program on the machine.\n"
        "Exit status: the driver's code. 0 every entry extracted; 1 an unpack version outside 13-20;\n"
        "2 no archive (or the file cannot be read); 3 a checksum failed; 4 a name that would leave the\n"
        "target; 9 out of memory; 13 the archive is damaged before its end; any other value the OS/2\n"
        "error of setting a file's date. Before the extraction: 1 a path that cannot be given to the\n"
        "machine or a directory that cannot be made, 71 a prefix that cannot be made.");
    extract->add_option("FILE", file, "archive or installer to extract")->required();
    extract->add_option("DIR", directory, "directory to extract into")->required();
    extract->callback([] { g_exitStatus = RunExtract(file, directory); });
}

CommandRegistrar extractCommand(30, SetupExtract);

}  // namespace
