#include "tools/tool_support.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"

int g_exitStatus = TOOL_OK;

std::vector<CommandRegistrar*>& RegisteredCommands()
{
    static std::vector<CommandRegistrar*> commands;
    return commands;
}

CommandRegistrar::CommandRegistrar(int order, CLI::App* (*setup)(CLI::App& app), int usageStatus)
    : order(order), setup(setup), usageStatus(usageStatus)
{
    RegisteredCommands().push_back(this);
}

ArchiveContext* NewContext()
{
    auto* context = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    if (context != nullptr)
        InitCrcTable(context);
    return context;
}

void FreeContext(ArchiveContext* context) { std::free(context); }

int OpenArchiveFile(ArchiveContext* context, const std::string& path, std::string& error)
{
    context->archiveStream = std::fopen(path.c_str(), "rb");
    if (context->archiveStream == nullptr) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return TOOL_USAGE_ERROR;
    }
    if (OpenArchive(context) == 0) {
        // A read that failed (a folder, an I/O error) is not the same as a file without an archive.
        const int readError = std::ferror(context->archiveStream) ? errno : 0;
        CloseArchiveFile(context);
        if (readError != 0) {
            error = path + ": cannot be read: " + std::strerror(readError);
            return TOOL_USAGE_ERROR;
        }
        error = path + ": no archive found in this file";
        return TOOL_NO_ARCHIVE;
    }
    // A header shorter than what was read is refused by the driver; the walk goes on from there.
    if (context->mainHeader.headSize > context->mainHeaderRead)
        std::fseek(context->archiveStream, context->mainHeader.headSize - context->mainHeaderRead, SEEK_CUR);
    return TOOL_OK;
}

const char* MainHeaderDamage(const ArchiveContext* context)
{
    if (context->mainHeaderBroken)
        return "its checksum fails";
    if (context->mainHeader.headSize < context->mainHeaderRead)
        return "its size is below the 13 bytes read";
    return nullptr;
}

void CloseArchiveFile(ArchiveContext* context)
{
    if (context->archiveStream != nullptr)
        std::fclose(context->archiveStream);
    context->archiveStream = nullptr;
}

std::string FormatDosTime(uint32_t fileTime)
{
    const unsigned date = fileTime >> 16;
    const unsigned time = fileTime & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

std::string AttributeLetters(uint32_t fileAttr)
{
    std::string letters = "-----";
    if (fileAttr & ATTR_READONLY) letters[0] = 'R';
    if (fileAttr & ATTR_HIDDEN) letters[1] = 'H';
    if (fileAttr & ATTR_SYSTEM) letters[2] = 'S';
    if (fileAttr & ATTR_DIRECTORY) letters[3] = 'D';
    if (fileAttr & ATTR_ARCHIVED) letters[4] = 'A';
    return letters;
}

std::string HostName(uint8_t hostOs)
{
    switch (hostOs) {
    case HOST_MSDOS: return "MSDOS";
    case HOST_OS2: return "OS/2";
    case HOST_WIN32: return "Win32";
    case HOST_UNIX: return "Unix";
    default: return "host" + std::to_string(hostOs);
    }
}

std::string FormatRatio(uint64_t packed, uint64_t size)
{
    if (size == 0)
        return "0%";
    return std::to_string((packed * 100 + size / 2) / size) + "%";
}

std::string ArchiveKindText(int32_t kind)
{
    switch (kind) {
    case 1: return "at the start of the file";
    case 2: return "a volume of a multi-volume set";
    case 3: return "behind an executable image";
    default: return "none";
    }
}

std::string BlockTypeName(uint8_t headType)
{
    switch (headType) {
    case 0x72: return "marker";
    case 0x73: return "main header";
    case 0x74: return "file";
    case 0x75: return "comment";
    case 0x76: return "extra information";
    case 0x77: return "subblock";
    case 0x78: return "recovery record";
    case 0x7B: return "end of archive";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "block 0x%02X", headType);
        return text;
    }
    }
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

namespace {
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
constexpr int64_t PROGRESS_DELAY_MS = 500;     // short runs show no progress at all
constexpr int64_t PROGRESS_INTERVAL_MS = 100;
}  // namespace

Progress::Progress(uint64_t total, bool enabled) : total_(total), enabled_(enabled && StderrIsTerminal())
{
    startMs_ = NowMs();
}

void Progress::Update(uint64_t done, uint64_t files)
{
    if (!enabled_)
        return;
    const int64_t now = NowMs();
    if (now - startMs_ < PROGRESS_DELAY_MS || now - lastShownMs_ < PROGRESS_INTERVAL_MS)
        return;
    lastShownMs_ = now;
    shown_ = true;
    const unsigned percent = total_ ? static_cast<unsigned>(done * 100 / total_) : 100;
    std::fprintf(stderr, "\r%3u%%  %llu files, %llu of %llu bytes", percent, static_cast<unsigned long long>(files),
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_));
    std::fflush(stderr);
}

void Progress::Finish()
{
    if (shown_)
        std::fprintf(stderr, "\r\033[K");
    shown_ = false;
}
