/*
 * Sorts the entries in two passes, so that each file is opened once and not at every comparison.
 * GroupByKind first builds a small key per entry, from KindOfContent and Extension for files and a
 * fixed kind for directories. It then sorts the keys and moves the entries into the sorted order.
 */
#include "tools/archive_writer/kind_order.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace writer {

namespace {

// Bytes looked at to tell a file's kind.
constexpr size_t SNIFF_BYTES = 64;

// The numeric order is the archive order: GroupByKind compares these values, so moving an
// enumerator moves its group.
enum ContentKind : int { DIRECTORY_ENTRY, PROGRAM, PICTURE, PACKED, TEXT, OTHER_BINARY };

struct Signature {
    const char* bytes;
    size_t length;
    ContentKind kind;
};

constexpr Signature SIGNATURES[] = {
    {"\x7F" "ELF", 4, PROGRAM},   {"MZ", 2, PROGRAM},           {"LX", 2, PROGRAM},
    {"\x89PNG", 4, PICTURE},      {"GIF8", 4, PICTURE},         {"\xFF\xD8\xFF", 3, PICTURE},
    {"BM", 2, PICTURE},           {"\x1F\x8B", 2, PACKED},      {"PK\x03\x04", 4, PACKED},
    {"BZh", 3, PACKED},           {"\xFD" "7zXZ", 5, PACKED},   {"\x28\xB5\x2F\xFD", 4, PACKED},
};

ContentKind KindOfContent(const std::string& path)
{
    unsigned char head[SNIFF_BYTES];
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // The length test comes first because `head` is filled only up to `got`.
    for (const Signature& s : SIGNATURES)
        if (got >= s.length && std::memcmp(head, s.bytes, s.length) == 0)
            return s.kind;
    // Bytes from 0x80 up pass, so UTF-8 counts as text; an empty or unopenable file has no bytes
    // to test and ends as TEXT too.
    for (size_t i = 0; i < got; i++)
        if (head[i] < 0x20 && head[i] != '\n' && head[i] != '\r' && head[i] != '\t')
            return OTHER_BINARY;
    return TEXT;
}

// The extension of the last name component, lower-cased; empty when it has none.
std::string Extension(const std::string& relativePath)
{
    const size_t slash = relativePath.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = relativePath.rfind('.');
    // Rejects a dot in a folder name ("a.b/c": dot 1, start 4) and a leading dot (".profile": both
    // 0).
    if (dot == std::string::npos || dot <= start)
        return {};
    std::string ext = relativePath.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct Keyed {
    int kind;
    std::string extension;
    size_t walkIndex;
};

}  // namespace

void GroupByKind(std::vector<SourceEntry>& entries)
{
    std::vector<Keyed> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const SourceEntry& e = entries[i];
        if (e.directory)
            keys.push_back({DIRECTORY_ENTRY, {}, i});
        else
            keys.push_back({KindOfContent(e.hostPath), Extension(e.relativePath), i});
    }
    // Stability keeps directories, whose keys are all equal, in walk order, parents before
    // contents.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.extension < b.extension;
    });
    std::vector<SourceEntry> ordered;
    ordered.reserve(entries.size());
    // Each index occurs in one key, so no entry is moved from twice.
    for (const Keyed& k : keys)
        ordered.push_back(std::move(entries[k.walkIndex]));
    entries = std::move(ordered);
}

}  // namespace writer
