// mira-archive extract FILE DIR: the installer's own extraction, run on a host directory. Prints
// each entry's name as the installer's target field shows it, and any message box text.
#include <cstdio>
#include <cstring>
#include <string>

#include <CLI/CLI.hpp>

#include "archive/extract.h"
#include "platform/codepage/cp850.h"
#include "tools/tool_support.h"

namespace {

constexpr size_t PATH_BUFFER = 260;

// The driver works in code page 850 in 260-byte buffers, like the installer.
// Host separators become the driver's backslashes, so that it finds the parents of a path.
bool ToDriverText(const std::string& utf8, char (&buffer)[PATH_BUFFER], const char* what)
{
    std::string text;
    if (!Cp850FromUtf8(utf8, text)) {
        std::fprintf(stderr, "mira-archive: %s %s has characters that code page 850 cannot spell\n", what,
                     utf8.c_str());
        return false;
    }
    if (text.size() >= PATH_BUFFER - 1) {
        std::fprintf(stderr, "mira-archive: %s %s is longer than the installer's paths allow\n", what, utf8.c_str());
        return false;
    }
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

int RunExtract(const std::string& file, const std::string& directory)
{
    char archivePath[PATH_BUFFER];
    char targetDir[PATH_BUFFER];
    if (!ToDriverText(file, archivePath, "file") || !ToDriverText(directory, targetDir, "directory"))
        return TOOL_USAGE_ERROR;
    // As the install sequence does before it extracts.
    if (MakePath(targetDir) != 0) {
        std::fprintf(stderr, "mira-archive: %s cannot be made\n", directory.c_str());
        return TOOL_USAGE_ERROR;
    }
    const int32_t code = ExtractArchive(archivePath, targetDir);
    if (code == EXTRACT_NO_ARCHIVE)
        std::fprintf(stderr, "mira-archive: %s: no archive found, or it cannot be read\n", file.c_str());
    else if (code != EXTRACT_OK)
        std::fprintf(stderr, "mira-archive: extraction ended with code %d\n", code);
    return code;
}

void SetupExtract(CLI::App& app)
{
    static std::string file;
    static std::string directory;
    CLI::App* extract = app.add_subcommand("extract", "Extract an archive or installer as the installer does.");
    extract->footer(
        "Runs the installer's own extraction on a host directory: the directory and missing parents are\n"
        "made, an existing DADIDED.SET is kept, every checksum is verified and every file gets the date\n"
        "recorded in the archive. Prints each entry's name as the installer shows it; message box texts\n"
        "go to standard error as \"message: TEXT\".\n"
        "Exit status: the driver's code. 0 every entry extracted; 1 an unpack version outside 13-20;\n"
        "2 no archive (or the file cannot be read); 3 a checksum failed; 4 a name that would leave the\n"
        "target; 9 out of memory; 13 the archive is damaged before its end; any other value the OS/2\n"
        "error of setting a file's date.");
    extract->add_option("FILE", file, "archive or installer to extract")->required();
    extract->add_option("DIR", directory, "directory to extract into")->required();
    extract->callback([] { g_exitStatus = RunExtract(file, directory); });
}

CommandRegistrar extractCommand(30, SetupExtract);

}  // namespace
