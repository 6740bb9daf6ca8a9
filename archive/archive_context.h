// The one extraction context: everything one extraction of the appended archive uses, from the
// header records to the decoder's window state and code tables. ExtractArchive allocates it
// zero-filled and releases it before it returns; nothing in it outlives that call.
#pragma once

#include <cstdint>
#include <cstdio>

#include "unpack/packed_format.h"

// Sizes of the decoder's buffers; the format's own sizes are in unpack/packed_format.h.
constexpr uint32_t FLUSH_MARGIN = 270;              // flush when less free room than this is left
constexpr uint32_t INPUT_BUFFER_SIZE = 8192;        // packed input, refilled keeping the last 32 bytes
constexpr uint32_t INPUT_CARRY = 32;                // bytes a refill carries over
constexpr uint32_t NAME_BUFFER_SIZE = 260;          // paths and names: 259 characters and the NUL
constexpr uint32_t MAX_NAME_LENGTH = NAME_BUFFER_SIZE - 1;

// Header layouts as they are stored: all fields unsigned, little-endian in the file.
struct MainHeader {
    uint16_t headCrc;
    uint8_t headType;
    uint16_t flags;
    uint16_t headSize;
    uint16_t reserved1;
    uint32_t reserved2;
};

struct FileHeader {
    uint16_t headCrc;
    uint8_t headType;
    uint16_t flags;
    uint16_t headSize;
    uint32_t packSize;
    uint32_t unpSize;
    uint8_t hostOs;
    uint32_t dataCrc;
    uint32_t fileTime;   // DOS date in the high half, DOS time in the low half
    uint8_t unpVer;
    uint8_t method;
    uint16_t nameSize;
    uint32_t fileAttr;
};

// The common part of the block at which the last walk stopped.
struct BlockHeader {
    uint16_t headCrc;
    uint8_t headType;
    uint16_t flags;
    uint16_t headSize;
    uint32_t dataSize;
};

// A canonical Huffman decode table. Built only by BuildDecodeTable. `symbols` has room for the
// largest alphabet; only the first `symbolCount` entries belong to the table.
struct DecodeTable {
    uint32_t symbolCount;
    uint32_t limits[16];       // limits[L]: first left-aligned 16-bit value no code of length <= L begins
    uint32_t firstIndex[16];   // firstIndex[L]: index in symbols of the first symbol of length L
    uint32_t symbols[MAIN_SYMBOLS];
    // quick[next QUICK_BITS bits]: symbol << 6 | length for a code of at most QUICK_BITS bits,
    // 0 when the code is longer. Derived from the fields above; it changes no decoded symbol.
    uint16_t quick[1 << QUICK_BITS];
    // The decoding loop's step entries (unpack/step_entries.h), for the main, distance and
    // recent-length tables only, built in place of quick (left clear): quick's codes with their
    // extra bits resolved, 0 for a code longer than QUICK_BITS.
    uint32_t entries[1 << QUICK_BITS];
};

// Why the last ReadNextHeader returned what it did. ReadNextHeader answers 0 both at the end of
// the file and on damage; this tells the two apart so a damaged archive never passes for a whole one.
enum WalkStop : int32_t {
    WALK_RUNNING = 0,        // the last call returned a header
    WALK_END_OF_FILE = 1,    // no byte of a further header: the clean end
    WALK_SHORT_HEADER = 2,   // a header cut short by the end of the file
    WALK_BAD_HEAD_SIZE = 3,  // a header size below 7
    WALK_NO_PROGRESS = 4,    // a block that does not end beyond its start (or beyond the file's range)
    WALK_TRUNCATED = 5,      // the last block's data runs past the end of the file
};

struct ArchiveContext {
    // Archive location and headers.
    uint8_t marker[7];             // the marker block as read
    MainHeader mainHeader;         // the archive's main header
    FileHeader fileHeader;         // the current entry's header
    BlockHeader lastBlock;         // the block at which the last walk stopped

    // The extraction driver's inputs.
    char* targetDir;               // target directory, ending in a backslash
    char* archivePath;             // path of the installer file
    uint8_t* windowMemory;         // the 1 MB window, allocated once per extraction
    // Set only by a tool that extracts a selection: false for an entry that is decoded for the
    // solid stream but not written. The installer leaves it null and writes every entry.
    bool (*entrySelected)(const ArchiveContext* context);

    char fileName[NAME_BUFFER_SIZE];  // current entry's name, NUL-terminated, backslashes
    FILE* archiveStream;           // the installer file, opened "rb"
    int32_t archiveKind;           // result of OpenArchive: 0 none, 1 at start, 2 volume, 3 behind an image
    int32_t archiveOffset;         // file offset of the archive when the scan found it, else 0

    int32_t testOnly;              // current entry decoded without writing; set exactly when no output is open

    // Header state.
    int32_t mainHeaderBroken;      // main header checksum mismatch
    int32_t fileHeaderBroken;      // file header checksum mismatch
    int32_t mainHeaderRead;        // bytes of the main header consumed by OpenArchive: 13
    int32_t blockPos;              // stream position of the block being read
    int32_t nextBlockPos;          // stream position of the block after it
    int32_t walkStop;              // a WalkStop: why the last ReadNextHeader returned

    FILE* packedStream;            // where packed bytes are read from (the archive stream)

    // The current entry, set by the driver before each UnpackFile.
    FILE* outputStream;            // the entry's output file; none in test mode
    int64_t packedLeft;            // packed bytes not yet read
    int64_t unpackedLeft;          // bytes still to produce; 64 bits so that no unsigned 32-bit
                                   // size from a header can wrap or overflow it
    uint32_t fileCrc;              // running checksum of the bytes written
    int32_t dateStepCode;          // the last date step's result: 0, or the OS/2 error that ended
                                   // the walk (which may equal one of the driver's own codes)
    int32_t createError;           // the last entry's file could not be created: the C runtime's
                                   // errno (its date step then finds no file), else 0

    uint32_t headerCrc;            // running CRC-32 of the header just read, not complemented
    int32_t archiveFormat;         // 1: found by the old-format signature; 2: RAR 2.0

    uint32_t crcTable[256];        // CRC-32 table, built once per extraction

    // Packed input and bit reader. The next unread bit is bit (7 - bitPos) of
    // inputBuffer[inputPos]. Callers refill before inputPos passes their threshold, so a
    // peek's three bytes always lie inside the buffer.
    uint32_t peekedBits;           // the last 16-bit peek
    uint8_t inputBuffer[INPUT_BUFFER_SIZE];
    uint32_t inputPos;             // byte holding the next unread bit
    uint32_t bitPos;               // bits of that byte already consumed, 0..7
    uint32_t inputEnd;             // valid bytes after the last fill, as the fill rules set it
    uint32_t validEnd;             // true end of the valid bytes: a refill that reads nothing keeps
                                   // the carried-over bytes valid, which inputEnd does not say
    uint32_t inputExhausted;       // nonzero once no packed byte of the entry is left to read

    // LZ decoder.
    uint8_t* window;               // WINDOW_SIZE bytes
    uint32_t writePos;             // where the next decoded byte goes
    uint32_t flushedPos;           // first decoded byte not yet written out
    uint32_t recentDistances[4];   // ring of the four most recent match distances
    uint32_t recentIndex;          // distances entered so far; next goes to recentIndex & 3
    uint32_t lastMatchLength;
    uint32_t lastMatchDistance;
    uint32_t matchLength;          // the match being decoded
    uint32_t matchDistance;
    // The window's bytes from windowDirtyEnd on are known zero, when windowZeroed is that very
    // window: a new stream then clears only what the entries since the last clear can have written.
    const uint8_t* windowZeroed;
    uint32_t windowDirtyEnd;

    // Code tables.
    uint32_t decodedSymbol;                       // symbol of the last DecodeSymbol
    uint8_t previousLengths[LENGTH_TABLE_SIZE];   // lengths of the last table read
    uint32_t audioMode;                           // last table read announced multimedia tables
    int32_t channelCount;                         // 1..4 channels of the last multimedia read
    int32_t currentChannel;                       // always 0
    uint32_t audioTablesRead;                     // entry read multimedia tables (for reporting)
    DecodeTable bitLengthTable;
    DecodeTable mainTable;
    DecodeTable distanceTable;
    DecodeTable repeatLengthTable;
    DecodeTable audioTables[AUDIO_CHANNELS];
};
