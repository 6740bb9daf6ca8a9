// mira-archive list FILE: where the archive lies in the file, its main header, and one row per
// block in file order, with a totals line and how the walk ended.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "tools/tool_support.h"

namespace {

struct ListTotals {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t size = 0;
    uint64_t packed = 0;
    uint64_t otherBlocks = 0;
    uint64_t brokenRows = 0;   // rows marked '!'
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

void PrintFileRow(const ArchiveContext* context, ListTotals& totals)
{
    const FileHeader& h = context->fileHeader;
    const bool directory = (h.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY || (h.fileAttr & ATTR_DIRECTORY);
    if (context->fileHeaderBroken) {
        totals.damaged = true;
        totals.brokenRows++;
    }
    std::printf("%c %8u %8u %5s %19s %5s %08X %-5s %3u 0x%02X %-14s %s\n", context->fileHeaderBroken ? '!' : ' ',
                h.unpSize, h.packSize, FormatRatio(h.packSize, h.unpSize).c_str(), FormatDosTime(h.fileTime).c_str(),
                AttributeLetters(h.fileAttr).c_str(), h.dataCrc, HostName(h.hostOs).c_str(), h.unpVer, h.method,
                EntryFlags(h).c_str(), context->fileName);
    (directory ? totals.directories : totals.files)++;
    totals.size += h.unpSize;
    totals.packed += h.packSize;
}

void PrintBlockRow(const ArchiveContext* context, ListTotals& totals)
{
    const BlockHeader& b = context->lastBlock;
    const uint32_t data = (b.flags & LONG_BLOCK) ? b.dataSize : 0;
    std::printf("  %8s %8u %5s %19s %5s %8s %-5s %3s %4s %-14s [%s, flags 0x%04X, %u header bytes at offset %d]\n",
                "", data, "", "", "", "", "", "", "", "", BlockTypeName(b.headType).c_str(), b.flags, b.headSize,
                context->blockPos);
    totals.otherBlocks++;
    totals.packed += data;
}

int RunList(const std::string& path)
{
    ArchiveContext* context = NewContext();
    if (context == nullptr) {
        std::fprintf(stderr, "mira-archive: out of memory\n");
        return TOOL_USAGE_ERROR;
    }
    std::string error;
    const int opened = OpenArchiveFile(context, path, error);
    if (opened != TOOL_OK) {
        std::fprintf(stderr, "mira-archive: %s\n", error.c_str());
        FreeContext(context);
        return opened;
    }

    ListTotals totals;
    std::printf("Archive: %s\n", path.c_str());
    std::printf("Found at offset %d (kind %d: %s), format %d (%s)\n", context->archiveOffset, context->archiveKind,
                ArchiveKindText(context->archiveKind).c_str(), context->archiveFormat,
                context->archiveFormat == 1 ? "old format, 16-bit data checksums" : "RAR 2.0");
    const char* mainDamage = MainHeaderDamage(context);
    std::printf("Main header: flags 0x%04X (%s), %u bytes, checksum %s\n\n", context->mainHeader.flags,
                MainFlags(context->mainHeader.flags).c_str(), context->mainHeader.headSize,
                context->archiveFormat == 1 ? "none (old format)" : context->mainHeaderBroken ? "FAILS" : "holds");
    if (mainDamage != nullptr)
        totals.damaged = true;
    std::printf("  %8s %8s %5s %-19s %-5s %-8s %-5s %3s %-4s %-14s %s\n", "Size", "Packed", "Ratio", "Date       Time",
                "Attr", "CRC-32", "Host", "Ver", "Meth", "Flags", "Name");
    std::printf("%s\n", RULE);

    // Each block is first taken as it comes (any type); a file header is then read again with
    // its name. Nothing in the file is passed over unseen.
    for (;;) {
        if (ReadNextHeader(context, 0) <= 0)
            break;
        if (context->lastBlock.headType == BLOCK_FILE) {
            if (ReadNextHeader(context, BLOCK_FILE) <= 0)
                break;
            PrintFileRow(context, totals);
        } else {
            PrintBlockRow(context, totals);
        }
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
    }

    std::printf("%s\n", RULE);
    std::printf("  %8llu %8llu %5s %19s %5s %8s %-5s %3s %4s %-14s %llu files, %llu directories",
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed),
                FormatRatio(totals.packed, totals.size).c_str(), "", "", "", "", "", "", "",
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.directories));
    if (totals.otherBlocks)
        std::printf(", %llu other blocks", static_cast<unsigned long long>(totals.otherBlocks));
    std::printf("\n");
    if (totals.brokenRows)
        std::printf("! marks a header whose checksum fails\n");
    if (mainDamage != nullptr)
        std::printf("DAMAGED: the main header is refused (%s): the installer finds no archive here.\n", mainDamage);
    if (context->walkStop == WALK_END_OF_FILE) {
        std::printf("End of archive at offset %d.\n", context->blockPos);
    } else {
        std::printf("DAMAGED: the block chain ends at offset %d: %s.\n", context->blockPos,
                    WalkStopText(context->walkStop));
        totals.damaged = true;
    }
    CloseArchiveFile(context);
    FreeContext(context);
    return totals.damaged ? TOOL_DAMAGED : TOOL_OK;
}

CLI::App* SetupList(CLI::App& app)
{
    static std::string path;
    CLI::App* list = app.add_subcommand("list", "List the blocks of an archive or installer.");
    list->footer(
        "Prints where the archive was found (offset, kind, format), the main header's flags and checksum\n"
        "(an old-format archive has none), one row per file header in archive order (size, packed size,\n"
        "ratio, date, attributes R H S D A, CRC-32, host, unpack version, method, flags, name) and a row\n"
        "for every other block, then totals. A row whose header checksum fails is marked '!'.\n"
        "Exit status, the installer's verdict on the headers:\n"
        "  0   the archive is listed to the end of the file and no header is damaged\n"
        "  1   FILE cannot be read, or bad arguments\n"
        "  2   no archive in FILE\n"
        "  3   damaged: the main header's checksum fails or its size is below 13 (the installer finds no\n"
        "      archive), a file or directory header's checksum fails (the installer stops with code 3), or\n"
        "      the block chain ends before the end of the file\n"
        "  74  standard output cannot be written");
    list->add_option("FILE", path, "archive or installer to list")->required();
    list->callback([] { g_exitStatus = RunList(path); });
    return list;
}

CommandRegistrar listCommand(10, SetupList);

}  // namespace
