// mira-archive test ARCHIVE [NAME|GLOB...]: decodes every entry in archive order through the solid stream, into no
// file, and checks each entry's checksum; one line per entry, a summary, and how the walk ended.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
#include "tools/archive_input.h"
#include "tools/commands.h"
#include "tools/entry_walk/entry_walk.h"
#include "tools/exit_status.h"
#include "tools/installer_verdict.h"
#include "tools/shown_name.h"
#include "tools/terminal_bar.h"
#include "tools/tool_support.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_version.h"

namespace {

constexpr const char* HEADER_DAMAGED = "header damaged";
constexpr const char* MAIN_HEADER_ROW = "(main header)";
constexpr const char* SOUND = "OK";

struct TestTotals {
    uint64_t entries = 0;
    uint64_t sound = 0;
    uint64_t bytes = 0;
    bool stoppedEarly = false;
    bool unselectedDamage = false;   // an entry the installer stops at, outside the selection
    // The installer's verdict: the first failure in archive order that ends its walk, else a name
    // it does not write (it goes on after one).
    int status = STATUS_OK;
    bool nameRefused = false;
    void Fail(int failure)
    {
        if (failure == STATUS_UNSAFE_NAME)
            nameRefused = true;
        else if (status == STATUS_OK)
            status = failure;
    }
    int Status() const { return status == STATUS_OK && nameRefused ? STATUS_UNSAFE_NAME : status; }
};

// Where the decoded bytes go: an entry needs an output for its checksum to be kept, and this
// one takes every write at once, unbuffered, without a system call or a copy.
ssize_t DiscardWrite(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

FILE* OpenDiscardingOutput()
{
    cookie_io_functions_t io{};
    io.write = DiscardWrite;
    FILE* output = fopencookie(nullptr, "wb", io);
    if (output != nullptr)
        std::setvbuf(output, nullptr, _IONBF, 0);
    return output;
}

// An entry's line, as "%-30s %10u  %s\n" prints it, put together without parsing a format: a
// large archive prints thousands of them.
constexpr size_t RESULT_WIDTH = 30;
constexpr size_t UNPACKED_WIDTH = 10;

void PrintEntry(const char* result, const ArchiveContext& context, const std::string& name)
{
    std::string line = result;
    if (line.size() < RESULT_WIDTH)
        line.append(RESULT_WIDTH - line.size(), ' ');
    char digits[UNPACKED_WIDTH + 1];
    const size_t length = static_cast<size_t>(
        std::to_chars(digits, digits + sizeof digits, context.fileHeader.unpSize).ptr - digits);
    line.append(UNPACKED_WIDTH + 1 - length, ' ');
    line.append(digits, length);
    line += "  ";
    line += name;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// The installer's code for what it makes of an entry it does not install as it is: the driver's
// own code, or what extract says when the file cannot be created.
int RefusalStatus(const InstallerVerdict& installer, const std::string& verdict)
{
    switch (installer.Refusal()) {
    case ENTRY_CONTINUES_VOLUME: return STATUS_NO_ARCHIVE;
    case ENTRY_HEADER_BROKEN: return STATUS_ENTRY_FAILED;
    case ENTRY_BAD_VERSION: return STATUS_UNSUPPORTED_VERSION;
    case ENTRY_NAME_REFUSED: return STATUS_UNSAFE_NAME;
    case ENTRY_DATE_REFUSED: return STATUS_DATE_STEP;
    default: break;
    }
    // The file cannot be created: under a file, over a folder, or with a name this host cannot hold.
    return verdict.empty() ? STATUS_OK : STATUS_WRITE_FAILED;
}

// How a decoded entry came out: SOUND, or what is wrong with it. The installer's verdict on the
// entry comes first, as an entry it refuses is not written and its checksum never looked at;
// but one whose date it refuses is written and checked before its date step.
std::string Result(const std::string& verdict, int32_t refusal, const EntryOutcome& outcome)
{
    const std::string checked =
        outcome.checksumHolds ? SOUND : outcome.multimedia ? "unsupported multimedia data" : "checksum mismatch";
    if (verdict.empty() || (refusal == ENTRY_DATE_REFUSED && checked != SOUND))
        return checked;
    return verdict;
}

// How far the test is, by the archive's bytes read.
class TestProgress {
public:
    explicit TestProgress(uint64_t archiveSize) : size_(archiveSize), bar_(true) {}
    void Update(uint64_t position, uint64_t entries)
    {
        if (!bar_.Due())
            return;
        const double fraction = size_ ? static_cast<double>(position) / static_cast<double>(size_) : 1.0;
        bar_.Draw(fraction, {std::to_string(static_cast<unsigned>(fraction * 100)) + "%",
                             CountOf(entries, "entry", "entries"),
                             std::to_string(position) + " of " + CountOf(size_, "byte", "bytes")});
    }
    void Clear() { bar_.Clear(); }

private:
    uint64_t size_;
    TerminalBar bar_;
};

long FileSize(FILE* stream)
{
    const long here = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    const long size = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

void TestEntries(ArchiveContext* context, uint8_t* window, FILE* discard, EntrySelection& selection,
                 TestTotals& totals)
{
    TestProgress progress(static_cast<uint64_t>(FileSize(context->archiveStream)));
    InstallerVerdict installer;
    std::string verdict;   // the installer's on the entry: empty when it installs it
    bool selected = false;
    std::string name;   // the entry's display name, escaped
    EntryWalk walk;
    walk.onHeader = [&](ArchiveContext& entry) {
        verdict = installer.Judge(entry);
        MapFileAttributes(&entry);
        const FileHeader& h = entry.fileHeader;
        const std::string displayName = DisplayName(entry.fileName);
        name = ShownName(displayName);
        selected = selection.Selects(displayName);
        if (installer.Refusal() == ENTRY_CONTINUES_VOLUME) {
            progress.Clear();
            PrintEntry(verdict.c_str(), entry, name);
            totals.entries++;
            totals.stoppedEarly = true;
            totals.Fail(STATUS_NO_ARCHIVE);
            return EntryAction::STOP;
        }
        if (installer.Stops() && !selected) {
            totals.unselectedDamage = true;
            totals.Fail(RefusalStatus(installer, verdict));
        }
        // A directory or label that carries data is passed over by its block's end, so the data
        // cannot hide the blocks behind it. Its header and version are still checked: the
        // installer stops at them before it looks at what the entry is.
        if (IsPassedOver(&entry)) {
            if (!verdict.empty() && selected) {
                progress.Clear();
                PrintEntry(verdict.c_str(), entry, name);
                totals.entries++;
                totals.Fail(RefusalStatus(installer, verdict));
            }
            return EntryAction::PASS_OVER;
        }
        // An entry of an unknown version, or one not selected, is still decoded, unchecked, so
        // the solid stream goes on.
        entry.outputStream = selected && UnpackVersionKnown(h.unpVer) ? discard : nullptr;
        return EntryAction::DECODE;
    };
    walk.onDecoded = [&](ArchiveContext& entry, const EntryOutcome& outcome) {
        progress.Update(static_cast<uint64_t>(entry.nextBlockPos), totals.entries);
        if (!selected)
            return;
        const std::string result = Result(verdict, installer.Refusal(), outcome);
        progress.Clear();
        PrintEntry(result.c_str(), entry, name);
        totals.entries++;
        totals.bytes += entry.fileHeader.unpSize;
        if (result == SOUND)
            totals.sound++;
        else
            totals.Fail(result == verdict ? RefusalStatus(installer, verdict) : STATUS_ENTRY_FAILED);
    };
    WalkEntries(context, window, walk);
}

struct TestArguments {
    std::string path;
    std::vector<std::string> names;
};
TestArguments g_test;

// What a test needs beside the archive, released when it goes.
struct DecodeBuffers {
    uint8_t* window = static_cast<uint8_t*>(std::calloc(WINDOW_SIZE, 1));
    FILE* discard = OpenDiscardingOutput();
    ~DecodeBuffers()
    {
        if (discard != nullptr)
            std::fclose(discard);
        std::free(window);
    }
};

}  // namespace

int RunTest()
{
    ArchiveInput input;
    OpenedArchive archive;
    std::string error;
    int opened = input.Prepare(g_test.path, error);
    if (opened == STATUS_OK)
        opened = archive.Open(input, error);
    if (opened != STATUS_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        return opened;
    }
    const DecodeBuffers buffers;
    if (buffers.window == nullptr || buffers.discard == nullptr) {
        std::fprintf(stderr, "mira-archive: out of memory for the decoder\n");
        return STATUS_NO_MEMORY;
    }
    ArchiveContext* context = archive.Context();

    std::printf("Testing %s\n", input.Shown().c_str());
    // The installer takes a file whose main header it refuses for no archive; the entries are
    // still tested, to show what they hold.
    TestTotals totals;
    const char* mainDamage = archive.MainHeaderDamage();
    if (mainDamage != nullptr) {
        std::printf("%-30s %10s  %s\n", HEADER_DAMAGED, "", MAIN_HEADER_ROW);
        totals.Fail(STATUS_NO_ARCHIVE);
    }
    EntrySelection selection(g_test.names);
    TestEntries(context, buffers.window, buffers.discard, selection, totals);

    const uint64_t failed = totals.entries - totals.sound;
    std::printf("%s, %s: %llu OK, %llu failed\n", CountOf(totals.entries, "entry", "entries").c_str(),
                CountOf(totals.bytes, "byte", "bytes").c_str(), static_cast<unsigned long long>(totals.sound),
                static_cast<unsigned long long>(failed));
    if (totals.unselectedDamage)
        std::printf("DAMAGED: an entry outside the selection stops the installer.\n");
    if (mainDamage != nullptr)
        std::printf("DAMAGED: the main header is refused (%s): the installer finds no archive here.\n", mainDamage);
    if (!totals.stoppedEarly && context->walkStop != WALK_END_OF_FILE) {
        std::printf("DAMAGED: the block chain ends at offset %d: %s.\n", context->blockPos,
                    WalkStopText(context->walkStop));
        totals.Fail(STATUS_DAMAGED);
    }
    if (totals.stoppedEarly)
        std::printf("Stopped: the first entry continues a previous volume.\n");

    const bool unmatched = !totals.stoppedEarly && selection.ReportUnmatched();
    if (totals.Status() != STATUS_OK)
        return totals.Status();
    return unmatched ? STATUS_NOTHING_SELECTED : STATUS_OK;
}

void SetupTest(CLI::App& test)
{
    test.footer(std::string(
        "Decodes every entry in archive order through the solid stream, writing nothing, and checks each\n"
        "entry's data checksum and the installer's verdict on it, by the installer's own rules. One line\n"
        "per entry: OK, \"checksum mismatch\", \"unsupported multimedia data\", or why the installer stops\n"
        "at it or does not install it: \"header damaged\", \"unsupported unpack version N\", \"date not\n"
        "valid\", \"not written: ...\" (a name outside the target, a device, a part ending in a dot or\n"
        "blank), \"its folder is a file: NAME\", \"a folder of the archive's name\", and, against this\n"
        "host, \"name too long for this host (NAME_MAX N)\"; then a summary, and a DAMAGED line when the\n"
        "main header is refused or the block chain ends before the end of the file. Directories and volume\n"
        "labels are passed over, their headers and versions checked. On a terminal, standard error shows how far the\n"
        "test is.\n") + NAMES_HELP + "\n" + INPUT_HELP + "\n" + SELECTION_HELP + "\n"
        "The exit status is the installer's verdict: that of the first failure in archive order.");
    test.add_option("ARCHIVE", g_test.path, "archive or installer to test; - reads standard input")->required()->type_name("");
    test.add_option("NAME|GLOB", g_test.names, "entries to check (default: all)")->type_name("");
}
