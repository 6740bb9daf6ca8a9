/*
 * Parses profile text into sections and lines, edits them in memory and writes them out again. A
 * line keeps its raw text beside the decoded key and value, and FormatProfile writes only the raw
 * text: untouched lines come back as they were, while an edit has to renew raw as well. Lookups
 * compare decoded names exactly, case included, and stop at the first match; removals go through
 * all matches.
 */
#include "platform/profile/profile_file.h"

#include <algorithm>

#include "platform/profile/escaped_text.h"

namespace {

constexpr const char* APP_STRUCTURE = "]";
constexpr const char* KEY_STRUCTURE = "=";
constexpr char COMMENT = ';';

std::string EntryLine(const std::string& key, const std::string& value)
{
    std::string escapedKey = EscapeText(key, KEY_STRUCTURE);
    // At the start of a line these characters would make it read as a header or a comment. Further
    // in they have no such meaning, so the key ;a[b is written as %3Ba[b.
    if (!escapedKey.empty() && (escapedKey[0] == '[' || escapedKey[0] == COMMENT))
        escapedKey.replace(0, 1, escapedKey[0] == '[' ? "%5B" : "%3B");
    std::string line = escapedKey;
    line += '=';
    line += EscapeText(value, nullptr);
    return line;
}

std::string HeaderLine(const std::string& app)
{
    std::string line(1, '[');
    line += EscapeText(app, APP_STRUCTURE);
    line += ']';
    return line;
}

bool ParseHeader(const std::string& line, std::string& app)
{
    const std::string trimmed = Trimmed(line);
    // The size test keeps front and back off an empty string and the subtraction below from
    // wrapping around.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
        return false;
    return UnescapeText(Trimmed(trimmed.substr(1, trimmed.size() - 2)), app);
}

bool ParseEntry(const std::string& line, std::string& key, std::string& value)
{
    const std::string trimmed = Trimmed(line);
    // The first '=' divides the line, as a key carries its own as %3D: A=b=c gives key A and value
    // b=c.
    const size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed[0] == COMMENT || equals == std::string::npos || equals == 0)
        return false;
    return UnescapeText(Trimmed(trimmed.substr(0, equals)), key) &&
           UnescapeText(Trimmed(trimmed.substr(equals + 1)), value);
}

}  // namespace

ProfileFile ParseProfile(const std::string& text)
{
    ProfileFile profile;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Stepping over the newline means that a final one adds no empty line.
        start = end + 1;
        std::string app;
        if (ParseHeader(line, app)) {
            profile.sections.push_back(ProfileSection{line, app, {}});
            continue;
        }
        if (profile.sections.empty()) {
            profile.preamble.push_back(line);
            continue;
        }
        ProfileLine parsed;
        parsed.raw = line;
        // If only the value fails to convert, key is already filled although entry is false, so
        // entry has to be tested before key is used.
        parsed.entry = ParseEntry(line, parsed.key, parsed.value);
        profile.sections.back().lines.push_back(parsed);
    }
    return profile;
}

std::string FormatProfile(const ProfileFile& profile)
{
    std::string text;
    for (const std::string& line : profile.preamble)
        text += line + "\n";
    for (const ProfileSection& section : profile.sections) {
        text += section.raw + "\n";
        for (const ProfileLine& line : section.lines)
            text += line.raw + "\n";
    }
    return text;
}

ProfileSection* FindSection(ProfileFile& profile, const std::string& app)
{
    for (ProfileSection& section : profile.sections)
        if (section.app == app)
            return &section;
    return nullptr;
}

ProfileLine* FindEntry(ProfileSection& section, const std::string& key)
{
    for (ProfileLine& line : section.lines)
        if (line.entry && line.key == key)
            return &line;
    return nullptr;
}

void SetEntry(ProfileFile& profile, const std::string& app, const std::string& key, const std::string& value)
{
    ProfileSection* section = FindSection(profile, app);
    if (section == nullptr) {
        profile.sections.push_back(ProfileSection{HeaderLine(app), app, {}});
        section = &profile.sections.back();
    }
    ProfileLine* line = FindEntry(*section, key);
    if (line == nullptr) {
        // After the section's last entry, so blank lines and comments between sections stay put.
        auto last = std::find_if(section->lines.rbegin(), section->lines.rend(),
                                 [](const ProfileLine& l) { return l.entry; });
        // The base of the reverse iterator is the place just after the last entry. With no entry
        // it is the beginning, so the new line lands directly under the header.
        line = &*section->lines.insert(last.base(), ProfileLine{"", true, key, ""});
    }
    line->value = value;
    // The whole line is rebuilt, so spacing around the '=' is lost: A = 1 set to 2 becomes A=2.
    line->raw = EntryLine(key, value);
}

void RemoveEntry(ProfileFile& profile, const std::string& app, const std::string& key)
{
    for (ProfileSection& section : profile.sections) {
        if (section.app != app)
            continue;
        std::erase_if(section.lines, [&](const ProfileLine& l) { return l.entry && l.key == key; });
    }
    // Sections are erased in a second pass because erasing inside the loop would invalidate its
    // iterators. Comments in a dropped section go with it.
    std::erase_if(profile.sections, [&](const ProfileSection& s) {
        return s.app == app && std::none_of(s.lines.begin(), s.lines.end(), [](const ProfileLine& l) { return l.entry; });
    });
}

void RemoveSection(ProfileFile& profile, const std::string& app)
{
    std::erase_if(profile.sections, [&](const ProfileSection& s) { return s.app == app; });
}
