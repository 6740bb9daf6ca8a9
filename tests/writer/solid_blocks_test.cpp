// Blocks of a solid stream that run on across entry ends: the entries of one block decode with
// the code in force when they start, a code change may fall anywhere inside an entry or right at
// its start, and each entry's packed data still ends on its own last symbol. The compressor's
// block size is turned down so that block ends fall at every kind of place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tests/support/archive_builder.h"
#include "tests/support/host_files.h"
#include "tests/support/decode_entries.h"
#include "tests/writer/test_data.h"
#include "tools/archive_writer/archive_layout.h"
#include "tools/archive_writer/stream_compressor.h"

using namespace writer;

namespace {

struct Packed {
    std::vector<Bytes> entries;    // packed data of each ended entry
    std::vector<uint32_t> crcs;
    Bytes open;                    // bytes of the entry not yet ended
};

// The corpus: empty and one-byte files between text, a text long enough for several blocks,
// random bytes whose literals the text's code lacks, and text again.
std::vector<Bytes> Files()
{
    std::vector<Bytes> files;
    for (const size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{0}, size_t{17}, size_t{250}, size_t{4000}})
        files.push_back(TextData(size, static_cast<uint32_t>(size)));
    files.push_back(TextData(20000, 20));
    files.push_back({});
    files.push_back(RandomData(3000, 21));
    files.push_back(RunData(5000, 22));
    for (uint32_t i = 0; i < 40; i++)
        files.push_back(TextData(20 + i * 13, 30 + i % 3));
    files.push_back(BinaryData(30000, 23));
    return files;
}

// Compresses the files into one solid stream, then decodes an archive of them with the reader.
// Returns the packed size of all entries.
uint64_t ExpectSolidRoundTrip(int level, const CompressionSettings& settings, const std::vector<Bytes>& files,
                              SymbolCounts& counts)
{
    ScratchFolder tree;
    std::unique_ptr<ArchiveContext, decltype(&std::free)> crc(
        static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext))), &std::free);
    InitCrcTable(crc.get());

    Packed packed;
    PackedSink sink;
    sink.bytes = [&](const uint8_t* bytes, size_t count) {
        packed.open.insert(packed.open.end(), bytes, bytes + count);
        return true;
    };
    sink.entryEnd = [&](const EntryResult& result) {
        EXPECT_EQ(result.packedSize, packed.open.size());
        packed.entries.push_back(std::move(packed.open));
        packed.crcs.push_back(result.dataCrc);
        packed.open.clear();
        return true;
    };
    StreamCompressor compressor(settings, crc.get(), sink);
    std::string error;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string path = (tree / std::string("f").append(std::to_string(i)));
        WriteFileBytes(tree / std::string("f").append(std::to_string(i)), files[i]);
        FILE* in = std::fopen(path.c_str(), "rb");
        EXPECT_NE(in, nullptr);
        if (in == nullptr)
            return 0;
        const bool compressed = compressor.CompressEntry(in, files[i].size(), i > 0, error);
        std::fclose(in);
        EXPECT_TRUE(compressed) << error;
        if (!compressed)
            return 0;
        // Entries end only when the block holding their end is coded.
        EXPECT_LE(packed.entries.size(), i);
    }
    EXPECT_TRUE(compressor.Finish(error)) << error;
    EXPECT_EQ(compressor.UnrecordedBlocks(), 0u);
    EXPECT_EQ(packed.entries.size(), files.size());
    if (packed.entries.size() != files.size())
        return 0;
    EXPECT_TRUE(packed.open.empty());
    counts = compressor.Counts();

    std::vector<TestEntry> entries;
    uint64_t packedSize = 0;
    for (size_t i = 0; i < files.size(); i++) {
        packedSize += packed.entries[i].size();
        TestEntry e;
        e.name = std::string("F").append(std::to_string(i));
        e.packed = packed.entries[i];
        e.unpSize = static_cast<uint32_t>(files[i].size());
        e.dataCrc = packed.crcs[i];
        EXPECT_EQ(e.dataCrc, StandardCrc32(files[i].data(), files[i].size())) << e.name;
        e.flags = static_cast<uint16_t>(LONG_BLOCK | DICTIONARY_1MB | (i > 0 ? LHD_SOLID : 0));
        e.method = static_cast<uint8_t>(METHOD_FASTEST + level - 1);
        entries.push_back(e);
    }
    const DecodedArchive archive = DecodeArchive(WriteTempFile(BuildArchive(entries, MHD_SOLID)));
    EXPECT_EQ(archive.entries.size(), files.size());
    if (archive.entries.size() != files.size())
        return 0;
    for (size_t i = 0; i < files.size(); i++) {
        const DecodedEntry& e = archive.entries[i];
        EXPECT_TRUE(e.crcHolds) << e.name;
        EXPECT_TRUE(e.bytes == files[i]) << e.name << " differs";
        EXPECT_LT(e.unreadBits, 8u) << e.name << ": bits behind the last symbol";
    }
    return packedSize;
}

CompressionSettings WithBlocks(int level, uint32_t blockTokens)
{
    CompressionSettings settings = SettingsForLevel(level);
    settings.blockTokens = blockTokens;
    return settings;
}

}  // namespace

TEST(SolidBlocks, EntriesDecodeWithTheCodeCarriedAcrossTheirEnds)
{
    const size_t fileCount = Files().size();
    // Blocks of a few tokens (a change mostly where the code in force lacks a symbol, so at entry
    // starts and inside entries alike), a few entries per block, and blocks longer than most files.
    for (const uint32_t blockTokens : {3u, 40u, 16384u}) {
        for (const int level : {MIN_LEVEL, DEFAULT_LEVEL, MAX_LEVEL}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", blocks of " + std::to_string(blockTokens) + " tokens");
            SymbolCounts counts;
            ExpectSolidRoundTrip(level, WithBlocks(level, blockTokens), Files(), counts);
            if (blockTokens == 16384) {
                EXPECT_LT(counts.tableHeaders, fileCount / 4) << "entries do not share their block's code";
            } else {
                EXPECT_GT(counts.newTables, 0u) << "no code change inside the stream";
            }
        }
    }
}

TEST(SolidBlocks, ParsingABlockAgainUnderItsOwnCodeMakesItSmaller)
{
    // Blocks of a few entries and blocks longer than most files, each parsed once and again.
    for (const uint32_t blockTokens : {40u, 16384u}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockTokens) + " tokens");
        CompressionSettings once = WithBlocks(MAX_LEVEL, blockTokens);
        once.reparses = 0;
        CompressionSettings again = once;
        again.reparses = 2;
        SymbolCounts counts;
        const uint64_t onceSize = ExpectSolidRoundTrip(MAX_LEVEL, once, Files(), counts);
        const uint64_t againSize = ExpectSolidRoundTrip(MAX_LEVEL, again, Files(), counts);
        EXPECT_LT(againSize, onceSize);
    }
}

TEST(SolidBlocks, BlocksParsedAgainKeepTheirBytesThroughTheHistorySlide)
{
    // Runs make blocks that span far more bytes than tokens; over 4 MB of them slides the
    // history while such blocks wait to be parsed again. The text comes back behind a slide.
    std::vector<Bytes> files;
    files.push_back(TextData(60000, 60));
    files.push_back(RunData(2700000, 61));
    files.push_back(TextData(60000, 62));
    files.push_back(RunData(2700000, 63));
    files.push_back(TextData(60000, 60));
    // A shallow search keeps the test quick; parsing again and the slide are what it is about.
    CompressionSettings settings = SettingsForLevel(MAX_LEVEL);
    settings.finder.chainDepth = 8;
    settings.parser.optimalWhole = 32;
    SymbolCounts counts;
    ExpectSolidRoundTrip(MAX_LEVEL, settings, files, counts);
}

TEST(SolidBlocks, BlocksSplitWhereTheDataChangesAreSmaller)
{
    // Parts of a few tokens, split at entry ends and halfway in blocks of a few entries, and
    // parts of hundreds in blocks longer than most files; text and random bytes change places.
    const struct {
        uint32_t blockTokens, splitTokens;
    } cases[] = {{40, 4}, {16384, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE("blocks of " + std::to_string(c.blockTokens) + " tokens, parts of " +
                     std::to_string(c.splitTokens));
        CompressionSettings whole = WithBlocks(MAX_LEVEL, c.blockTokens);
        whole.splitTokens = 0;
        CompressionSettings split = whole;
        split.splitTokens = c.splitTokens;
        SymbolCounts counts;
        const uint64_t wholeSize = ExpectSolidRoundTrip(MAX_LEVEL, whole, Files(), counts);
        const uint64_t splitSize = ExpectSolidRoundTrip(MAX_LEVEL, split, Files(), counts);
        EXPECT_LT(splitSize, wholeSize);
    }
}
