// What the mira-archive commands share: command registration, opening an archive for reading,
// and the formatting of header fields for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}
struct ArchiveContext;

// Exit statuses of the tool.
constexpr int TOOL_OK = 0;
constexpr int TOOL_USAGE_ERROR = 1;   // wrong arguments, or the file cannot be read
constexpr int TOOL_NO_ARCHIVE = 2;    // the file holds no archive
constexpr int TOOL_DAMAGED = 3;       // an entry failed, or the block chain is damaged

// Each cmd_*.cpp registers itself with a static CommandRegistrar; `order` sets its place in --help.
struct CommandRegistrar {
    int order;
    void (*setup)(CLI::App& app);
    CommandRegistrar(int order, void (*setup)(CLI::App& app));
};
std::vector<CommandRegistrar*>& RegisteredCommands();

// Set by the command that ran; main returns it.
extern int g_exitStatus;

// A zero-filled context with its CRC table built, or nullptr. Release with FreeContext.
ArchiveContext* NewContext();
void FreeContext(ArchiveContext* context);

// Opens `path` for binary reading as the context's archive stream, locates the archive and skips
// the rest of the main header, as the extraction driver does. Returns TOOL_OK, TOOL_USAGE_ERROR
// (cannot be read) or TOOL_NO_ARCHIVE, with a message for the user in `error`.
int OpenArchiveFile(ArchiveContext* context, const std::string& path, std::string& error);
void CloseArchiveFile(ArchiveContext* context);

std::string FormatDosTime(uint32_t fileTime);     // "YYYY-MM-DD HH:MM:SS"
std::string AttributeLetters(uint32_t fileAttr);  // "RHSDA", '-' where clear
std::string HostName(uint8_t hostOs);
std::string FormatRatio(uint64_t packed, uint64_t size);  // packed as a percentage of size
std::string ArchiveKindText(int32_t kind);
std::string BlockTypeName(uint8_t headType);

// Progress on a terminal (standard error) for long runs; silent when it is not a terminal.
class Progress {
public:
    Progress(uint64_t total, bool enabled);
    void Update(uint64_t done, uint64_t files);
    void Finish();

private:
    uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    int64_t lastShownMs_ = 0;
    int64_t startMs_ = 0;
};
bool StderrIsTerminal();
