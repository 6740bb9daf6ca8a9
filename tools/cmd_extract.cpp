// mira-archive extract FILE DIR: the installer's own extraction, run on libos2 into a host
// directory reached through the emulated machine's drives. Prints each entry's name as the
// installer's target field shows it, and any message box text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

// $OS2PREFIX when it is set; otherwise a machine of the run's own in a temporary folder, removed
// when the run ends, so that the user's own prefix is never made or changed as a side effect.
class RunPrefix {
public:
    RunPrefix()
    {
        if (const char* given = std::getenv("OS2PREFIX"); given != nullptr && given[0] != '\0')
            return;
        std::string pattern = (fs::temp_directory_path() / "mira-archive-machine.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        ::setenv("OS2PREFIX", (folder_ / "prefix").c_str(), 1);
    }
    ~RunPrefix()
    {
        if (folder_.empty())
            return;
        Os2ResetLayer();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    RunPrefix(const RunPrefix&) = delete;
    RunPrefix& operator=(const RunPrefix&) = delete;

private:
    fs::path folder_;
};

// The OS/2 path (code page 850) of a host path that need not exist yet: the deepest existing
// folder through the machine's drives (z: when there is one), then the missing names as given.
bool Os2PathOf(const std::string& hostText, std::string& os2Path, std::string& error)
{
    fs::path host = fs::absolute(hostText).lexically_normal();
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

int ExtractOnMachine(const std::string& file, const std::string& directory)
{
    if (Os2InitializeLayer() != 0) {
        std::fprintf(stderr, "mira-archive: the emulated machine's prefix cannot be made\n");
        return OS2_EXIT_NO_PREFIX;
    }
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
    return ExtractOnMachine(file, directory);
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
        "after it; OS2FAULT works as for any program on the machine.\n"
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
