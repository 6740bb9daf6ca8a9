// What the mira-archive commands share: command registration, opening an archive for reading,
// and the formatting of header fields for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/output_status.h"

namespace CLI {
class App;
}
struct ArchiveContext;

// Exit statuses of the tool. `extract` has a table of its own (cmd_extract.cpp): its 1 is the
// driver's unpack version.
constexpr int TOOL_OK = 0;
constexpr int TOOL_USAGE_ERROR = 1;    // wrong arguments, or the file cannot be read
constexpr int TOOL_NO_ARCHIVE = 2;     // the file holds no archive
constexpr int TOOL_DAMAGED = 3;        // an entry or a header failed, or the block chain is damaged
constexpr int TOOL_OUTPUT_ERROR = OUTPUT_ERROR_STATUS;  // standard output cannot be written (every command)

// Each cmd_*.cpp registers itself with a static CommandRegistrar; `order` sets its place in --help.
// `setup` adds the command to the tool and returns it; `usageStatus` is its exit status for
// arguments that do not parse.
struct CommandRegistrar {
    int order;
    CLI::App* (*setup)(CLI::App& app);
    int usageStatus;
    CommandRegistrar(int order, CLI::App* (*setup)(CLI::App& app), int usageStatus = TOOL_USAGE_ERROR);
};
std::vector<CommandRegistrar*>& RegisteredCommands();

// Set by the command that ran; main returns it.
extern int g_exitStatus;

// A zero-filled context with its CRC table built, or nullptr. Release with FreeContext.
ArchiveContext* NewContext();
void FreeContext(ArchiveContext* context);

// Opens `path` for binary reading as the context's archive stream, locates the archive and skips
// the rest of the main header, as the extraction driver does. Returns TOOL_OK, TOOL_USAGE_ERROR
// (cannot be read) or TOOL_NO_ARCHIVE, with a message for the user in `error` that names the
// host's reason where there is one.
int OpenArchiveFile(ArchiveContext* context, const std::string& path, std::string& error);
void CloseArchiveFile(ArchiveContext* context);
// Why the extraction driver refuses the main header OpenArchiveFile found ("its checksum fails"),
// or nullptr when it accepts it. Such a file holds no archive for the installer.
const char* MainHeaderDamage(const ArchiveContext* context);

// An entry's name as the host writes it: UTF-8, with the host's slashes.
std::string DisplayName(const char* cp850Name);

// The NAME|GLOB arguments of list, test and extract. An entry is selected when an argument
// matches its whole name or a folder it lies in; `*` and `?` stay within one name component,
// and the case of ASCII letters is ignored, as OS/2 ignores it. With no argument every entry is
// selected.
class EntrySelection {
public:
    explicit EntrySelection(const std::vector<std::string>& patterns);
    bool Selects(const std::string& displayName);   // and notes which arguments matched
    bool SelectsAll() const { return patterns_.empty(); }
    // Arguments that matched no entry so far.
    std::vector<std::string> Unmatched() const;
    // Says each unmatched argument on standard error; true when there was one.
    bool ReportUnmatched() const;

private:
    std::vector<std::string> patterns_;   // with '/' separators
    std::vector<bool> matched_;
};
constexpr const char* SELECTION_HELP =
    "NAME|GLOB selects entries by name or by a folder they lie in (`*` and `?` do not cross '/'; the\n"
    "case of ASCII letters is ignored, as OS/2 ignores it; '/' or '\\' separate folders); an argument\n"
    "that matches no entry is an error. Unselected entries are still decoded through the solid stream,\n"
    "as the installer must.";

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

// "mira-archive VERSION": the tools' --version text.
std::string ToolVersionText(const char* tool);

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
