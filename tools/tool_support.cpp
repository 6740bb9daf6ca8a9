#include "tools/tool_support.h"

#include <fnmatch.h>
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
#include "archive/entry_verdict.h"
#include "platform/codepage/cp850.h"
#include "tools/entry_walk/entry_walk.h"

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

namespace {
// The archive is read through one large buffer: a decoder's input refill is then a copy from
// memory instead of two reads of the system's block size. A tool has one archive open at a time;
// one opened while the buffer is taken keeps the stream's own buffer.
constexpr size_t ARCHIVE_READ_BUFFER_SIZE = 1 << 16;
char g_archiveReadBuffer[ARCHIVE_READ_BUFFER_SIZE];
const FILE* g_archiveReadBufferUser = nullptr;
}  // namespace

int OpenArchiveFile(ArchiveContext* context, const std::string& path, std::string& error)
{
    context->archiveStream = std::fopen(path.c_str(), "rb");
    if (context->archiveStream == nullptr) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return TOOL_USAGE_ERROR;
    }
    if (g_archiveReadBufferUser == nullptr &&
        std::setvbuf(context->archiveStream, g_archiveReadBuffer, _IOFBF, sizeof g_archiveReadBuffer) == 0)
        g_archiveReadBufferUser = context->archiveStream;
    if (OpenArchiveAtFirstBlock(context) == 0) {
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
    return TOOL_OK;
}

const char* MainHeaderDamage(const ArchiveContext* context)
{
    const int32_t refusal = MainHeaderRefusal(context);
    return refusal == MAIN_ACCEPTED ? nullptr : MainHeaderRefusalText(refusal);
}

void CloseArchiveFile(ArchiveContext* context)
{
    if (g_archiveReadBufferUser == context->archiveStream)
        g_archiveReadBufferUser = nullptr;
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

std::string DisplayName(const char* cp850Name)
{
    std::string name = Utf8FromCp850(cp850Name);
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    return name;
}

EntrySelection::EntrySelection(const std::vector<std::string>& patterns) : matched_(patterns.size(), false)
{
    for (std::string pattern : patterns) {
        for (char& c : pattern) {
            if (c == '\\')
                c = '/';
        }
        while (pattern.size() > 1 && pattern.back() == '/')
            pattern.pop_back();   // "DATA/" names the folder DATA
        patterns_.push_back(pattern);
    }
}

bool EntrySelection::Selects(const std::string& displayName)
{
    if (patterns_.empty())
        return true;
    bool selected = false;
    for (size_t i = 0; i < patterns_.size(); i++) {
        if (fnmatch(patterns_[i].c_str(), displayName.c_str(), FNM_PATHNAME | FNM_LEADING_DIR | FNM_CASEFOLD) == 0) {
            matched_[i] = true;
            selected = true;
        }
    }
    return selected;
}

std::vector<std::string> EntrySelection::Unmatched() const
{
    std::vector<std::string> unmatched;
    for (size_t i = 0; i < patterns_.size(); i++) {
        if (!matched_[i])
            unmatched.push_back(patterns_[i]);
    }
    return unmatched;
}

bool EntrySelection::ReportUnmatched() const
{
    const std::vector<std::string> unmatched = Unmatched();
    for (const std::string& pattern : unmatched)
        std::fprintf(stderr, "mira-archive: %s: no entry of the archive matches it\n", pattern.c_str());
    return !unmatched.empty();
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string ToolVersionText(const char* tool) { return std::string(tool) + " " + MIRA_VERSION; }
