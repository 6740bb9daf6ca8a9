/*
 * Lays out archives for tests byte by byte, with multi-byte numbers stored low byte first. The
 * header builders size a zeroed buffer, fill fixed offsets and compute the checksum last, because
 * it covers the fields after its own two bytes. The archive builders then join marker, headers and
 * packed data through Append, and flawed archives take the same path with one value changed.
 * WriteTempFile puts the bytes on disk for code that needs a path.
 */
#include "tests/support/archive_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Writes in place, so `b` must already reach past `at + 1`. 0x1234 is stored as 34 12.
void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Call it once all other fields are set; a later change to the header would make the checksum
// fail. Only the low 16 bits of the CRC are kept.
void SealHeader(Bytes& header, bool breakCrc)
{
    uint16_t crc = static_cast<uint16_t>(StandardCrc32(header.data() + 2, header.size() - 2));
    if (breakCrc)
        crc ^= 0x5A5A;
    Put16(header, 0, crc);
}

// Its one instance is static in WriteTempFile, so the destructor runs at process exit.
struct TempFiles {
    std::vector<std::string> paths;
    ~TempFiles()
    {
        for (const std::string& p : paths)
            std::remove(p.c_str());
    }
};

}  // namespace

uint32_t StandardCrc32(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The reflected CRC-32, low bit first, started with all ones and inverted at the end. The text
    // "123456789" gives 0xCBF43926.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

uint16_t OldFormatSum16(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint16_t sum = 0;
    for (size_t i = 0; i < size; i++) {
        sum = static_cast<uint16_t>(sum + p[i]);
        // The top bit comes back in at the bottom, so the order of bytes counts. For "AB": 0x41
        // becomes 0x82, then 0x82 + 0x42 = 0xC4 becomes 0x188.
        sum = static_cast<uint16_t>((sum << 1) | (sum >> 15));
    }
    return sum;
}

Bytes MarkerBytes() { return {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}; }

Bytes MainHeaderBytes(uint16_t flags, bool breakCrc, uint16_t headSize)
{
    // The buffer holds at least 13 bytes while the size field takes `headSize` as given: 9 makes a
    // 13-byte header that claims 9.
    Bytes h(headSize < 13 ? 13 : headSize, 0);
    h[2] = 0x73;
    Put16(h, 3, flags);
    Put16(h, 5, headSize);
    // The checksum covers the 13 bytes the reader reads.
    uint16_t crc = static_cast<uint16_t>(StandardCrc32(h.data() + 2, 11));
    if (breakCrc)
        crc ^= 0x5A5A;
    Put16(h, 0, crc);
    return h;
}

Bytes FileHeaderBytes(const TestEntry& e)
{
    // 32 fixed bytes and the name without a closing zero; "FILE.TXT" makes a header of 40.
    Bytes h(32 + e.name.size(), 0);
    h[2] = 0x74;
    Put16(h, 3, e.flags);
    Put16(h, 5, static_cast<uint16_t>(h.size()));
    // An override lets the header claim a size that differs from the data EntryBytes appends.
    Put32(h, 7, e.packSizeOverride >= 0 ? static_cast<uint32_t>(e.packSizeOverride) : static_cast<uint32_t>(e.packed.size()));
    Put32(h, 11, e.unpSize);
    h[15] = e.hostOs;
    Put32(h, 16, e.dataCrc);
    Put32(h, 20, e.fileTime);
    h[24] = e.unpVer;
    h[25] = e.method;
    Put16(h, 26, static_cast<uint16_t>(e.name.size()));
    Put32(h, 28, e.fileAttr);
    std::memcpy(h.data() + 32, e.name.data(), e.name.size());
    SealHeader(h, e.breakCrc);
    return h;
}

Bytes EntryBytes(const TestEntry& e)
{
    Bytes b = FileHeaderBytes(e);
    Append(b, e.packed);
    return b;
}

Bytes BlockBytes(uint8_t type, uint16_t flags, uint16_t headSize, uint32_t dataSize)
{
    Bytes h(headSize < 7 ? 7 : headSize, 0);
    h[2] = type;
    Put16(h, 3, flags);
    Put16(h, 5, headSize);
    // Bytes 7 to 10 are written only when the header has room for them; a shorter one keeps its
    // flag but has no size field.
    if ((flags & 0x8000) && h.size() >= 11)
        Put32(h, 7, dataSize);
    for (size_t i = 11; i < h.size(); i++)
        h[i] = static_cast<uint8_t>(i);
    SealHeader(h, false);
    // Added after sealing, so neither the checksum nor the head size covers the data. Without the
    // flag `dataSize` has no effect.
    if (flags & 0x8000)
        h.resize(h.size() + dataSize, 0xCC);
    return h;
}

TestEntry StoredEntry(const std::string& name, const std::string& content)
{
    TestEntry e;
    e.name = name;
    e.packed.assign(content.begin(), content.end());
    e.unpSize = static_cast<uint32_t>(content.size());
    e.dataCrc = StandardCrc32(content.data(), content.size());
    return e;
}

Bytes BuildArchive(const std::vector<TestEntry>& entries, uint16_t mainFlags)
{
    Bytes b = MarkerBytes();
    Append(b, MainHeaderBytes(mainFlags));
    for (const TestEntry& e : entries)
        Append(b, EntryBytes(e));
    return b;
}

Bytes ArchiveWithBrokenMainHeader(const TestEntry& entry)
{
    constexpr uint16_t SOLID_FLAG = 0x0008;
    Bytes b = MarkerBytes();
    Append(b, MainHeaderBytes(SOLID_FLAG, true));
    Append(b, EntryBytes(entry));
    return b;
}

Bytes ArchiveWithShortMainHeader(const TestEntry& entry)
{
    constexpr uint16_t SHORT_HEAD_SIZE = 9;
    Bytes b = MarkerBytes();
    // The checksum is left correct, which makes the size the only thing wrong with this header.
    Append(b, MainHeaderBytes(0, false, SHORT_HEAD_SIZE));
    Append(b, EntryBytes(entry));
    return b;
}

TestEntry BrokenDirectoryEntry(const std::string& name)
{
    constexpr uint16_t DIRECTORY_FLAGS = 0x00E0;
    constexpr uint32_t DIRECTORY_ATTRIBUTE = 0x10;
    TestEntry directory = StoredEntry(name, "");
    // Added to the default 0x8000, giving 0x80E0, so the size field stays in use.
    directory.flags |= DIRECTORY_FLAGS;
    directory.fileAttr = DIRECTORY_ATTRIBUTE;
    directory.breakCrc = true;
    return directory;
}

Bytes BuildOldFormatInstaller(const std::vector<TestEntry>& entries, size_t imageSize)
{
    constexpr size_t TAG_OFFSET = 28;
    constexpr uint16_t MAIN_HEADER_SIZE = 13;
    Bytes b = FakeImage(imageSize < TAG_OFFSET + 4 ? TAG_OFFSET + 4 : imageSize);
    // Written after FakeImage, which would have turned the tag's R into a small r.
    std::memcpy(b.data() + TAG_OFFSET, "RSFX", 4);
    // "RE~^" takes the place of the checksum, the type and the low byte of the flags.
    Bytes main = {0x52, 0x45, 0x7E, 0x5E, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(main, 5, MAIN_HEADER_SIZE);
    Append(b, main);
    for (const TestEntry& e : entries)
        Append(b, EntryBytes(e));
    return b;
}

TestEntry OldFormatStoredEntry(const std::string& name, const std::string& content)
{
    TestEntry e = StoredEntry(name, content);
    // Replaces the CRC that StoredEntry computed; the sum fills the low half of the 32-bit field.
    e.dataCrc = OldFormatSum16(content.data(), content.size());
    return e;
}

Bytes FakeImage(size_t imageSize)
{
    Bytes b(imageSize);
    // The product alone repeats every 256 bytes; mixing in `i >> 8` makes those stretches differ.
    for (size_t i = 0; i < imageSize; i++)
        b[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 8));
    // No 'R' anywhere in the image, so only the appended archive can be a candidate.
    for (uint8_t& c : b)
        if (c == 'R')
            c = 'r';
    if (imageSize >= 2) {
        b[0] = 'M';
        b[1] = 'Z';
    }
    return b;
}

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

std::string WriteTempFile(const Bytes& bytes, const std::string& suffix)
{
    // Both live as long as the process. The counter keeps names apart within one process, and the
    // pid between processes running at once.
    static TempFiles files;
    static int counter = 0;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mira-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + suffix))
                                 .string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    files.paths.push_back(path);
    return path;
}
