// mira-archive extract ARCHIVE DIR [NAME|GLOB...]: the installer's own extraction, run on libos2
// into a host directory reached through the emulated machine's drives. Prints each entry's name
// as the installer's target field shows it (with the host's slashes), any message box text, and
// a summary; a selection reaches the driver through its per-entry hook.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
#include "archive/extract.h"
#include "os2.h"
#include "os2emu_files.h"
#include "platform/codepage/cp850.h"
#include "tools/extract_headless/headless_front.h"
#include "tools/os2_error_text.h"
#include "tools/tool_support.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PATH_BUFFER = 260;
constexpr char OS2_SEPARATOR = '\\';
constexpr size_t DRIVE_PREFIX = 2;   // "Z:"

// Exit statuses of extract beside the driver's own codes (EXTRACT_* in archive/extract.h), so
// that each status has one meaning.
constexpr int EXTRACT_STATUS_DATE_STEP = 10;      // an OS/2 error of the date step
constexpr int EXTRACT_STATUS_NO_DIRECTORY = 11;   // DIR cannot be made, or is a file
constexpr int EXTRACT_STATUS_NO_MATCH = 12;       // a NAME|GLOB matched no entry
constexpr int EXTRACT_STATUS_USAGE = 64;          // bad arguments, or a path the machine cannot take
constexpr int EXTRACT_STATUS_NO_DISPLAY = 69;     // the headless display cannot be started
constexpr int EXTRACT_STATUS_UNKNOWN_CODE = 70;   // a driver code this tool does not know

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

// Whether FILE holds an archive the driver accepts, asked of the host file before anything is
// made. 0, or the exit status with its message given.
int CheckHoldsArchive(const std::string& file)
{
    ArchiveContext* context = NewContext();
    if (context == nullptr) {
        std::fprintf(stderr, "mira-archive: out of memory\n");
        return EXTRACT_NO_MEMORY;
    }
    std::string error;
    int status = OpenArchiveFile(context, file, error) == TOOL_OK ? 0 : EXTRACT_NO_ARCHIVE;
    if (status != 0) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
    } else if (const char* damage = MainHeaderDamage(context); damage != nullptr) {
        std::fprintf(stderr, "mira-archive: %s: the archive's main header is refused (%s): the installer finds no "
                     "archive here\n", file.c_str(), damage);
        status = EXTRACT_NO_ARCHIVE;
    }
    CloseArchiveFile(context);
    FreeContext(context);
    return status;
}

// Why `path` cannot be made: the OS/2 error of making its first missing folder.
APIRET MakeDirectoryError(const char* path)
{
    std::string missing = path;
    for (;;) {
        const size_t cut = missing.find_last_of(OS2_SEPARATOR);
        if (cut == std::string::npos || cut <= DRIVE_PREFIX)
            break;
        const std::string parent = missing.substr(0, cut);
        FILESTATUS3 status;
        if (DosQueryPathInfo(parent.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR)
            break;
        missing = parent;
    }
    const APIRET code = DosCreateDir(missing.c_str(), nullptr);
    return code != NO_ERROR ? code : ERROR_CANNOT_MAKE;
}

// Makes DIR with its missing parents, as the install sequence does before it extracts. 0, or the
// exit status with its message given.
int MakeTarget(const char* targetDir, const std::string& directory)
{
    if (MakePath(targetDir) != 0) {
        std::fprintf(stderr, "mira-archive: %s cannot be made: %s\n", directory.c_str(),
                     Os2ErrorText(MakeDirectoryError(targetDir)).c_str());
        return EXTRACT_STATUS_NO_DIRECTORY;
    }
    // MakePath takes a file of that name for the folder.
    FILESTATUS3 status;
    if (DosQueryPathInfo(targetDir, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        !(status.attrFile & FILE_DIRECTORY)) {
        std::fprintf(stderr, "mira-archive: %s is a file, not a directory\n", directory.c_str());
        return EXTRACT_STATUS_NO_DIRECTORY;
    }
    return 0;
}

// What the tool asks of the driver for each entry it reaches (its hook entrySelected, which the
// installer never sets): whether it is selected, counted for the summary, its name shown.
struct ExtractSelection {
    EntrySelection* selection = nullptr;
    bool quiet = false;
    uint64_t files = 0;
    uint64_t bytes = 0;
    std::string refused;          // the first selected entry whose name the driver refuses, and why
};
ExtractSelection g_selection;

bool SelectEntry(const ArchiveContext* context)
{
    const bool selected = g_selection.selection->Selects(DisplayName(context->fileName));
    if (selected) {
        g_selection.files++;
        g_selection.bytes += context->fileHeader.unpSize;
        const int32_t refusal = NameRefusal(context->fileName);
        if (refusal != NAME_ACCEPTED && g_selection.refused.empty())
            g_selection.refused = DisplayName(context->fileName) + ": " + NameRefusalText(refusal);
    }
    ShowHeadlessNames(selected && !g_selection.quiet);
    return selected;
}

// How the driver's walk ended.
struct DriverEnd {
    int32_t code = EXTRACT_OK;
    bool inDateStep = false;      // code is the OS/2 error of the date step
    std::string entry;            // the last entry's name, UTF-8
    uint8_t unpVer = 0;
    bool headerBroken = false;
    bool continuesVolume = false;
};

// ExtractArchive's steps (the same set-up, through PrepareExtraction), keeping the context so that
// its end can be told apart: the date step's OS/2 errors share numbers with the driver's codes.
DriverEnd RunDriver(char* archivePath, char* targetDir)
{
    DriverEnd end;
    ArchiveContext* context = static_cast<ArchiveContext*>(AllocZeroed(sizeof(ArchiveContext)));
    if (context == nullptr) {
        end.code = EXTRACT_NO_MEMORY;
        return end;
    }
    PrepareExtraction(context, archivePath, targetDir);
    context->entrySelected = SelectEntry;
    end.code = ExtractEntries(context);
    end.inDateStep = end.code != EXTRACT_OK && end.code == context->dateStepCode;
    end.entry = DisplayName(context->fileName);
    end.unpVer = context->fileHeader.unpVer;
    end.headerBroken = context->fileHeaderBroken != 0;
    end.continuesVolume = (context->fileHeader.flags & LHD_SPLIT_BEFORE) != 0;
    FreeAndClear(context);
    return end;
}

// Says how the extraction ended and returns the exit status for it.
int ReportEnd(const DriverEnd& end, const std::string& file, const std::string& directory)
{
    const char* entry = end.entry.c_str();
    if (end.inDateStep) {
        std::fprintf(stderr, "mira-archive: the date of %s cannot be set: %s; the extraction stopped there\n", entry,
                     Os2ErrorText(static_cast<uint32_t>(end.code)).c_str());
        return EXTRACT_STATUS_DATE_STEP;
    }
    switch (end.code) {
    case EXTRACT_OK:
        return 0;
    case EXTRACT_BAD_VERSION:
        std::fprintf(stderr, "mira-archive: %s needs unpack version %u, outside %u-%u: not written, and the "
                     "extraction stopped there\n", entry, end.unpVer, UNPACK_VERSION_MIN, UNPACK_VERSION_MAX);
        break;
    case EXTRACT_NO_ARCHIVE:
        if (end.continuesVolume)
            std::fprintf(stderr, "mira-archive: %s: its first entry continues a previous volume\n", file.c_str());
        else
            std::fprintf(stderr, "mira-archive: %s: the emulated machine cannot open it, or finds no archive in it\n",
                         file.c_str());
        break;
    case EXTRACT_BROKEN:
        std::fprintf(stderr, "mira-archive: %s: %s; nothing of it is kept, and the extraction stopped there\n", entry,
                     end.headerBroken ? "its header's checksum fails" : "its checksum fails, or the disk filled up");
        break;
    case EXTRACT_UNSAFE_NAME:
        if (!g_selection.refused.empty())
            std::fprintf(stderr, "mira-archive: %s, so it is not written under %s\n", g_selection.refused.c_str(),
                         directory.c_str());
        std::fprintf(stderr, "mira-archive: an entry's name cannot be written under %s (it would lead outside it, "
                     "names an OS/2 device, ends a part in a dot or blank, or no OS/2 path can hold it): decoded "
                     "without writing (mira-archive test names it)\n", directory.c_str());
        break;
    case EXTRACT_NO_MEMORY:
        std::fprintf(stderr, "mira-archive: out of memory for the extraction\n");
        break;
    case EXTRACT_DAMAGED:
        std::fprintf(stderr, "mira-archive: %s: the archive is damaged before its end\n", file.c_str());
        break;
    default:
        std::fprintf(stderr, "mira-archive: the extraction ended with code %d, which this tool does not know\n",
                     end.code);
        return EXTRACT_STATUS_UNKNOWN_CODE;
    }
    return end.code;
}

struct ExtractArguments {
    std::string file;
    std::string directory;
    std::vector<std::string> names;
    bool quiet = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ExtractOnMachine(const RunPrefix& prefix, const ExtractArguments& args)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string& file = args.file;
    const std::string& directory = args.directory;
    if (!prefix.Ready() || Os2InitializeLayer() != 0) {
        std::fprintf(stderr, "mira-archive: the emulated machine's prefix cannot be made\n");
        return OS2_EXIT_NO_PREFIX;
    }
    prefix.WatchMachine();
    char archivePath[PATH_BUFFER];
    char targetDir[PATH_BUFFER];
    if (!ToDriverPath(file, archivePath, "file") || !ToDriverPath(directory, targetDir, "directory"))
        return EXTRACT_STATUS_USAGE;
    // Nothing is made for a file that holds no archive.
    if (const int status = CheckHoldsArchive(file); status != 0)
        return status;
    if (const int status = MakeTarget(targetDir, directory); status != 0)
        return status;
    if (!OpenHeadlessFront()) {
        std::fprintf(stderr, "mira-archive: the headless display cannot be started\n");
        return EXTRACT_STATUS_NO_DISPLAY;
    }
    UseHostSlashes(true);
    EntrySelection selection(args.names);
    g_selection = ExtractSelection{&selection, args.quiet, 0, 0, ""};
    const DriverEnd end = RunDriver(archivePath, targetDir);
    CloseHeadlessFront();
    const int status = ReportEnd(end, file, directory);
    if (status != 0)
        return status;
    if (selection.ReportUnmatched())
        return EXTRACT_STATUS_NO_MATCH;
    if (!args.quiet)
        std::printf("Extracted %llu files, %llu bytes in %.2f s\n", static_cast<unsigned long long>(g_selection.files),
                    static_cast<unsigned long long>(g_selection.bytes), SecondsSince(start));
    return 0;
}

int RunExtract(const ExtractArguments& args)
{
    const RunPrefix prefix;
    return ExtractOnMachine(prefix, args);
}

CLI::App* SetupExtract(CLI::App& app)
{
    static ExtractArguments args;
    CLI::App* extract = app.add_subcommand("extract", "Extract an archive or installer as the installer does.");
    extract->footer(std::string(
        "Runs the installer's own extraction on the emulated OS/2 machine (libos2), into a host\n"
        "directory that it reaches through drive Z: (where the machine has none, through the drive\n"
        "that holds it). Once ARCHIVE is known to hold an archive, the directory and missing parents are\n"
        "made; an existing DADIDED.SET (found in any case, as OS/2 finds names) is kept, every checksum\n"
        "is verified and every file gets the date recorded in the archive. Prints each entry's name as\n"
        "the installer shows it; message box texts go to standard error as \"message: TEXT\", and every\n"
        "failure is explained there, OS/2 errors by name and meaning. A summary line (files, bytes, time)\n"
        "ends a run that succeeded; -q prints neither names nor summary. Names are shown with '/'.\n"
        "The machine is $OS2PREFIX when it is set, else a temporary one made for the run and removed\n"
        "after it, also when it is interrupted; OS2FAULT works as for any program on the machine.\n") +
        SELECTION_HELP + " Unselected entries are neither written nor dated.\n"
        "Exit status, one meaning each (1, 2, 3, 4, 9 and 13 are the extraction's own codes):\n"
        "  0   every entry extracted\n"
        "  1   an entry needs an unpack version outside 13-20\n"
        "  2   ARCHIVE cannot be read or holds no archive, its main header refused included (DIR is not\n"
        "      made), or its first entry continues a previous volume\n"
        "  3   an entry's checksum (or its header's) failed, or the disk filled up; that file is removed\n"
        "  4   an entry's name cannot be written under DIR (outside it, a device, a part ending in a dot\n"
        "      or blank, too long): decoded without writing, the entries after it extracted\n"
        "  9   out of memory\n"
        "  10  a file's date cannot be set: an OS/2 error of the date step (DosOpen, DosQueryFileInfo,\n"
        "      DosSetFileInfo)\n"
        "  11  DIR cannot be made (an OS/2 error), or is a file\n"
        "  12  a NAME|GLOB matches no entry (the entries that matched are extracted)\n"
        "  13  the archive is damaged before its end\n"
        "  64  bad arguments, or a path the emulated machine cannot reach or the installer's paths cannot hold\n"
        "  69  the headless display cannot be started\n"
        "  70  the extraction ended with a code this tool does not know\n"
        "  71  the emulated machine's prefix cannot be made\n"
        "  74  standard output cannot be written");
    extract->add_option("ARCHIVE", args.file, "archive or installer to extract")->required()->type_name("");
    extract->add_option("DIR", args.directory, "directory to extract into")->required()->type_name("");
    extract->add_option("NAME|GLOB", args.names, "entries to extract (default: all)")->type_name("");
    extract->add_flag("-q,--quiet", args.quiet, "print no names and no summary");
    extract->callback([] { g_exitStatus = RunExtract(args); });
    return extract;
}

CommandRegistrar extractCommand(30, SetupExtract, EXTRACT_STATUS_USAGE);

}  // namespace
