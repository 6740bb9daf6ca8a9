// Builds small archives byte by byte for tests: headers with correct checksums (or deliberately
// broken ones), any block type, an executable image in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

uint32_t StandardCrc32(const void* data, size_t size);
// The old format's data checksum: add each byte, then rotate the 16 bits left by one.
uint16_t OldFormatSum16(const void* data, size_t size);

struct TestEntry {
    std::string name = "FILE.TXT";
    Bytes packed;                 // the packed data that follows the header
    uint32_t unpSize = 0;
    uint32_t dataCrc = 0;
    uint16_t flags = 0x8000;      // long block
    uint8_t hostOs = 0;
    uint32_t fileTime = 0x2A8E5C21;
    uint8_t unpVer = 20;
    uint8_t method = 0x30;
    uint32_t fileAttr = 0x20;
    bool breakCrc = false;        // store a header checksum that fails
    int32_t packSizeOverride = -1;  // store this packSize instead of packed.size() (when >= 0)
};

Bytes MarkerBytes();
Bytes MainHeaderBytes(uint16_t flags, bool breakCrc = false, uint16_t headSize = 13);
Bytes FileHeaderBytes(const TestEntry& entry);        // header and name, without the packed data
Bytes EntryBytes(const TestEntry& entry);             // header, name and packed data
// Any block: the common 7 bytes, the 4-byte data size when `flags` has 0x8000, filler up to
// headSize, then dataSize bytes of data.
Bytes BlockBytes(uint8_t type, uint16_t flags, uint16_t headSize, uint32_t dataSize = 0);

// A stored entry holding `content` (method 0x30, packed bytes = content).
TestEntry StoredEntry(const std::string& name, const std::string& content);

// Marker, main header and the entries, in this order.
Bytes BuildArchive(const std::vector<TestEntry>& entries, uint16_t mainFlags = 0);
// The headers the installer refuses though their blocks are whole: a main header whose checksum
// fails, one whose size is below the 13 bytes read (both followed by the entry), and a folder
// entry whose header checksum fails.
Bytes ArchiveWithBrokenMainHeader(const TestEntry& entry);
Bytes ArchiveWithShortMainHeader(const TestEntry& entry);
TestEntry BrokenDirectoryEntry(const std::string& name);
// An installer of the old format: a fake image tagged "RSFX" at offsets 28..31, the old signature
// as the start of a 13-byte main header (which therefore carries no checksum), then the entries.
Bytes BuildOldFormatInstaller(const std::vector<TestEntry>& entries, size_t imageSize = 64);
// A stored entry of the old format: its data checksum is the 16-bit sum.
TestEntry OldFormatStoredEntry(const std::string& name, const std::string& content);
// `imageSize` bytes of a fake executable image (an "MZ" start, then a fixed pattern).
Bytes FakeImage(size_t imageSize);

void Append(Bytes& to, const Bytes& from);
// Writes the bytes to a new temporary file and returns its path (removed at process exit).
std::string WriteTempFile(const Bytes& bytes, const std::string& suffix = ".rar");
