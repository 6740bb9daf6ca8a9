// os2ctl: shows the emulated OS/2 machine of a prefix to people and tests: the user profile, the
// desktop's objects, the drive map, and the host path an OS/2 path stands for. It only looks: a
// prefix that is not there is reported, never made, except by `init`, which makes one (and with
// --force resets one).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "os2emu_files.h"
#include "platform/codepage/cp850.h"
#include "tools/os2_error_text.h"
#include "tools/output_status.h"
#include "tools/shown_name.h"
#include "tools/status_lines.h"
#include "tools/unknown_command.h"

namespace {

namespace fs = std::filesystem;

// The same numbers as mira-archive's for the same meanings (usage 64, output 74).
constexpr int EXIT_OK = 0;
constexpr int EXIT_NOT_FOUND = 2;      // no such prefix, no such profile entry, or a path that cannot be mapped
constexpr int EXIT_UNREADABLE = 3;     // the host fails to look at the prefix, its profile or a desktop record
constexpr int EXIT_EXISTS = 5;         // init: a prefix, or something else, is already there
constexpr int EXIT_USAGE = 64;         // wrong arguments, or a name with no code page 850 form
constexpr int EXIT_NOT_MADE = OS2_EXIT_NO_PREFIX;   // init: the prefix cannot be made or reset
constexpr uint32_t OS2_PATH_NOT_FOUND = 3;

struct ExitRow {
    int code;
    const char* meaning;
};
constexpr ExitRow EXIT_ROWS[] = {
    {EXIT_OK, "done"},
    {EXIT_NOT_FOUND, "no such prefix (a folder with a dosdevices drive map; only init makes one), no such "
                     "profile entry, or an OS/2 path that cannot be mapped"},
    {EXIT_UNREADABLE, "the host fails to look at the prefix (an error other than its absence), or the profile or a "
                      "desktop record cannot be read (a FIFO, a device or a folder at its name)"},
    {EXIT_EXISTS, "init: a prefix, a folder that is not empty, or a file is at its path; --force resets a folder"},
    {EXIT_USAGE, "wrong arguments, an unknown command, or a name with no code page 850 form"},
    {EXIT_NOT_MADE, "init: the prefix cannot be made, or reset"},
    {OUTPUT_ERROR_STATUS, "standard output cannot be written"},
};

std::string ExitStatusHelp()
{
    std::string text = StatusHeading();
    for (const ExitRow& row : EXIT_ROWS)
        text += StatusLine(row.code, row.meaning);
    return text;
}

// What a prefix holds of the machine (os2emu_files.h): what --force removes, and nothing else
// that may lie beside it.
constexpr const char* MACHINE_ENTRIES[] = {"dosdevices", "drive_c", "os2.ini", "os2sys.ini", "desktop",
                                           "os2.ini.lock", "os2sys.ini.lock", "desktop.lock"};

// Removes the machine's entries of `prefix`; a link among them goes itself, never what it
// reaches. False with the reason when one cannot be removed.
bool RemoveMachine(const fs::path& prefix, std::string& error)
{
    for (const char* name : MACHINE_ENTRIES) {
        std::error_code failed;
        fs::remove_all(prefix / name, failed);   // does not follow links
        if (failed) {
            error = (prefix / name).string() + ": " + failed.message();
            return false;
        }
    }
    return true;
}

// The prefix's path as the layer takes it: --prefix, else $OS2PREFIX, else ~/.os2.
std::string PrefixPathToMake()
{
    std::string path;
    Os2OpenExistingPrefix(path);   // only looks; it names the path also when nothing is there
    Os2ResetLayer();
    return path;
}

int InitPrefix(bool force)
{
    const std::string path = PrefixPathToMake();
    const std::string shown = ShownName(path);
    struct stat status;
    const bool present = ::lstat(path.c_str(), &status) == 0;
    std::error_code unreadable;
    const bool emptyFolder = present && S_ISDIR(status.st_mode) && fs::is_empty(path, unreadable) && !unreadable;
    // An empty folder is taken as it is: nothing of a machine is there to keep.
    if (present && !force && !emptyFolder) {
        std::string existing;
        const bool isPrefix = Os2OpenExistingPrefix(existing) == 0;
        Os2ResetLayer();
        std::fprintf(stderr, "os2ctl: %s already exists%s; init --force resets it\n", shown.c_str(),
                     isPrefix ? " as a prefix" : "");
        return EXIT_EXISTS;
    }
    if (present && !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "os2ctl: %s is not a folder; it is left as it is\n", shown.c_str());
        return EXIT_EXISTS;
    }
    std::string error;
    if (present && !RemoveMachine(path, error)) {
        std::fprintf(stderr, "os2ctl: the prefix %s cannot be reset: %s\n", shown.c_str(), ShownName(error).c_str());
        return EXIT_NOT_MADE;
    }
    ::setenv("OS2PREFIX", path.c_str(), 1);
    if (const uint32_t rc = Os2InitializeLayer(); rc != 0) {
        std::fprintf(stderr, "os2ctl: the prefix %s cannot be made: %s\n", shown.c_str(), Os2ErrorText(rc).c_str());
        return EXIT_NOT_MADE;
    }
    std::printf("%s %s\n", present && !emptyFolder ? "reset" : "made", shown.c_str());
    return EXIT_OK;
}

// The first word that is not an option or --prefix's value: the command asked for, or null.
const char* CommandWord(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string argument = argv[i];
        if (argument == "--prefix") {
            i++;
            continue;
        }
        if (argument.empty() || argument[0] != '-')
            return argv[i];
    }
    return nullptr;
}
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE_BYTE = 0x7F;

// A code page 850 text for the terminal: UTF-8, control bytes and '%' as %XX.
std::string Shown(const std::string& cp850)
{
    // Escaping '%' itself keeps the output unambiguous: "50%" prints as "50%25", so a "%0A" in the
    // output can only stand for a line feed. It also keeps a value with line breaks on one line.
    std::string safe;
    for (char c : cp850) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < FIRST_PRINTABLE || b == DELETE_BYTE || b == '%') {
            // Exactly enough for '%', two hexadecimal digits and the closing null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            safe += escape;
        } else {
            safe += c;
        }
    }
    return Utf8FromCp850(safe);
}

// The file of the machine that cannot be read, told; the exit status.
int Unreadable(const std::string& hostPath, uint32_t rc)
{
    std::fprintf(stderr, "os2ctl: %s cannot be read (OS/2 error %u)\n", hostPath.c_str(), rc);
    return EXIT_UNREADABLE;
}

bool FromArgument(const std::string& utf8, std::string& cp850)
{
    if (Cp850FromUtf8(utf8, cp850))
        return true;
    std::fprintf(stderr, "os2ctl: \"%s\" has no code page 850 form\n", ShownName(utf8).c_str());
    return false;
}

int ShowProfile(const std::string& app, const std::string& key, bool haveApp, bool haveKey)
{
    std::string wantedApp, wantedKey;
    if ((haveApp && !FromArgument(app, wantedApp)) || (haveKey && !FromArgument(key, wantedKey)))
        return EXIT_USAGE;
    std::vector<Os2ProfileEntry> entries;
    std::string unreadable;
    if (const uint32_t rc = Os2LoadUserProfile(entries, unreadable); rc != 0)
        return Unreadable(unreadable, rc);
    bool found = false;
    std::string section;
    bool firstSection = true;
    for (const Os2ProfileEntry& entry : entries) {
        if ((haveApp && entry.app != wantedApp) || (haveKey && entry.key != wantedKey))
            continue;
        found = true;
        if (haveKey) {
            std::printf("%s\n", Shown(entry.value).c_str());
            break;
        }
        if (!haveApp && (firstSection || entry.app != section)) {
            std::printf("%s[%s]\n", firstSection ? "" : "\n", Shown(entry.app).c_str());
            section = entry.app;
            firstSection = false;
        }
        std::printf("%s=%s\n", Shown(entry.key).c_str(), Shown(entry.value).c_str());
    }
    if (!found && haveApp) {
        std::fprintf(stderr, "os2ctl: no profile entry %s%s%s\n", ShownName(app).c_str(), haveKey ? " " : "",
                     ShownName(key).c_str());
        return EXIT_NOT_FOUND;
    }
    return EXIT_OK;
}

int ShowDesktop()
{
    std::vector<Os2DesktopObject> objects;
    std::string unreadable;
    if (const uint32_t rc = Os2LoadDesktopObjects(objects, unreadable); rc != 0)
        return Unreadable(unreadable, rc);
    for (const Os2DesktopObject& object : objects)
        std::printf("%u\t%s\t%s\t%s\t%s\n", object.handle, Shown(object.className).c_str(), Shown(object.title).c_str(),
                    Shown(object.location).c_str(), Shown(object.setup).c_str());
    return EXIT_OK;
}

// The drive's target goes out as it stands, without Shown's escapes. Only a drive that is not
// ready gets a further column.
int ShowDrives()
{
    for (const Os2Drive& drive : Os2ListDrives())
        std::printf("%c:\t%s%s\n", drive.letter, drive.target.c_str(), drive.ready ? "" : "\t(not ready)");
    return EXIT_OK;
}

// The host path without the links of the drive map: the real path of the file, or of its folder
// for a name that does not exist yet.
std::string Canonical(const std::string& host)
{
    // Given a null buffer, realpath allocates the result, which has to be freed here after it has
    // been copied.
    char* real = ::realpath(host.c_str(), nullptr);
    std::string result;
    if (real == nullptr) {
        const size_t slash = host.find_last_of('/');
        // For a file still to be made, the folder is resolved and the name put back:
        // "/a/link/NEW.TXT" gives "/b/NEW.TXT" when /a/link leads to /b. If the folder cannot be
        // resolved either, the path is returned unchanged.
        char* folder = slash == std::string::npos ? nullptr : ::realpath(host.substr(0, slash).c_str(), nullptr);
        if (folder == nullptr)
            return host;
        // The part taken from host starts with its slash, so a folder "/" is dropped, or the
        // result would start with two.
        result = (std::string(folder) == "/" ? "" : std::string(folder)) + host.substr(slash);
        std::free(folder);
        return result;
    }
    result = real;
    std::free(real);
    return result;
}

int ShowPath(const std::string& os2Path)
{
    std::string cp850;
    if (!FromArgument(os2Path, cp850))
        return EXIT_USAGE;
    std::string host;
    bool exists = false;
    const uint32_t rc = Os2HostPathOf(cp850.c_str(), host, exists);
    if (rc != 0) {
        std::fprintf(stderr, "os2ctl: %s cannot be mapped: %s\n", ShownName(os2Path).c_str(), Os2ErrorText(rc).c_str());
        return EXIT_NOT_FOUND;
    }
    std::printf("%s\n", Canonical(host).c_str());
    if (!exists)
        std::fprintf(stderr, "os2ctl: %s does not exist yet\n", ShownName(host).c_str());
    return EXIT_OK;
}

int Run(int argc, char** argv)
{
    CLI::App app{"os2ctl: show the emulated OS/2 machine of a prefix ($OS2PREFIX, default ~/.os2), or make one."};
    std::string prefix;
    app.add_option("--prefix", prefix, "The prefix to use instead of $OS2PREFIX")->type_name("DIR");
    app.require_subcommand(1);
    app.footer("Only init makes a prefix; the other commands look at one and never make it. A program on the\n"
               "layer makes its prefix on first use. init --force resets a prefix: its machine (dosdevices,\n"
               "drive_c, the profiles, the desktop and their locks) is removed, links among them without what\n"
               "they lead to, and made anew; other files in the folder are kept.\n" +
               ExitStatusHelp());
    app.set_version_flag("--version", std::string("os2ctl ") + MIRA_VERSION, "print the version and exit");

    std::string profileApp, profileKey;
    CLI::App* profile = app.add_subcommand("profile", "Print the user profile's entries, of one application, or one value");
    CLI::Option* appOption = profile->add_option("APP", profileApp, "Application name");
    CLI::Option* keyOption = profile->add_option("KEY", profileKey, "Key name");
    CLI::App* desktop = app.add_subcommand("desktop", "List the desktop's objects: handle, class, title, location, setup");
    CLI::App* drives = app.add_subcommand("drives", "List the drive map: letter and what its dosdevices entry names");
    std::string os2Path;
    CLI::App* path = app.add_subcommand("path", "Print the host path that an OS/2 path resolves to");
    path->add_option("OS2PATH", os2Path, "OS/2 path, for example C:\\MIRA\\MIRA.EXE")->required()->type_name("");
    bool force = false;
    CLI::App* init = app.add_subcommand("init", "Make a new prefix: drive C: of its own and Z: for the host's root");
    init->add_flag("--force", force, "reset a prefix that exists: its machine removed and made anew");

    const std::vector<CLI::App*> commands = app.get_subcommands({});
    std::string names;
    for (const CLI::App* command : commands)
        names += (names.empty() ? "" : ", ") + command->get_name();
    if (const char* word = CommandWord(argc, argv);
        word != nullptr &&
        std::none_of(commands.begin(), commands.end(), [&](const CLI::App* c) { return c->get_name() == word; })) {
        ReportUnknownCommand("os2ctl", word, names);
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? EXIT_OK : EXIT_USAGE;
    }
    if (!prefix.empty())
        ::setenv("OS2PREFIX", prefix.c_str(), 1);
    if (init->parsed())
        return InitPrefix(force);
    std::string prefixPath;
    const uint32_t rc = Os2OpenExistingPrefix(prefixPath);
    if (rc == OS2_PATH_NOT_FOUND) {
        std::fprintf(stderr, "os2ctl: no prefix at %s (no folder with a dosdevices drive map there; os2ctl init "
                     "makes one)\n", ShownName(prefixPath).c_str());
        return EXIT_NOT_FOUND;
    }
    if (rc != 0) {
        std::fprintf(stderr, "os2ctl: the prefix %s cannot be looked at: %s\n", ShownName(prefixPath).c_str(),
                     Os2ErrorText(rc).c_str());
        return EXIT_UNREADABLE;
    }
    if (profile->parsed())
        return ShowProfile(profileApp, profileKey, appOption->count() > 0, keyOption->count() > 0);
    if (desktop->parsed())
        return ShowDesktop();
    if (drives->parsed())
        return ShowDrives();
    if (path->parsed())
        return ShowPath(os2Path);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) { return FinishOutput("os2ctl", Run(argc, argv)); }
