/*
 * Turns raw header fields and counts into text for people and picks archive entries by name. The
 * formatters keep no state, and most give unknown codes a fallback text. EntrySelection normalizes
 * its patterns once; each Selects call then tests a name and records the patterns that matched.
 * Unmatched and ReportUnmatched read those records, so they mean something only after the last
 * entry has gone through Selects.
 */
#include "tools/tool_support.h"

#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive_headers.h"
#include "platform/codepage/cp850.h"
#include "tools/entry_walk/entry_walk.h"
#include "tools/shown_name.h"

std::string FormatDosTime(uint32_t fileTime)
{
    const unsigned date = fileTime >> 16;
    const unsigned time = fileTime & 0xFFFF;
    char text[32];
    // The fields are not range-checked, so a zero fileTime prints as "1980-00-00 00:00:00".
    // Seconds are stored in units of two: a stored 29 prints as 58.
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
    // to_string takes the byte as an integer, so 7 gives "host7" and not a control character.
    default: return "host" + std::to_string(hostOs);
    }
}

std::string FormatRatio(uint64_t packed, uint64_t size)
{
    if (size == 0)
        return "0%";
    // Adding size / 2 rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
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

std::string DisplayName(const char* cp850Name)
{
    std::string name = Utf8FromCp850(cp850Name);
    // Replacing bytes after the conversion is sound because a UTF-8 multibyte sequence never
    // contains the byte of '\\'.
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
        // The size test leaves a lone "/" as it is instead of emptying it.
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
        // FNM_LEADING_DIR lets "DATA" match "data/a.txt". The loop goes on after a match, so that
        // overlapping patterns are all marked and none is later reported as unmatched.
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
        std::fprintf(stderr, "mira-archive: %s: no entry of the archive matches it\n", ShownName(pattern).c_str());
    return !unmatched.empty();
}

std::string CountOf(uint64_t count, const char* one, const char* many)
{
    // Zero takes the plural: "0 files".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string ToolVersionText(const char* tool) { return std::string(tool) + " " + MIRA_VERSION; }
