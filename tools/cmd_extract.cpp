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
#include "tools/archive_input.h"
#include "tools/commands.h"
#include "tools/exit_status.h"
#include "tools/extract_headless/headless_front.h"
#include "tools/os2_error_text.h"
#include "tools/shown_name.h"
#include "tools/terminal_bar.h"
#include "tools/tool_support.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PATH_BUFFER = 260;
constexpr char OS2_SEPARATOR = '\\';
constexpr size_t DRIVE_PREFIX = 2;   // "Z:"
constexpr const char* SPOOL_FILE = "input.spool";   // in the run's own machine folder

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
    // Where the run's own files go: the temporary machine's folder, which an interrupt removes;
    // empty when the machine is $OS2PREFIX.
    std::string Folder() const { return folder_.string(); }

    // Once the layer has made the machine: what an interrupt removes from then on, with
    // `alsoFile` (one that may not exist yet) inside the machine's folder.
    void WatchMachine(const std::string& alsoFile) const
    {
        if (folder_.empty())
            return;
        std::vector<std::pair<std::string, bool>> entries;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
            entries.emplace_back(it->path().string(), it->is_directory() && !it->is_symlink());
        if (!alsoFile.empty())
            entries.emplace_back(alsoFile, false);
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
        std::fprintf(stderr, "mira-archive: %s %s: %s\n", what, ShownName(hostText).c_str(), error.c_str());
        return false;
    }
    if (os2Path.size() >= PATH_BUFFER - 1) {
        std::fprintf(stderr, "mira-archive: %s %s is longer than the installer's paths allow\n", what,
                     ShownName(hostText).c_str());
        return false;
    }
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, os2Path.data(), os2Path.size());
    return true;
}

// What the archive holds, for the progress bar.
struct ArchiveSize {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// Whether the input holds an archive the driver accepts, asked of the host file before anything
// is made, and how much it holds. 0, or the exit status with its message given.
int CheckHoldsArchive(const ArchiveInput& input, bool sized, ArchiveSize& size)
{
    OpenedArchive archive;
    std::string error;
    if (const int status = archive.Open(input, error); status != STATUS_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        return status;
    }
    if (const char* damage = archive.MainHeaderDamage(); damage != nullptr) {
        std::fprintf(stderr, "mira-archive: %s: the archive's main header is refused (%s): the installer finds no "
                     "archive here\n", input.Shown().c_str(), damage);
        return STATUS_NO_ARCHIVE;
    }
    // The sizes are for the progress bar alone: without one the headers are not walked twice.
    ArchiveContext* context = archive.Context();
    while (sized && ReadNextHeader(context, 0) > 0) {
        if (context->lastBlock.headType == BLOCK_FILE) {
            if (ReadNextHeader(context, BLOCK_FILE) <= 0)
                break;
            if ((context->fileHeader.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) == 0) {
                size.files++;
                size.bytes += context->fileHeader.unpSize;
            }
        }
        if (std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET) != 0)
            break;
    }
    return 0;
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
        std::fprintf(stderr, "mira-archive: %s cannot be made: %s\n", ShownName(directory).c_str(),
                     Os2ErrorText(MakeDirectoryError(targetDir)).c_str());
        return STATUS_NO_DIRECTORY;
    }
    // MakePath takes a file of that name for the folder.
    FILESTATUS3 status;
    if (DosQueryPathInfo(targetDir, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        !(status.attrFile & FILE_DIRECTORY)) {
        std::fprintf(stderr, "mira-archive: %s is a file, not a directory\n", ShownName(directory).c_str());
        return STATUS_NO_DIRECTORY;
    }
    return 0;
}

constexpr double BYTES_PER_MB = 1e6;

// The progress bar of an extraction: entries and bytes done of the archive's, the rate and the
// time left, redrawn as each entry begins, as the extraction reads and writes (the layer's host
// calls), and after each line it prints.
class ExtractProgress {
public:
    ExtractProgress(const ArchiveSize& size, bool wanted) : size_(size), bar_(wanted) {}
    void Show(uint64_t filesDone, uint64_t bytesDone)
    {
        if (!bar_.Due())
            return;
        const double fraction =
            size_.bytes ? static_cast<double>(bytesDone) / static_cast<double>(size_.bytes) : 1.0;
        const double seconds = bar_.Seconds();
        const double rate = seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0;
        const std::string left =
            rate > 0 ? TimeText(static_cast<double>(size_.bytes - std::min(bytesDone, size_.bytes)) / rate) : "--:--";
        char bytes[64];
        std::snprintf(bytes, sizeof bytes, "%.1f/%.1f MB", static_cast<double>(bytesDone) / BYTES_PER_MB,
                      static_cast<double>(size_.bytes) / BYTES_PER_MB);
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%.1f MB/s", rate / BYTES_PER_MB);
        bar_.Draw(fraction, {std::to_string(static_cast<unsigned>(fraction * 100)) + "%",
                             std::to_string(filesDone) + "/" + std::to_string(size_.files) + " files", bytes,
                             left + " left", rateText});
    }
    void Clear() { bar_.Clear(); }
    void Redraw() { bar_.Redraw(); }
    void Finish() { bar_.Finish(); }

private:
    ArchiveSize size_;
    TerminalBar bar_;
};

// What the tool asks of the driver for each entry it reaches (its hook entrySelected, which the
// installer never sets): whether it is selected, counted for the summary, its name shown.
struct ExtractSelection {
    EntrySelection* selection = nullptr;
    ExtractProgress* progress = nullptr;
    bool quiet = false;
    uint64_t files = 0;      // selected so far, the entry at hand included
    uint64_t bytes = 0;
    uint64_t filesDone = 0;  // reached so far, selected or not, the entry at hand included: the
    uint64_t bytesDone = 0;  // bar's measure
    uint64_t entryStart = 0; // bytesDone before the entry at hand
    std::string refused;     // the first selected entry whose name the driver refuses, and why
};
ExtractSelection g_selection;
const ArchiveContext* g_driverContext = nullptr;   // while the driver runs

// Each read and write of the extraction redraws the bar when one is due, with what the entry at
// hand has produced so far: a large entry shows its own progress. Fails nothing.
Os2HostOutcome TickOnHostCall(const char* call, void*)
{
    constexpr Os2HostOutcome NO_FAULT = {0, -1};
    if (g_driverContext == nullptr || g_selection.filesDone == 0 ||
        (std::strcmp(call, "host.read") != 0 && std::strcmp(call, "host.write") != 0))
        return NO_FAULT;
    const int64_t left = std::max<int64_t>(g_driverContext->unpackedLeft, 0);
    const uint64_t entrySize = g_driverContext->fileHeader.unpSize;
    const uint64_t produced = entrySize - std::min<uint64_t>(static_cast<uint64_t>(left), entrySize);
    g_selection.progress->Show(g_selection.filesDone - 1, g_selection.entryStart + produced);
    return NO_FAULT;
}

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
    g_selection.progress->Show(g_selection.filesDone, g_selection.bytesDone);
    g_selection.entryStart = g_selection.bytesDone;
    g_selection.filesDone++;
    g_selection.bytesDone += context->fileHeader.unpSize;
    ShowHeadlessNames(selected && !g_selection.quiet);
    return selected;
}

// The bar gives way to each line the extraction prints, and comes back under it.
void BeforeHeadlessLine() { g_selection.progress->Clear(); }
void AfterHeadlessLine() { g_selection.progress->Redraw(); }

// How the driver's walk ended.
struct DriverEnd {
    int32_t code = EXTRACT_OK;
    bool inDateStep = false;      // code is the OS/2 error of the date step
    std::string entry;            // the last entry's name, UTF-8
    uint8_t unpVer = 0;
    bool headerBroken = false;
    bool continuesVolume = false;
    int createError = 0;          // the last entry's file could not be created (errno)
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
    g_driverContext = context;
    Os2SetHostHook(TickOnHostCall, nullptr);
    end.code = ExtractEntries(context);
    Os2SetHostHook(nullptr, nullptr);
    g_driverContext = nullptr;
    end.inDateStep = end.code != EXTRACT_OK && end.code == context->dateStepCode;
    end.entry = DisplayName(context->fileName);
    end.unpVer = context->fileHeader.unpVer;
    end.headerBroken = context->fileHeaderBroken != 0;
    end.continuesVolume = (context->fileHeader.flags & LHD_SPLIT_BEFORE) != 0;
    end.createError = context->createError;
    FreeAndClear(context);
    return end;
}

// Says how the extraction ended and returns the exit status for it.
int ReportEnd(const DriverEnd& end, const std::string& file, const std::string& directory)
{
    const std::string shownEntry = ShownName(end.entry);
    const char* entry = shownEntry.c_str();
    // The date step of a file that could not be created fails on its absence: the create is
    // what was refused.
    if (end.inDateStep && end.createError != 0) {
        std::fprintf(stderr, "mira-archive: %s cannot be created under %s (os2_fopen: %s); the extraction stopped "
                     "there\n", entry, directory.c_str(), std::strerror(end.createError));
        return STATUS_WRITE_FAILED;
    }
    if (end.inDateStep) {
        std::fprintf(stderr, "mira-archive: the date of %s cannot be set: %s; the extraction stopped there\n", entry,
                     Os2ErrorText(static_cast<uint32_t>(end.code)).c_str());
        return STATUS_DATE_STEP;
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
            std::fprintf(stderr, "mira-archive: %s, so it is not written under %s\n",
                         ShownName(g_selection.refused).c_str(), directory.c_str());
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
        return STATUS_UNKNOWN_CODE;
    }
    return end.code;
}

struct ExtractArguments {
    std::string file;
    std::string directory;
    std::vector<std::string> names;
    bool quiet = false;
};
ExtractArguments g_extract;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ExtractOnMachine(const RunPrefix& prefix, const ExtractArguments& args)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string directory = ShownName(args.directory);
    if (!prefix.Ready() || Os2InitializeLayer() != 0) {
        std::fprintf(stderr, "mira-archive: the emulated machine's prefix cannot be made\n");
        return STATUS_NO_PREFIX;
    }
    // A pipe's spool lies in the run's own machine when there is one, so that an interrupt
    // removes it with the machine.
    // An interrupt while a pipe is read removes its spool with the machine: the spool's name is
    // watched before the file exists.
    const std::string spool = prefix.Folder().empty() ? "" : prefix.Folder() + "/" + SPOOL_FILE;
    prefix.WatchMachine(spool);
    ArchiveInput input;
    std::string error;
    const int prepared = input.Prepare(args.file, error, spool);
    if (prepared != STATUS_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        return prepared;
    }
    char archivePath[PATH_BUFFER];
    char targetDir[PATH_BUFFER];
    if (!ToDriverPath(input.Path(), archivePath, "file") || !ToDriverPath(args.directory, targetDir, "directory"))
        return STATUS_USAGE;
    // Nothing is made for a file that holds no archive.
    ArchiveSize size;
    const bool showsProgress = !args.quiet && isatty(STDERR_FILENO) != 0;
    if (const int status = CheckHoldsArchive(input, showsProgress, size); status != 0)
        return status;
    if (const int status = MakeTarget(targetDir, args.directory); status != 0)
        return status;
    if (!OpenHeadlessFront()) {
        std::fprintf(stderr, "mira-archive: the headless display cannot be started\n");
        return STATUS_NO_DISPLAY;
    }
    UseHostSlashes(true);
    EntrySelection selection(args.names);
    ExtractProgress progress(size, showsProgress);
    g_selection = ExtractSelection{&selection, &progress, args.quiet, 0, 0, 0, 0, 0, ""};
    SetHeadlessLineHooks(BeforeHeadlessLine, AfterHeadlessLine);
    const DriverEnd end = RunDriver(archivePath, targetDir);
    std::fflush(stdout);   // the names before what is said of the end on standard error
    progress.Finish();
    SetHeadlessLineHooks(nullptr, nullptr);
    CloseHeadlessFront();
    const int status = ReportEnd(end, input.Shown(), directory);
    if (status != 0)
        return status;
    if (selection.ReportUnmatched())
        return STATUS_NOTHING_SELECTED;
    if (!args.quiet)
        std::printf("Extracted %s, %s in %.2f s\n", CountOf(g_selection.files, "file", "files").c_str(),
                    CountOf(g_selection.bytes, "byte", "bytes").c_str(), SecondsSince(start));
    return 0;
}

}  // namespace

int RunExtract()
{
    const RunPrefix prefix;
    return ExtractOnMachine(prefix, g_extract);
}

void SetupExtract(CLI::App& extract)
{
    ExtractArguments& args = g_extract;
    extract.footer(std::string(
        "Runs the installer's own extraction on the emulated OS/2 machine (libos2), into a host\n"
        "directory that it reaches through drive Z: (where the machine has none, through the drive\n"
        "that holds it). Once ARCHIVE is known to hold an archive, the directory and missing parents are\n"
        "made; an existing DADIDED.SET (found in any case, as OS/2 finds names) is kept, every checksum\n"
        "is verified and every file gets the date recorded in the archive. Prints each entry's name as\n"
        "the installer shows it; message box texts go to standard error as \"message: TEXT\", and every\n"
        "failure is explained there, OS/2 errors by name and meaning. A summary line (files, bytes, time)\n"
        "ends a run that succeeded; -q prints neither names, progress nor summary.\n"
        "The machine is $OS2PREFIX when it is set, else a temporary one made for the run and removed\n"
        "after it, also when it is interrupted; OS2FAULT works as for any program on the machine.\n") +
        NAMES_HELP + "\n" + INPUT_HELP + "\n" + SELECTION_HELP + " Unselected entries are neither written nor dated.\n"
        "On a terminal, standard error shows a progress bar (entries and bytes done, rate, time left),\n"
        "not with -q.");
    extract.add_option("ARCHIVE", args.file, "archive or installer to extract; - reads standard input")->required()->type_name("");
    extract.add_option("DIR", args.directory, "directory to extract into")->required()->type_name("");
    extract.add_option("NAME|GLOB", args.names, "entries to extract (default: all)")->type_name("");
    extract.add_flag("-q,--quiet", args.quiet, "print no names, no progress and no summary");
}
