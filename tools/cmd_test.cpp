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
#include "archive/entry_verdict.h"
#include "archive/checksum.h"
#include "tools/installer_verdict.h"
#include "tools/tool_support.h"
#include "tools/entry_walk/entry_walk.h"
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
    Progress progress(static_cast<uint64_t>(FileSize(context->archiveStream)), true);
    InstallerVerdict installer;
    std::string verdict;   // the installer's on the entry: empty when it installs it
    bool selected = false;
    std::string name;   // the entry's display name
    EntryWalk walk;
    walk.onHeader = [&](ArchiveContext& entry) {
        verdict = installer.Judge(entry);
        MapFileAttributes(&entry);
        const FileHeader& h = entry.fileHeader;
        name = DisplayName(entry.fileName);
        selected = selection.Selects(name);
        if (installer.Refusal() == ENTRY_CONTINUES_VOLUME) {
            PrintEntry(verdict.c_str(), entry, name);
            totals.entries++;
            totals.stoppedEarly = true;
            return EntryAction::STOP;
        }
        if (installer.Stops() && !selected)
            totals.unselectedDamage = true;
        // A directory or label that carries data is passed over by its block's end, so the data
        // cannot hide the blocks behind it. Its header and version are still checked: the
        // installer stops at them before it looks at what the entry is.
        if (IsPassedOver(&entry)) {
            if (!verdict.empty() && selected) {
                PrintEntry(verdict.c_str(), entry, name);
                totals.entries++;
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
        progress.Finish();
        PrintEntry(result.c_str(), entry, name);
        totals.entries++;
        totals.bytes += entry.fileHeader.unpSize;
        if (result == SOUND)
            totals.sound++;
    };
    WalkEntries(context, window, walk);
    progress.Finish();
}

int RunTest(const std::string& path, const std::vector<std::string>& names)
{
    ArchiveContext* context = NewContext();
    uint8_t* window = static_cast<uint8_t*>(std::calloc(WINDOW_SIZE, 1));
    FILE* discard = OpenDiscardingOutput();
    if (context == nullptr || window == nullptr || discard == nullptr) {
        std::fprintf(stderr, "mira-archive: out of memory for the decoder\n");
        if (discard != nullptr)
            std::fclose(discard);
        std::free(window);
        FreeContext(context);
        return TOOL_USAGE_ERROR;
    }

    std::string error;
    const int opened = OpenArchiveFile(context, path, error);
    if (opened != TOOL_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        std::fclose(discard);
        std::free(window);
        FreeContext(context);
        return opened;
    }

    std::printf("Testing %s\n", path.c_str());
    // The installer takes a file whose main header it refuses for no archive; the entries are
    // still tested, to show what they hold.
    const char* mainDamage = MainHeaderDamage(context);
    if (mainDamage != nullptr)
        std::printf("%-30s %10s  %s\n", HEADER_DAMAGED, "", MAIN_HEADER_ROW);
    TestTotals totals;
    EntrySelection selection(names);
    TestEntries(context, window, discard, selection, totals);

    const uint64_t failed = totals.entries - totals.sound;
    std::printf("%llu entries, %llu bytes: %llu OK, %llu failed\n", static_cast<unsigned long long>(totals.entries),
                static_cast<unsigned long long>(totals.bytes), static_cast<unsigned long long>(totals.sound),
                static_cast<unsigned long long>(failed));
    bool damaged = failed != 0 || totals.stoppedEarly || mainDamage != nullptr || totals.unselectedDamage;
    if (totals.unselectedDamage)
        std::printf("DAMAGED: an entry outside the selection stops the installer.\n");
    if (mainDamage != nullptr)
        std::printf("DAMAGED: the main header is refused (%s): the installer finds no archive here.\n", mainDamage);
    if (!totals.stoppedEarly && context->walkStop != WALK_END_OF_FILE) {
        std::printf("DAMAGED: the block chain ends at offset %d: %s.\n", context->blockPos,
                    WalkStopText(context->walkStop));
        damaged = true;
    }
    if (totals.stoppedEarly)
        std::printf("Stopped: the first entry continues a previous volume.\n");

    const bool unmatched = !totals.stoppedEarly && selection.ReportUnmatched();
    CloseArchiveFile(context);
    std::fclose(discard);
    std::free(window);
    FreeContext(context);
    if (damaged)
        return TOOL_DAMAGED;
    return unmatched ? TOOL_USAGE_ERROR : TOOL_OK;
}

CLI::App* SetupTest(CLI::App& app)
{
    static std::string path;
    static std::vector<std::string> names;
    CLI::App* test = app.add_subcommand("test", "Decode every entry of an archive or installer and check it.");
    test->footer(std::string(
        "Decodes every entry in archive order through the solid stream, writing nothing, and checks each\n"
        "entry's data checksum and the installer's verdict on it, by the installer's own rules. One line\n"
        "per entry: OK, \"checksum mismatch\", \"unsupported multimedia data\", or why the installer stops\n"
        "at it or does not install it: \"header damaged\", \"unsupported unpack version N\", \"date not\n"
        "valid\", \"not written: ...\" (a name outside the target, a device, a part ending in a dot or\n"
        "blank), \"its folder is a file: NAME\", \"a folder of the archive's name\", and, against this\n"
        "host, \"name too long for this host (NAME_MAX N)\"; then a summary, and a DAMAGED line when the\n"
        "main header is refused or the block chain ends before the end of the file. Directories and volume\n"
        "labels are passed over, their headers and versions checked.\n") + SELECTION_HELP + "\n"
        "Exit status, the installer's verdict:\n"
        "  0   every entry sound and installed as it is, and the walk reached the end of the file\n"
        "  1   ARCHIVE cannot be read, bad arguments, or a NAME|GLOB that matches no entry\n"
        "  2   no archive in ARCHIVE\n"
        "  3   an entry failed or the installer refuses it, a header is damaged (the main header's\n"
        "      checksum fails or its size is below 13, or a file or directory header's checksum fails),\n"
        "      the first entry continues a previous volume, or the block chain ends before the end of\n"
        "      the file\n"
        "  74  standard output cannot be written");
    test->add_option("ARCHIVE", path, "archive or installer to test")->required()->type_name("");
    test->add_option("NAME|GLOB", names, "entries to check (default: all)")->type_name("");
    test->callback([] { g_exitStatus = RunTest(path, names); });
    return test;
}

CommandRegistrar testCommand(20, SetupTest);

}  // namespace
