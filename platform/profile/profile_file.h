// A profile file of the prefix: [application] sections of key=value lines, as plain text.
//
//   ; comment
//   [Karvendolin]
//   DIR=C:\MIRA
//
// Names and values are code page 850 inside and UTF-8 in the file, escaped as EscapeText says;
// an application name escapes ']' as well, a key '=' and a leading '[' or ';'. Spaces around
// names and values are not part of them. Lines that are none of these (or that have no code page
// 850 form) are kept as they are when the file is written again.
#pragma once

#include <string>
#include <vector>

struct ProfileLine {
    std::string raw;      // the line as the file has it (UTF-8, no line end)
    bool entry = false;   // a key=value line; key and value hold its texts
    std::string key;
    std::string value;
};

struct ProfileSection {
    std::string raw;      // the header line
    std::string app;
    std::vector<ProfileLine> lines;
};

struct ProfileFile {
    std::vector<std::string> preamble;   // lines before the first section
    std::vector<ProfileSection> sections;
};

ProfileFile ParseProfile(const std::string& text);
std::string FormatProfile(const ProfileFile& profile);

// The first section of the application, or nullptr.
ProfileSection* FindSection(ProfileFile& profile, const std::string& app);
// The first entry of the key in the section, or nullptr.
ProfileLine* FindEntry(ProfileSection& section, const std::string& key);
// Sets the key's value (adds the entry, and the section, when missing).
void SetEntry(ProfileFile& profile, const std::string& app, const std::string& key, const std::string& value);
// Removes the key's entries; a section left without entries goes too.
void RemoveEntry(ProfileFile& profile, const std::string& app, const std::string& key);
// Removes the application's sections.
void RemoveSection(ProfileFile& profile, const std::string& app);
