// Arbitrary files through the archive writer and back through the installer's reader and
// decoder: every file must come back byte for byte with its checksum, at every level, solid or
// not. The input chooses the level, the files and how each is made: bytes of its own, a short
// pattern repeated with changes, an earlier file with changes (matches across entries), or
// generated text.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_headers.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/decode_entries.h"
#include "tools/archive_writer/archive_create.h"

namespace {

constexpr uint32_t MAX_FILES = 12;
constexpr uint32_t MAX_OWN_BYTES = 4096;
constexpr uint32_t MAX_PATTERN = 16;
constexpr uint32_t MAX_EDITS = 8;
constexpr uint32_t WORD_COUNT = 64;
constexpr uint32_t FOLDERS = 3;
// Bytes of all files together, so that one run stays short under the sanitizers: the deep levels
// search and parse far more per byte, so they get less. Once it is spent, files are small.
constexpr uint32_t FAST_LEVELS_BUDGET = 1 << 13;
constexpr uint32_t DEEP_LEVELS_BUDGET = 1 << 11;
constexpr int FIRST_DEEP_LEVEL = 4;
constexpr uint32_t SMALL_FILE = 64;
constexpr int MMAP_FROM = 1 << 17;

enum Kind : uint32_t { OWN_BYTES, PATTERN, EDITED_COPY, TEXT, KIND_COUNT };

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "round trip broken: %s\n", what.c_str());
    std::abort();
}

// Sizes spread evenly over their powers of two, so that most files are small and a few fill blocks.
uint32_t Size(FuzzInput& in, uint32_t most)
{
    const uint32_t bits = in.Range(0, 31 - static_cast<uint32_t>(__builtin_clz(most)));
    return in.Range(0, std::min(most, (2u << bits) - 1));
}

void Edit(FuzzInput& in, std::vector<uint8_t>& bytes)
{
    const uint32_t edits = in.Range(0, MAX_EDITS);
    for (uint32_t i = 0; i < edits && !bytes.empty(); i++)
        bytes[in.Range(0, static_cast<uint32_t>(bytes.size() - 1))] = in.Byte();
}

// Words of a small vocabulary in an order the input seeds: text that packs well and long enough
// to fill several blocks.
std::vector<uint8_t> Text(FuzzInput& in, uint32_t size)
{
    static const char* const WORDS[WORD_COUNT] = {
        "the", "of", "and", "install", "file", "window", "archive", "to", "a", "in", "is", "it", "that",
        "for", "on", "with", "as", "by", "at", "from", "desktop", "profile", "folder", "error", "copy",
        "\n", "\n\n", "    ", "{", "}", "(", ")", ";", "=", "0x7FFF", "return", "if", "else", "while",
        "uint32_t", "Mirrandel", "OS/2", "PM", "message", "frame", "client", "size", "data", "block",
        "header", "entry", "solid", "table", "code", "length", "distance", "match", "literal", "byte",
        "bit", "stream", "read", "write", "check"};
    uint32_t state = in.Range(0, 0xFFFFFF) | 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = WORDS[(state >> 16) % WORD_COUNT];
        for (const char* c = word; *c != '\0' && bytes.size() < size; c++)
            bytes.push_back(static_cast<uint8_t>(*c));
        if (bytes.size() < size)
            bytes.push_back(' ');
    }
    return bytes;
}

// A file of at most `most` bytes (at least 1).
std::vector<uint8_t> MakeFile(FuzzInput& in, const std::vector<std::vector<uint8_t>>& earlier, uint32_t most)
{
    switch (in.Range(0, KIND_COUNT - 1)) {
    case OWN_BYTES:
        return in.Bytes(Size(in, std::min(most, MAX_OWN_BYTES)));
    case PATTERN: {
        const std::vector<uint8_t> pattern = in.Bytes(in.Range(1, MAX_PATTERN));
        const uint32_t size = Size(in, most);
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; i++)
            bytes[i] = pattern.empty() ? 0 : pattern[i % pattern.size()];
        Edit(in, bytes);
        return bytes;
    }
    case EDITED_COPY: {
        if (earlier.empty())
            return {};
        std::vector<uint8_t> bytes = earlier[in.Range(0, static_cast<uint32_t>(earlier.size() - 1))];
        if (bytes.size() > most)
            bytes.resize(most);
        Edit(in, bytes);
        return bytes;
    }
    default: {
        std::vector<uint8_t> bytes = Text(in, Size(in, most));
        Edit(in, bytes);
        return bytes;
    }
    }
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
        std::fclose(f) != 0)
        Fail("cannot write " + path);
}

// A folder of this process's own, in memory where the machine has one.
std::string ScratchRoot()
{
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    return base + "/mira-round-trip-" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large blocks straight from the system each run: they come zeroed, where a block the heap
    // kept from the run before would be zeroed by hand.
    static const int fixedThreshold = mallopt(M_MMAP_THRESHOLD, MMAP_FROM);
    (void)fixedThreshold;
    FuzzInput in(data, size);
    writer::CreateOptions options;
    options.level = static_cast<int>(in.Range(writer::MIN_LEVEL, writer::MAX_LEVEL));
    options.solid = !in.Flag();
    const uint32_t fileCount = in.Range(1, MAX_FILES);

    static const std::string root = ScratchRoot();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/in");
    for (uint32_t f = 0; f < FOLDERS; f++)
        std::filesystem::create_directories(root + "/in/d" + std::to_string(f));
    std::vector<std::vector<uint8_t>> files;
    std::map<std::string, const std::vector<uint8_t>*> expected;   // archive name -> bytes
    std::vector<std::string> names;
    uint32_t budget = options.level >= FIRST_DEEP_LEVEL ? DEEP_LEVELS_BUDGET : FAST_LEVELS_BUDGET;
    for (uint32_t i = 0; i < fileCount; i++) {
        files.push_back(MakeFile(in, files, std::max(budget, SMALL_FILE)));
        budget -= std::min(budget, static_cast<uint32_t>(files.back().size()));
        const std::string folder = std::string("d").append(std::to_string(in.Range(0, FOLDERS - 1)));
        const std::string name = std::string("f").append(std::to_string(i));
        WriteFile(root + "/in/" + folder + "/" + name, files.back());
        names.push_back(folder + "\\" + name);
    }
    for (uint32_t i = 0; i < fileCount; i++)
        expected[names[i]] = &files[i];

    options.output = root + "/out.rar";
    options.root = root + "/in";
    options.paths = {"."};
    writer::CreateReport report;
    std::vector<std::string> errors;
    if (writer::CreateArchive(options, report, errors) != writer::CREATE_OK)
        Fail("the writer refused: " + (errors.empty() ? std::string() : errors[0]));

    const DecodedArchive archive = DecodeArchive(options.output);
    if (archive.archiveKind == 0 || archive.mainHeaderBroken || archive.walkStop != WALK_END_OF_FILE)
        Fail("the reader does not walk the archive to its end");
    size_t decodedFiles = 0;
    for (const DecodedEntry& e : archive.entries) {
        if (e.headerBroken)
            Fail(e.name + ": header fails its checksum");
        if ((e.header.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY)
            continue;
        const auto it = expected.find(e.name);
        if (it == expected.end())
            Fail("unexpected entry " + e.name);
        if (!e.crcHolds || e.bytes != *it->second)
            Fail(e.name + " comes back different (level " + std::to_string(options.level) + ")");
        if (e.unreadBits >= 8)
            Fail(e.name + ": packed bits left behind its last symbol");
        decodedFiles++;
    }
    if (decodedFiles != expected.size())
        Fail("files missing from the archive");
    std::filesystem::remove_all(root);
    return 0;
}

// The replay's plain runs: a round-trip input draws everything from its own bytes, so it takes
// nothing more.
void AppendPlainParameters(std::vector<uint8_t>&) {}
