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
#include "tools/archive_input.h"
#include "tools/commands.h"
#include "tools/entry_walk/entry_walk.h"
#include "tools/exit_status.h"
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
    bool unselectedDamage = false;   // a header the installer stops at, outside the selection
    // The installer's verdict: the first failure in archive order.
    int status = STATUS_OK;
    void Fail(int failure)
    {
        if (status == STATUS_OK)
            status = failure;
    }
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

// How a decoded entry came out: SOUND, or what is wrong with it, and the installer's code for it.
std::string Verdict(const ArchiveContext& context, const EntryOutcome& outcome, int& status)
{
    status = STATUS_OK;
    if (!UnpackVersionKnown(context.fileHeader.unpVer)) {
        status = STATUS_UNSUPPORTED_VERSION;
        return "unsupported unpack version " + std::to_string(context.fileHeader.unpVer);
    }
    if (context.fileHeaderBroken) {
        status = STATUS_ENTRY_FAILED;
        return HEADER_DAMAGED;
    }
    if (outcome.checksumHolds)
        return SOUND;
    status = STATUS_ENTRY_FAILED;
    return outcome.multimedia ? "unsupported multimedia data" : "checksum mismatch";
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
    bool firstFile = true;
    bool selected = false;
    std::string name;   // the entry's display name
    EntryWalk walk;
    walk.onHeader = [&](ArchiveContext& entry) {
        MapFileAttributes(&entry);
        const FileHeader& h = entry.fileHeader;
        const std::string displayName = DisplayName(entry.fileName);
        name = ShownName(displayName);
        selected = selection.Selects(displayName);
        if (firstFile && (h.flags & LHD_SPLIT_BEFORE)) {
            PrintEntry("continued from another volume", entry, name);
            totals.entries++;
            totals.stoppedEarly = true;
            totals.Fail(STATUS_NO_ARCHIVE);
            return EntryAction::STOP;
        }
        firstFile = false;
        if (entry.fileHeaderBroken && !selected) {
            totals.unselectedDamage = true;
            totals.Fail(STATUS_ENTRY_FAILED);
        }
        // A directory or label that carries data is passed over by its block's end, so the data
        // cannot hide the blocks behind it. Its header is still checked: the installer stops at
        // any header whose checksum fails, before it looks at what the entry is.
        if (IsPassedOver(entry)) {
            if (entry.fileHeaderBroken && selected) {
                progress.Clear();
                PrintEntry(HEADER_DAMAGED, entry, name);
                totals.entries++;
                totals.Fail(STATUS_ENTRY_FAILED);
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
        int status = STATUS_OK;
        const std::string result = Verdict(entry, outcome, status);
        progress.Clear();
        PrintEntry(result.c_str(), entry, name);
        totals.entries++;
        totals.bytes += entry.fileHeader.unpSize;
        if (status == STATUS_OK)
            totals.sound++;
        else
            totals.Fail(status);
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
        std::printf("DAMAGED: a header outside the selection fails its checksum: the installer stops there.\n");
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
    if (totals.status != STATUS_OK)
        return totals.status;
    return unmatched ? STATUS_NOTHING_SELECTED : STATUS_OK;
}

void SetupTest(CLI::App& test)
{
    test.footer(std::string(
        "Decodes every entry in archive order through the solid stream, writing nothing, and checks each\n"
        "entry's data checksum. One line per entry: OK, \"checksum mismatch\", \"unsupported multimedia data\",\n"
        "\"unsupported unpack version N\" or \"header damaged\"; then a summary, and a DAMAGED line when the\n"
        "main header is refused or the block chain ends before the end of the file. Directories and volume\n"
        "labels are passed over, their headers checked. On a terminal, standard error shows how far the\n"
        "test is.\n") + NAMES_HELP + "\n" + INPUT_HELP + "\n" + SELECTION_HELP + "\n"
        "The exit status is the installer's verdict: that of the first failure in archive order.");
    test.add_option("ARCHIVE", g_test.path, "archive or installer to test; - reads standard input")->required()->type_name("");
    test.add_option("NAME|GLOB", g_test.names, "entries to check (default: all)")->type_name("");
}
