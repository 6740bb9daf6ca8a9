// mira-archive list ARCHIVE [NAME|GLOB...]: the entries in archive order, in 80 columns by
// default; -v the full table of every block with where the archive lies and its main header;
// --json the same as one document for scripts. Totals and how the walk ended close each.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "tools/archive_input.h"
#include "tools/commands.h"
#include "tools/exit_status.h"
#include "tools/installer_verdict.h"
#include "tools/json_writer.h"
#include "tools/shown_name.h"
#include "tools/tool_support.h"

namespace {

struct ListTotals {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t size = 0;
    uint64_t packed = 0;
    uint64_t otherBlocks = 0;
    uint64_t brokenRows = 0;   // rows marked '!'
    uint64_t refusedRows = 0;  // rows marked 'x'
    // The installer's verdict: the first failure in archive order.
    int status = STATUS_OK;
    void Fail(int failure)
    {
        if (status == STATUS_OK)
            status = failure;
    }
};

// Joins the words with bare commas, so the column stays one word: a solid entry that goes on in
// the next volume gives "solid,to-next". With none of these flags the result is "-", never an
// empty column.
std::string EntryFlags(const FileHeader& h)
{
    std::string flags;
    auto add = [&](const char* word) {
        if (!flags.empty())
            flags += ',';
        flags += word;
    };
    // The directory mark is one value of a field of several bits, so the whole masked field is
    // compared; a plain & would also match other values that share a bit with it.
    if ((h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY)
        add("dir");
    if (h.flags & LHD_SOLID)
        add("solid");
    if (h.flags & LHD_SPLIT_BEFORE)
        add("from-prev");
    if (h.flags & LHD_SPLIT_AFTER)
        add("to-next");
    return flags.empty() ? "-" : flags;
}

// Names two flags only, "solid, volume" when both are set. "none" therefore means neither of these
// two; PrintFullHead prints the raw value beside it, which still shows the other bits.
std::string MainFlags(uint16_t flags)
{
    std::string words;
    if (flags & MHD_SOLID)
        words += "solid";
    if (flags & MHD_VOLUME)
        words += words.empty() ? "volume" : ", volume";
    return words.empty() ? "none" : words;
}

// The dashes repeat the field widths of PrintFileRow, PrintBlockRow, PrintFullHead and
// PrintFullTotals; a width changed in one must change in all of them.
const char* const RULE = "- -------- -------- ----- ------------------- ----- -------- ----- --- ---- -------------- ----";
// The mark, the columns and their spaces take 1+10+1+10+1+4+1+16+1 = 45 characters, which leaves
// 35 of 80 for the name, a folder's added slash included.
const char* const SHORT_RULE = " ---------- ---------- ---- ---------------- ----";

enum class ListStyle { SHORT, FULL, JSON };

struct ListArguments {
    std::string path;
    std::vector<std::string> names;
    bool full = false;
    bool json = false;
};

// Either sign is enough, the flag field or the attribute bit. EntryFlags looks at the flag field
// alone, so an entry with just the attribute counts as a directory but shows no "dir" in the full
// table.
bool IsDirectory(const FileHeader& h)
{
    return (h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY || (h.fileAttr & ATTR_DIRECTORY);
}

// The date without seconds, as the short listing shows it.
std::string ShortDate(uint32_t fileTime) { return FormatDosTime(fileTime).substr(0, 16); }

void CountFile(const FileHeader& h, bool broken, ListTotals& totals)
{
    if (broken)
        totals.brokenRows++;
    (IsDirectory(h) ? totals.directories : totals.files)++;
    totals.size += h.unpSize;
    totals.packed += h.packSize;
}

// '!' for a header whose checksum fails, 'x' for an entry the installer does not install.
char RowMark(const ArchiveContext* context, const std::string& verdict)
{
    return context->fileHeaderBroken ? '!' : verdict.empty() ? ' ' : 'x';
}

void PrintFileRow(const ArchiveContext* context, const std::string& verdict, ListStyle style)
{
    const FileHeader& h = context->fileHeader;
    const char mark = RowMark(context, verdict);
    const std::string name = ShownName(DisplayName(context->fileName));
    if (style == ListStyle::SHORT) {
        std::printf("%c%10u %10u %4s %16s %s%s\n", mark, h.unpSize, h.packSize,
                    FormatRatio(h.packSize, h.unpSize).c_str(), ShortDate(h.fileTime).c_str(), name.c_str(),
                    IsDirectory(h) ? "/" : "");
        return;
    }
    std::printf("%c %8u %8u %5s %19s %5s %08X %-5s %3u 0x%02X %-14s %s\n", mark, h.unpSize, h.packSize,
                FormatRatio(h.packSize, h.unpSize).c_str(), FormatDosTime(h.fileTime).c_str(),
                AttributeLetters(h.fileAttr).c_str(), h.dataCrc, HostName(h.hostOs).c_str(), h.unpVer, h.method,
                EntryFlags(h).c_str(), name.c_str());
}

// Uses the generic block header, as these blocks have no file header. The empty strings keep the
// column widths, so the data size falls under "Packed" and the bracketed text under "Name".
void PrintBlockRow(const ArchiveContext* context)
{
    const BlockHeader& b = context->lastBlock;
    // The size field counts only when LONG_BLOCK is set; without the flag the block is taken to
    // carry no data. BlockJson and RunList apply the same rule.
    const uint32_t data = (b.flags & LONG_BLOCK) ? b.dataSize : 0;
    std::printf("  %8s %8u %5s %19s %5s %8s %-5s %3s %4s %-14s [%s, flags 0x%04X, %u header bytes at offset %d]\n",
                "", data, "", "", "", "", "", "", "", "", BlockTypeName(b.headType).c_str(), b.flags, b.headSize,
                context->blockPos);
}

// One JSON object per line of the "entries" and "otherBlocks" arrays; keys never change.
std::string FileJson(const ArchiveContext* context, const std::string& verdict)
{
    const FileHeader& h = context->fileHeader;
    return JsonObject()
        .Text("name", DisplayName(context->fileName))
        .Number("offset", context->blockPos)
        .Number("headCrc", h.headCrc)
        .Number("headType", h.headType)
        .Number("flags", h.flags)
        .Number("headSize", h.headSize)
        .Number("packSize", h.packSize)
        .Number("unpSize", h.unpSize)
        .Number("hostOs", h.hostOs)
        .Number("dataCrc", h.dataCrc)
        .Number("fileTime", h.fileTime)
        .Number("unpVer", h.unpVer)
        .Number("method", h.method)
        .Number("nameSize", h.nameSize)
        .Number("fileAttr", h.fileAttr)
        .Text("date", FormatDosTime(h.fileTime))
        .Bool("directory", IsDirectory(h))
        .Bool("headerBroken", context->fileHeaderBroken != 0)
        .Add("installerRefuses", verdict.empty() ? JSON_NULL : JsonString(verdict))
        .Inline();
}

std::string BlockJson(const ArchiveContext* context)
{
    const BlockHeader& b = context->lastBlock;
    return JsonObject()
        .Number("offset", context->blockPos)
        .Number("headCrc", b.headCrc)
        .Number("headType", b.headType)
        .Number("flags", b.flags)
        .Number("headSize", b.headSize)
        .Number("dataSize", (b.flags & LONG_BLOCK) ? b.dataSize : 0)
        .Text("type", BlockTypeName(b.headType))
        .Inline();
}

constexpr int JSON_TOP_INDENT = 2;
constexpr int JSON_ARRAY_INDENT = 4;

void PrintJson(const std::string& path, const ArchiveContext* context, const std::vector<std::string>& entries,
               const std::vector<std::string>& blocks, const ListTotals& totals, const char* mainDamage)
{
    const MainHeader& m = context->mainHeader;
    const std::string mainHeader = JsonObject()
                                       .Number("headCrc", m.headCrc)
                                       .Number("headType", m.headType)
                                       .Number("flags", m.flags)
                                       .Number("headSize", m.headSize)
                                       .Number("reserved1", m.reserved1)
                                       .Number("reserved2", m.reserved2)
                                       .Bool("checksumHolds", !context->mainHeaderBroken)
                                       .Add("refused", mainDamage != nullptr ? JsonString(mainDamage) : JSON_NULL)
                                       .Inline();
    const std::string sums = JsonObject()
                                 .Number("files", static_cast<int64_t>(totals.files))
                                 .Number("directories", static_cast<int64_t>(totals.directories))
                                 .Number("size", static_cast<int64_t>(totals.size))
                                 .Number("packed", static_cast<int64_t>(totals.packed))
                                 .Inline();
    const std::string end = JsonObject()
                                .Number("offset", context->blockPos)
                                .Bool("clean", context->walkStop == WALK_END_OF_FILE)
                                .Text("stop", WalkStopText(context->walkStop))
                                .Inline();
    const std::string document = JsonObject()
                                     .Text("archive", path)
                                     .Number("offset", context->archiveOffset)
                                     .Number("kind", context->archiveKind)
                                     .Text("kindText", ArchiveKindText(context->archiveKind))
                                     .Number("format", context->archiveFormat)
                                     .Add("mainHeader", mainHeader)
                                     .Add("entries", JsonArray(entries, JSON_ARRAY_INDENT))
                                     .Add("otherBlocks", JsonArray(blocks, JSON_ARRAY_INDENT))
                                     .Add("totals", sums)
                                     .Add("end", end)
                                     .Bool("damaged", totals.status != STATUS_OK)
                                     .Block(JSON_TOP_INDENT);
    std::printf("%s\n", document.c_str());
}

// The document for a file the listing cannot go through: it says why, and nothing else.
void PrintJsonWithoutArchive(const std::string& path, const std::string& reason)
{
    const std::string document =
        JsonObject().Text("archive", path).Bool("found", false).Text("reason", reason).Block(JSON_TOP_INDENT);
    std::printf("%s\n", document.c_str());
}

void PrintFullHead(const std::string& shownPath, const ArchiveContext* context)
{
    std::printf("Archive: %s\n", shownPath.c_str());
    std::printf("Found at offset %d (kind %d: %s), format %d (%s)\n", context->archiveOffset, context->archiveKind,
                ArchiveKindText(context->archiveKind).c_str(), context->archiveFormat,
                context->archiveFormat == 1 ? "old format, 16-bit data checksums" : "RAR 2.0");
    std::printf("Main header: flags 0x%04X (%s), %u bytes, checksum %s\n\n", context->mainHeader.flags,
                MainFlags(context->mainHeader.flags).c_str(), context->mainHeader.headSize,
                context->archiveFormat == 1 ? "none (old format)" : context->mainHeaderBroken ? "FAILS" : "holds");
    std::printf("  %8s %8s %5s %-19s %-5s %-8s %-5s %3s %-4s %-14s %s\n", "Size", "Packed", "Ratio", "Date       Time",
                "Attr", "CRC-32", "Host", "Ver", "Meth", "Flags", "Name");
    std::printf("%s\n", RULE);
}

std::string FileAndDirectoryCounts(const ListTotals& totals)
{
    return CountOf(totals.files, "file", "files") + ", " + CountOf(totals.directories, "directory", "directories");
}

void PrintFullTotals(const ListTotals& totals)
{
    std::printf("%s\n", RULE);
    std::printf("  %8llu %8llu %5s %19s %5s %8s %-5s %3s %4s %-14s %s",
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed),
                FormatRatio(totals.packed, totals.size).c_str(), "", "", "", "", "", "", "",
                FileAndDirectoryCounts(totals).c_str());
    if (totals.otherBlocks)
        std::printf(", %s", CountOf(totals.otherBlocks, "other block", "other blocks").c_str());
    std::printf("\n");
}

void PrintShortTotals(const ListTotals& totals)
{
    std::printf("%s\n", SHORT_RULE);
    std::printf(" %10llu %10llu %4s %16s %s\n", static_cast<unsigned long long>(totals.size),
                static_cast<unsigned long long>(totals.packed), FormatRatio(totals.packed, totals.size).c_str(), "",
                FileAndDirectoryCounts(totals).c_str());
}

ListArguments g_list;

}  // namespace

int RunList()
{
    const ListArguments& args = g_list;
    const ListStyle style = args.json ? ListStyle::JSON : args.full ? ListStyle::FULL : ListStyle::SHORT;
    ArchiveInput input;
    OpenedArchive archive;
    std::string error;
    int opened = input.Prepare(args.path, error);
    if (opened == STATUS_OK)
        opened = archive.Open(input, error);
    if (opened != STATUS_OK) {
        if (opened == STATUS_NO_ARCHIVE && style == ListStyle::JSON)
            PrintJsonWithoutArchive(args.path, "no archive found in this file");
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        return opened;
    }
    ArchiveContext* context = archive.Context();

    ListTotals totals;
    const char* mainDamage = archive.MainHeaderDamage();
    if (mainDamage != nullptr)
        totals.Fail(STATUS_NO_ARCHIVE);
    if (style == ListStyle::FULL) {
        PrintFullHead(input.Shown(), context);
    } else if (style == ListStyle::SHORT) {
        std::printf(" %10s %10s %4s %-16s %s\n", "Size", "Packed", "Rat.", "Date", "Name");
        std::printf("%s\n", SHORT_RULE);
    }

    // Each block is first taken as it comes (any type); a file header is then read again with
    // its name. Nothing in the file is passed over unseen.
    EntrySelection selection(args.names);
    InstallerVerdict installer;
    std::vector<std::string> entriesJson;
    std::vector<std::string> blocksJson;
    for (;;) {
        if (ReadNextHeader(context, 0) <= 0)
            break;
        if (context->lastBlock.headType == BLOCK_FILE) {
            if (ReadNextHeader(context, BLOCK_FILE) <= 0)
                break;
            // Damage counts whether or not the entry was asked for: it stops the installer.
            if (context->fileHeaderBroken)
                totals.Fail(STATUS_ENTRY_FAILED);
            const std::string verdict = installer.Judge(*context);
            if (selection.Selects(DisplayName(context->fileName))) {
                CountFile(context->fileHeader, context->fileHeaderBroken != 0, totals);
                if (RowMark(context, verdict) == 'x')
                    totals.refusedRows++;
                if (style == ListStyle::JSON)
                    entriesJson.push_back(FileJson(context, verdict));
                else
                    PrintFileRow(context, verdict, style);
            }
        } else if (selection.SelectsAll()) {
            totals.otherBlocks++;
            totals.packed += (context->lastBlock.flags & LONG_BLOCK) ? context->lastBlock.dataSize : 0;
            if (style == ListStyle::JSON)
                blocksJson.push_back(BlockJson(context));
            else if (style == ListStyle::FULL)
                PrintBlockRow(context);
        }
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    }
    if (context->walkStop != WALK_END_OF_FILE)
        totals.Fail(STATUS_DAMAGED);

    if (style == ListStyle::JSON) {
        PrintJson(args.path, context, entriesJson, blocksJson, totals, mainDamage);
    } else {
        if (style == ListStyle::FULL)
            PrintFullTotals(totals);
        else
            PrintShortTotals(totals);
        if (totals.brokenRows)
            std::printf("! marks a header whose checksum fails\n");
        if (totals.refusedRows)
            std::printf("x marks an entry the installer does not install (mira-archive test says why)\n");
        if (mainDamage != nullptr)
            std::printf(style == ListStyle::FULL
                            ? "DAMAGED: the main header is refused (%s): the installer finds no archive here.\n"
                            : "DAMAGED: the main header is refused (%s).\n",
                        mainDamage);
        if (context->walkStop == WALK_END_OF_FILE)
            std::printf("End of archive at offset %d.\n", context->blockPos);
        else
            std::printf("DAMAGED: the block chain ends at offset %d: %s.\n", context->blockPos,
                        WalkStopText(context->walkStop));
    }
    const bool unmatched = selection.ReportUnmatched();
    if (totals.status != STATUS_OK)
        return totals.status;
    return unmatched ? STATUS_NOTHING_SELECTED : STATUS_OK;
}

void SetupList(CLI::App& list)
{
    ListArguments& args = g_list;
    list.footer(
        std::string(
        "By default one line per entry: size, packed size, ratio, date, name (a folder's ends in '/'), in\n"
        "80 columns for names of up to 35; then totals and how the block chain ends.\n"
        "-v, the full table: where the archive was found (offset, kind, format), the main header's flags\n"
        "and checksum (an old-format archive has none), one row per file header in archive order (size,\n"
        "packed size, ratio, date, attributes R H S D A, CRC-32, host, unpack version, method, flags,\n"
        "name) and a row for every other block.\n"
        "--json, one JSON document for scripts: archive, offset, kind, format, mainHeader, entries (every\n"
        "header field and its offset), otherBlocks, totals, end (where and how the walk ended), damaged;\n"
        "for a file without an archive, a document of archive, found (false) and reason. JSON strings\n"
        "keep names as they are, escaped as JSON escapes them.\n"
        "A row whose header checksum fails is marked '!', an entry the installer does not install 'x'\n"
        "(its reason in --json as installerRefuses, and in test).\n") +
        NAMES_HELP + "\n" + INPUT_HELP + "\n" + SELECTION_HELP + "\n"
        "The exit status is the installer's verdict on the headers: the first failure in archive order.");
    list.add_option("ARCHIVE", args.path, "archive or installer to list; - reads standard input")->required()->type_name("");
    list.add_option("NAME|GLOB", args.names, "entries to list (default: all)")->type_name("");
    CLI::Option* full = list.add_flag("-v,--verbose", args.full, "the full table: every header field, every block");
    list.add_flag("--json", args.json, "one JSON document of every header")->excludes(full);
}
