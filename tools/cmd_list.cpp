// mira-archive list ARCHIVE [NAME|GLOB...]: the entries in archive order, in 80 columns by
// default; -v the full table of every block with where the archive lies and its main header;
// --json the same as one document for scripts. Totals and how the walk ended close each.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "tools/installer_verdict.h"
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
    bool damaged = false;
};

std::string EntryFlags(const FileHeader& h)
{
    std::string flags;
    auto add = [&](const char* word) {
        if (!flags.empty())
            flags += ',';
        flags += word;
    };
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

std::string MainFlags(uint16_t flags)
{
    std::string words;
    if (flags & MHD_SOLID)
        words += "solid";
    if (flags & MHD_VOLUME)
        words += words.empty() ? "volume" : ", volume";
    return words.empty() ? "none" : words;
}

const char* const RULE = "- -------- -------- ----- ------------------- ----- -------- ----- --- ---- -------------- ----";
const char* const SHORT_RULE = " ---------- ---------- ---- ---------------- ----";

enum class ListStyle { SHORT, FULL, JSON };

struct ListArguments {
    std::string path;
    std::vector<std::string> names;
    bool full = false;
    bool json = false;
};

bool IsDirectory(const FileHeader& h)
{
    return (h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY || (h.fileAttr & ATTR_DIRECTORY);
}

// The date without seconds, as the short listing shows it.
std::string ShortDate(uint32_t fileTime) { return FormatDosTime(fileTime).substr(0, 16); }

void CountFile(const FileHeader& h, bool broken, ListTotals& totals)
{
    if (broken) {
        totals.damaged = true;
        totals.brokenRows++;
    }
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
    const std::string name = DisplayName(context->fileName);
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

void PrintBlockRow(const ArchiveContext* context)
{
    const BlockHeader& b = context->lastBlock;
    const uint32_t data = (b.flags & LONG_BLOCK) ? b.dataSize : 0;
    std::printf("  %8s %8u %5s %19s %5s %8s %-5s %3s %4s %-14s [%s, flags 0x%04X, %u header bytes at offset %d]\n",
                "", data, "", "", "", "", "", "", "", "", BlockTypeName(b.headType).c_str(), b.flags, b.headSize,
                context->blockPos);
}

// One JSON object per line of the "entries" and "otherBlocks" arrays; keys never change.
std::string FileJson(const ArchiveContext* context, const std::string& verdict)
{
    const FileHeader& h = context->fileHeader;
    char numbers[512];
    std::snprintf(numbers, sizeof numbers,
                  "\"offset\": %d, \"headCrc\": %u, \"headType\": %u, \"flags\": %u, \"headSize\": %u, "
                  "\"packSize\": %u, \"unpSize\": %u, \"hostOs\": %u, \"dataCrc\": %u, \"fileTime\": %u, "
                  "\"unpVer\": %u, \"method\": %u, \"nameSize\": %u, \"fileAttr\": %u, ",
                  context->blockPos, h.headCrc, h.headType, h.flags, h.headSize, h.packSize, h.unpSize, h.hostOs,
                  h.dataCrc, h.fileTime, h.unpVer, h.method, h.nameSize, h.fileAttr);
    return std::string("{\"name\": ") + JsonString(DisplayName(context->fileName)) + ", " + numbers +
           "\"date\": " + JsonString(FormatDosTime(h.fileTime)) + ", \"directory\": " +
           (IsDirectory(h) ? "true" : "false") + ", \"headerBroken\": " +
           (context->fileHeaderBroken ? "true" : "false") +
           ", \"installerRefuses\": " + (verdict.empty() ? "null" : JsonString(verdict)) + "}";
}

std::string BlockJson(const ArchiveContext* context)
{
    const BlockHeader& b = context->lastBlock;
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"offset\": %d, \"headCrc\": %u, \"headType\": %u, \"flags\": %u, \"headSize\": %u, "
                  "\"dataSize\": %u, \"type\": ",
                  context->blockPos, b.headCrc, b.headType, b.flags, b.headSize,
                  (b.flags & LONG_BLOCK) ? b.dataSize : 0);
    return text + JsonString(BlockTypeName(b.headType)) + "}";
}

std::string Join(const std::vector<std::string>& items)
{
    if (items.empty())
        return "[]";
    std::string text = "[\n    ";
    for (size_t i = 0; i < items.size(); i++)
        text += (i ? ",\n    " : "") + items[i];
    return text + "\n  ]";
}

void PrintJson(const std::string& path, const ArchiveContext* context, const std::vector<std::string>& entries,
               const std::vector<std::string>& blocks, const ListTotals& totals, const char* mainDamage)
{
    const MainHeader& m = context->mainHeader;
    std::printf("{\n  \"archive\": %s,\n  \"offset\": %d,\n  \"kind\": %d,\n  \"kindText\": %s,\n  \"format\": %d,\n",
                JsonString(path).c_str(), context->archiveOffset, context->archiveKind,
                JsonString(ArchiveKindText(context->archiveKind)).c_str(), context->archiveFormat);
    std::printf("  \"mainHeader\": {\"headCrc\": %u, \"headType\": %u, \"flags\": %u, \"headSize\": %u, "
                "\"reserved1\": %u, \"reserved2\": %u, \"checksumHolds\": %s, \"refused\": %s},\n",
                m.headCrc, m.headType, m.flags, m.headSize, m.reserved1, m.reserved2,
                context->mainHeaderBroken ? "false" : "true",
                mainDamage != nullptr ? JsonString(mainDamage).c_str() : "null");
    std::printf("  \"entries\": %s,\n  \"otherBlocks\": %s,\n", Join(entries).c_str(), Join(blocks).c_str());
    std::printf("  \"totals\": {\"files\": %llu, \"directories\": %llu, \"size\": %llu, \"packed\": %llu},\n",
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.directories),
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed));
    const bool clean = context->walkStop == WALK_END_OF_FILE;
    std::printf("  \"end\": {\"offset\": %d, \"clean\": %s, \"stop\": %s},\n  \"damaged\": %s\n}\n",
                context->blockPos, clean ? "true" : "false", JsonString(WalkStopText(context->walkStop)).c_str(),
                totals.damaged ? "true" : "false");
}

void PrintFullHead(const std::string& path, const ArchiveContext* context)
{
    std::printf("Archive: %s\n", path.c_str());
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

void PrintFullTotals(const ListTotals& totals)
{
    std::printf("%s\n", RULE);
    std::printf("  %8llu %8llu %5s %19s %5s %8s %-5s %3s %4s %-14s %llu files, %llu directories",
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed),
                FormatRatio(totals.packed, totals.size).c_str(), "", "", "", "", "", "", "",
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.directories));
    if (totals.otherBlocks)
        std::printf(", %llu other blocks", static_cast<unsigned long long>(totals.otherBlocks));
    std::printf("\n");
}

void PrintShortTotals(const ListTotals& totals)
{
    std::printf("%s\n", SHORT_RULE);
    std::printf(" %10llu %10llu %4s %16s %llu files, %llu directories\n",
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed),
                FormatRatio(totals.packed, totals.size).c_str(), "", static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.directories));
}

int RunList(const ListArguments& args)
{
    const ListStyle style = args.json ? ListStyle::JSON : args.full ? ListStyle::FULL : ListStyle::SHORT;
    ArchiveContext* context = NewContext();
    if (context == nullptr) {
        std::fprintf(stderr, "mira-archive: out of memory\n");
        return TOOL_USAGE_ERROR;
    }
    std::string error;
    const int opened = OpenArchiveFile(context, args.path, error);
    if (opened != TOOL_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        FreeContext(context);
        return opened;
    }

    ListTotals totals;
    const char* mainDamage = MainHeaderDamage(context);
    if (mainDamage != nullptr)
        totals.damaged = true;
    if (style == ListStyle::FULL) {
        PrintFullHead(args.path, context);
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
                totals.damaged = true;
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
        totals.damaged = true;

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
    CloseArchiveFile(context);
    FreeContext(context);
    if (totals.damaged)
        return TOOL_DAMAGED;
    return unmatched ? TOOL_USAGE_ERROR : TOOL_OK;
}

CLI::App* SetupList(CLI::App& app)
{
    static ListArguments args;
    CLI::App* list = app.add_subcommand("list", "List the entries of an archive or installer.");
    list->footer(
        std::string(
        "By default one line per entry: size, packed size, ratio, date, name (a folder's ends in '/'), in\n"
        "80 columns for names of up to 35; then totals and how the block chain ends.\n"
        "-v, the full table: where the archive was found (offset, kind, format), the main header's flags\n"
        "and checksum (an old-format archive has none), one row per file header in archive order (size,\n"
        "packed size, ratio, date, attributes R H S D A, CRC-32, host, unpack version, method, flags,\n"
        "name) and a row for every other block.\n"
        "--json, one JSON document for scripts: archive, offset, kind, format, mainHeader, entries (every\n"
        "header field and its offset), otherBlocks, totals, end (where and how the walk ended), damaged.\n"
        "A row whose header checksum fails is marked '!', an entry the installer does not install 'x'\n"
        "(its reason in --json as installerRefuses, and in test). Names are shown with '/' between folders.\n") +
        SELECTION_HELP + "\n"
        "Exit status, the installer's verdict on the headers:\n"
        "  0   the archive is listed to the end of the file and no header is damaged\n"
        "  1   ARCHIVE cannot be read, bad arguments, or a NAME|GLOB that matches no entry\n"
        "  2   no archive in ARCHIVE\n"
        "  3   damaged: the main header's checksum fails or its size is below 13 (the installer finds no\n"
        "      archive), a file or directory header's checksum fails (the installer stops with code 3), or\n"
        "      the block chain ends before the end of the file\n"
        "  74  standard output cannot be written");
    list->add_option("ARCHIVE", args.path, "archive or installer to list")->required()->type_name("");
    list->add_option("NAME|GLOB", args.names, "entries to list (default: all)")->type_name("");
    CLI::Option* full = list->add_flag("-v,--verbose", args.full, "the full table: every header field, every block");
    list->add_flag("--json", args.json, "one JSON document of every header")->excludes(full);
    list->callback([] { g_exitStatus = RunList(args); });
    return list;
}

CommandRegistrar listCommand(10, SetupList);

}  // namespace
