// mira-archive test FILE: decodes every entry in archive order through the solid stream, into no
// file, and checks each entry's checksum; one line per entry, a summary, and how the walk ended.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <CLI/CLI.hpp>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tools/tool_support.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {

constexpr uint8_t OLDEST_UNPACK_VERSION = 13;
constexpr uint8_t NEWEST_UNPACK_VERSION = 20;
constexpr const char* DISCARD_PATH = "/dev/null";
constexpr const char* HEADER_DAMAGED = "header damaged";
constexpr const char* MAIN_HEADER_ROW = "(main header)";

struct TestTotals {
    uint64_t entries = 0;
    uint64_t sound = 0;
    uint64_t bytes = 0;
    bool stoppedEarly = false;
};

bool ChecksumHolds(const ArchiveContext* context)
{
    if (context->archiveFormat == 1)
        return context->fileCrc == context->fileHeader.dataCrc;
    return context->fileCrc == ~context->fileHeader.dataCrc;
}

void PrintEntry(const char* result, const ArchiveContext* context)
{
    std::printf("%-30s %10u  %s\n", result, context->fileHeader.unpSize, context->fileName);
}

// Decodes the current entry (its header just read, the stream at its packed data) into the
// discarding output and says how it went: "OK" when it is sound.
std::string TestEntry(ArchiveContext* context, uint8_t* window, FILE* discard)
{
    const FileHeader& h = context->fileHeader;
    const bool versionKnown = h.unpVer >= OLDEST_UNPACK_VERSION && h.unpVer <= NEWEST_UNPACK_VERSION;
    // An entry of an unknown version is still decoded, unchecked, so the solid stream goes on.
    context->testOnly = versionKnown ? 0 : 1;
    context->outputStream = discard;
    context->fileCrc = context->archiveFormat == 1 ? 0 : CRC32_START;
    context->packedLeft = h.packSize;
    context->unpackedLeft = h.unpSize;
    context->packedStream = context->archiveStream;
    if (h.method == METHOD_STORED)
        UnpackStored(context);
    else
        UnpackFile(context, window, h.flags & LHD_SOLID);

    if (!versionKnown)
        return "unsupported unpack version " + std::to_string(h.unpVer);
    if (context->fileHeaderBroken)
        return HEADER_DAMAGED;
    if (ChecksumHolds(context))
        return "OK";
    return context->audioTablesRead ? "unsupported multimedia data" : "checksum mismatch";
}

long FileSize(FILE* stream)
{
    const long here = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    const long size = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

void WalkEntries(ArchiveContext* context, uint8_t* window, FILE* discard, TestTotals& totals)
{
    Progress progress(static_cast<uint64_t>(FileSize(context->archiveStream)), true);
    bool firstFile = true;
    while (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) > 0) {
        if (context->lastBlock.headType == BLOCK_SUB) {
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
            continue;
        }
        MapFileAttributes(context);
        const FileHeader& h = context->fileHeader;
        if (firstFile && (h.flags & LHD_SPLIT_BEFORE)) {
            PrintEntry("continued from another volume", context);
            totals.entries++;
            totals.stoppedEarly = true;
            break;
        }
        firstFile = false;
        // A directory or label that carries data is passed over by its block's end, so the data
        // cannot hide the blocks behind it. Its header is still checked: the installer stops at
        // any header whose checksum fails, before it looks at what the entry is.
        if (h.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) {
            if (context->fileHeaderBroken) {
                PrintEntry(HEADER_DAMAGED, context);
                totals.entries++;
            }
            std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
            continue;
        }
        // In 64 bits: nextBlockPos is signed 32 and packSize unsigned 32.
        const int64_t dataStart = static_cast<int64_t>(context->nextBlockPos) - h.packSize;
        std::fseek(context->archiveStream, static_cast<long>(dataStart), SEEK_SET);

        const std::string result = TestEntry(context, window, discard);
        std::fseek(context->archiveStream, context->nextBlockPos, SEEK_SET);
        progress.Finish();
        PrintEntry(result.c_str(), context);
        totals.entries++;
        totals.bytes += h.unpSize;
        if (result == "OK")
            totals.sound++;
        progress.Update(static_cast<uint64_t>(context->nextBlockPos), totals.entries);
    }
    progress.Finish();
}

int RunTest(const std::string& path)
{
    ArchiveContext* context = NewContext();
    uint8_t* window = static_cast<uint8_t*>(std::calloc(WINDOW_SIZE, 1));
    FILE* discard = std::fopen(DISCARD_PATH, "wb");
    if (context == nullptr || window == nullptr || discard == nullptr) {
        if (discard == nullptr)
            std::fprintf(stderr, "mira-archive: %s cannot be opened: %s\n", DISCARD_PATH, std::strerror(errno));
        else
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
    WalkEntries(context, window, discard, totals);

    const uint64_t failed = totals.entries - totals.sound;
    std::printf("%llu entries, %llu bytes: %llu OK, %llu failed\n", static_cast<unsigned long long>(totals.entries),
                static_cast<unsigned long long>(totals.bytes), static_cast<unsigned long long>(totals.sound),
                static_cast<unsigned long long>(failed));
    bool damaged = failed != 0 || totals.stoppedEarly || mainDamage != nullptr;
    if (mainDamage != nullptr)
        std::printf("DAMAGED: the main header is refused (%s): the installer finds no archive here.\n", mainDamage);
    if (!totals.stoppedEarly && context->walkStop != WALK_END_OF_FILE) {
        std::printf("DAMAGED: the block chain ends at offset %d: %s.\n", context->blockPos,
                    WalkStopText(context->walkStop));
        damaged = true;
    }
    if (totals.stoppedEarly)
        std::printf("Stopped: the first entry continues a previous volume.\n");

    CloseArchiveFile(context);
    std::fclose(discard);
    std::free(window);
    FreeContext(context);
    return damaged ? TOOL_DAMAGED : TOOL_OK;
}

CLI::App* SetupTest(CLI::App& app)
{
    static std::string path;
    CLI::App* test = app.add_subcommand("test", "Decode every entry of an archive or installer and check it.");
    test->footer(
        "Decodes every entry in archive order through the solid stream, writing nothing, and checks each\n"
        "entry's data checksum. One line per entry: OK, \"checksum mismatch\", \"unsupported multimedia data\",\n"
        "\"unsupported unpack version N\" or \"header damaged\"; then a summary, and a DAMAGED line when the\n"
        "main header is refused or the block chain ends before the end of the file. Directories and volume\n"
        "labels are passed over, their headers checked.\n"
        "Exit status, the installer's verdict:\n"
        "  0   every entry sound, every header accepted, and the walk reached the end of the file\n"
        "  1   FILE cannot be read, or bad arguments\n"
        "  2   no archive in FILE\n"
        "  3   an entry failed, a header is damaged (the main header's checksum fails or its size is\n"
        "      below 13, or a file or directory header's checksum fails), the first entry continues a\n"
        "      previous volume, or the block chain ends before the end of the file\n"
        "  74  standard output cannot be written");
    test->add_option("FILE", path, "archive or installer to test")->required();
    test->callback([] { g_exitStatus = RunTest(path); });
    return test;
}

CommandRegistrar testCommand(20, SetupTest);

}  // namespace
