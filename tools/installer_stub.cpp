// Finding, checking and describing the installer stub (installer_stub.h). The stub is read as
// ELF from its program headers: its mark in a note segment, its run path in the dynamic segment.
#include "tools/installer_stub.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "frontend/stub_mark.h"

namespace {

// A stub is far smaller (an installer's archive must start in its first 128 KiB); anything this
// large is not one, and is not read whole to find out.
constexpr std::streamsize LARGEST_CANDIDATE = 16 << 20;
// Note names and descriptions are each padded to a multiple of this many bytes.
constexpr uint64_t NOTE_ALIGNMENT = 4;
// Seen from the private library folder, what tells a build tree from an install.
constexpr const char* BUILD_TREE_MARK = "../../CMakeCache.txt";

using Bytes = std::vector<unsigned char>;

// A record of type T at `offset`, when the file holds all of it.
template <typename T>
std::optional<T> ReadAt(const Bytes& file, uint64_t offset)
{
    // The offset is compared first so that the subtraction cannot wrap. In a file of 100 bytes, a
    // 16-byte record at offset 90 has only 10 bytes left and is refused.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return std::nullopt;
    T record;
    // Copied instead of read through a cast pointer, since an offset taken from the file need not
    // be aligned for T.
    std::memcpy(&record, file.data() + offset, sizeof(T));
    return record;
}

std::optional<std::vector<Elf64_Phdr>> ProgramHeaders(const Bytes& file, const Elf64_Ehdr& header)
{
    // The loop steps by the size of Elf64_Phdr, so a table with entries of another size would be
    // misread.
    if (header.e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    std::vector<Elf64_Phdr> headers;
    for (uint16_t i = 0; i < header.e_phnum; i++) {
        const auto entry = ReadAt<Elf64_Phdr>(file, header.e_phoff + uint64_t{i} * sizeof(Elf64_Phdr));
        if (!entry)
            return std::nullopt;
        headers.push_back(*entry);
    }
    return headers;
}

bool Within(const Bytes& file, uint64_t offset, uint64_t size)
{
    // Subtracting from the file size instead of adding offset and size keeps huge values from
    // wrapping round to a small sum. An empty range at the very end of the file passes.
    return offset <= file.size() && size <= file.size() - offset;
}

// Every segment the loader maps and the section table (which stripping leaves at the file's
// end) lie inside the file: a stub cut short is no stub.
bool HoldsAllItNames(const Bytes& file, const Elf64_Ehdr& header, const std::vector<Elf64_Phdr>& headers)
{
    // Only PT_LOAD segments are checked here. Note and dynamic segments are not, so CarriesMark
    // and RunPath bound their own reads.
    for (const Elf64_Phdr& segment : headers) {
        if (segment.p_type == PT_LOAD && !Within(file, segment.p_offset, segment.p_filesz))
            return false;
    }
    // Widened before multiplying: two 16-bit counts would be multiplied as int, and 65535 * 65535
    // does not fit in one.
    return Within(file, header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize);
}

// Rounds up to the next multiple of 4: 5 becomes 8, while 8 stays 8.
uint64_t AlignNote(uint64_t n) { return (n + NOTE_ALIGNMENT - 1) / NOTE_ALIGNMENT * NOTE_ALIGNMENT; }

// Walks the notes of each note segment until one matches in type, name and description size, then
// hands out the version stored in its description. `version` is untouched when false is returned.
bool CarriesMark(const Bytes& file, const std::vector<Elf64_Phdr>& headers, uint32_t& version)
{
    for (const Elf64_Phdr& segment : headers) {
        if (segment.p_type != PT_NOTE || !Within(file, segment.p_offset, segment.p_filesz))
            continue;
        for (uint64_t at = segment.p_offset, end = segment.p_offset + segment.p_filesz; at + sizeof(Elf64_Nhdr) <= end;) {
            // Dereferenced without a test because the segment lies within the file and the loop
            // condition leaves room for a whole note header.
            const Elf64_Nhdr note = *ReadAt<Elf64_Nhdr>(file, at);
            const uint64_t name = at + sizeof note;
            const uint64_t description = name + AlignNote(note.n_namesz);
            const uint64_t next = description + AlignNote(note.n_descsz);
            // Checked before the name and description are touched, which keeps the reads below
            // inside the segment. A 12-byte header at 0 with a 5-byte name and a 4-byte
            // description puts the description at 20 and the next note at 24. A note that overruns
            // ends this segment only; the next one is still searched.
            if (next > end || next <= at)
                break;
            if (note.n_type == STUB_MARK_TYPE && note.n_namesz == STUB_MARK_NAME_BYTES && note.n_descsz == sizeof version &&
                std::memcmp(file.data() + name, STUB_MARK_NAME, STUB_MARK_NAME_BYTES) == 0) {
                std::memcpy(&version, file.data() + description, sizeof version);
                return true;
            }
            at = next;
        }
    }
    return false;
}

// The file offset of a loaded address, through the segment that loads it.
std::optional<uint64_t> FileOffset(const std::vector<Elf64_Phdr>& headers, uint64_t address)
{
    for (const Elf64_Phdr& segment : headers) {
        // p_filesz is the limit, not the size in memory: bytes beyond it are zero-filled at load
        // and have no place in the file. With p_vaddr 0x2000 and p_offset 0x1000, address 0x2010
        // maps to 0x1010.
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz)
            return segment.p_offset + (address - segment.p_vaddr);
    }
    return std::nullopt;
}

// DT_RUNPATH, or the older DT_RPATH the loader reads when there is none; empty when neither.
std::string RunPath(const Bytes& file, const std::vector<Elf64_Phdr>& headers)
{
    // Collected first and combined after the loop, because the string table's entry may come
    // before or after the run path's.
    std::optional<uint64_t> strings, runPath, oldRunPath;
    for (const Elf64_Phdr& segment : headers) {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        const uint64_t end = segment.p_offset + segment.p_filesz;
        for (uint64_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= end; at += sizeof(Elf64_Dyn)) {
            // ReadAt bounds each entry, as this segment has not been checked against the file
            // size. DT_NULL marks the end of the table even when the segment is longer.
            const auto entry = ReadAt<Elf64_Dyn>(file, at);
            if (!entry || entry->d_tag == DT_NULL)
                break;
            // DT_STRTAB holds a load address and has to be translated to a file offset; the two
            // path entries hold offsets into that string table and are kept as they are.
            if (entry->d_tag == DT_STRTAB)
                strings = FileOffset(headers, entry->d_un.d_ptr);
            else if (entry->d_tag == DT_RUNPATH)
                runPath = entry->d_un.d_val;
            else if (entry->d_tag == DT_RPATH)
                oldRunPath = entry->d_un.d_val;
        }
    }
    const std::optional<uint64_t> chosen = runPath ? runPath : oldRunPath;
    if (!strings || !chosen || *strings + *chosen >= file.size())
        return {};
    const auto* start = reinterpret_cast<const char*>(file.data() + *strings + *chosen);
    // strnlen stops at the end of the file if the string has no terminator before it.
    return std::string(start, strnlen(start, file.size() - (*strings + *chosen)));
}

// Splits at colons and keeps empty parts: "/a::/b" gives "/a", "" and "/b". An empty text gives no
// entries at all, which DescribeWhereItRuns reports as having no run path.
std::vector<std::string> SplitRunPath(const std::string& text)
{
    std::vector<std::string> entries;
    if (text.empty())
        return entries;
    for (size_t start = 0;;) {
        const size_t colon = text.find(':', start);
        // For the last part `colon` is npos, and the length is still larger than what remains, so
        // substr takes the rest.
        entries.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            return entries;
        start = colon + 1;
    }
}

bool Exists(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

}  // namespace

std::string DefaultStubPath(std::string& error)
{
    char self[PATH_MAX];
    // readlink writes no terminator, so the path is built from the returned length below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        error = std::string("the tool cannot find its own file to find the stub beside it: ") + std::strerror(errno) +
                "; name the stub (--sfx STUB)";
        return {};
    }
    const std::filesystem::path tool(std::string(self, static_cast<size_t>(length)));
    // The ".." parts are resolved in the text alone, without touching the disk; whether a stub
    // lies there is for InspectStub to find out.
    return (tool.parent_path() / MIRA_STUB_FROM_TOOL).lexically_normal().string();
}

// The checks run from cheap to detailed, each relying on those before it, and the first failure
// sets the message. `facts` is filled only when all of them pass.
bool InspectStub(const std::string& path, StubFacts& facts, std::string& error)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(s.st_mode)) {
        error = path + ": not a file, so not the installer stub";
        return false;
    }
    const std::string notStub = path + ": not the installer stub (mira-install)";
    // Tested before the buffer is allocated, since the whole file is read into memory. Exactly 16
    // MiB is still accepted.
    if (s.st_size > LARGEST_CANDIDATE) {
        error = notStub + ": far larger than it";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    Bytes file(static_cast<size_t>(s.st_size));
    // A read that yields fewer bytes than stat reported counts as a failure, so the checks below
    // work on a complete file. An empty file gets past this and fails at the ELF header.
    if (!in.read(reinterpret_cast<char*>(file.data()), s.st_size)) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    const auto header = ReadAt<Elf64_Ehdr>(file, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) {
        error = notStub + ": not an ELF program";
        return false;
    }
    // The records are copied straight into 64-bit structures without swapping bytes, so other
    // classes and byte orders have to be turned away before any further field is used.
    if (header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
        (header->e_type != ET_DYN && header->e_type != ET_EXEC)) {
        error = notStub + ": not an executable of this machine";
        return false;
    }
    const auto headers = ProgramHeaders(file, *header);
    if (!headers || !HoldsAllItNames(file, *header, *headers)) {
        error = path + ": an ELF program cut short (a stub copied in part?)";
        return false;
    }
    uint32_t version = 0;
    if (!CarriesMark(file, *headers, version)) {
        error = notStub + ": it carries no installer stub mark";
        return false;
    }
    // Compared apart from the search for the mark, so that a stub of another release gets a
    // message with both numbers instead of being called no stub.
    if (version != STUB_MARK_VERSION) {
        error = path + ": an installer stub of another release (mark " + std::to_string(version) +
                ", this tool writes for " + std::to_string(STUB_MARK_VERSION) + ")";
        return false;
    }
    facts.runPath = SplitRunPath(RunPath(file, *headers));
    return true;
}

// Lists the folders in the order of the run path. With the library only in the second of two, the
// text reads "/a (not on this machine), else in /b (installed on this machine)".
std::string DescribeWhereItRuns(const StubFacts& facts)
{
    const std::string library = STUB_LAYER_LIBRARY;
    if (facts.runPath.empty())
        return "runs only where the system's loader finds " + library + " by itself (the stub has no run path)";
    std::string text = "runs where " + library + " is found in ";
    bool here = false;
    for (size_t i = 0; i < facts.runPath.size(); i++) {
        const std::string& entry = facts.runPath[i];
        if (i != 0)
            text += ", else in ";
        if (entry.empty() || entry[0] != '/') {
            // Our stub never has one: a folder relative to where the installer lies or starts.
            text += "\"" + entry + "\" (relative: anyone's " + library + " there is loaded)";
            continue;
        }
        // Only absolute entries are looked up, so a relative one does not count towards `here` and
        // the closing remark can still follow it.
        const bool present = Exists(entry + "/" + library);
        here = here || present;
        if (!present)
            text += entry + " (not on this machine)";
        else if (Exists(entry + "/" + BUILD_TREE_MARK))
            text += entry + " (a build tree's, on this machine)";
        else
            text += entry + " (installed on this machine)";
    }
    if (!here)
        text += "; not on this machine until " + library + " is installed in one of them";
    return text;
}
