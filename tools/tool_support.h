// What the mira-archive commands share: the selection of entries by name, and the formatting of
// header fields and counts for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

constexpr const char* INPUT_HELP =
    "ARCHIVE may be - for standard input, or a pipe, FIFO or device by name: its bytes are first copied\n"
    "to a private temporary file ($TMPDIR), which goes at the end, also when the command fails; - on a\n"
    "terminal is refused.";
constexpr const char* NAMES_HELP =
    "Names are shown with '/' between folders and their control characters escaped (\\n, \\r, \\t,\n"
    "\\a, \\x1b, ...; C1 controls as \\u0080-\\u009f), on standard output and standard error alike.";

// "mira-archive VERSION": the tools' --version text.
std::string ToolVersionText(const char* tool);

std::string FormatDosTime(uint32_t fileTime);     // "YYYY-MM-DD HH:MM:SS"
std::string AttributeLetters(uint32_t fileAttr);  // "RHSDA", '-' where clear
std::string HostName(uint8_t hostOs);
std::string FormatRatio(uint64_t packed, uint64_t size);  // packed as a percentage of size
std::string ArchiveKindText(int32_t kind);
std::string BlockTypeName(uint8_t headType);

// "1 file", "2 files": a count with the word that agrees with it.
std::string CountOf(uint64_t count, const char* one, const char* many);
