// os2_fopen: the runtime's buffered streams by OS/2 path, and what a short write does to them.
#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/temp_prefix.h"

namespace {

using RuntimeStreams = TempPrefix;

TEST_F(RuntimeStreams, WritesReadsAndSeeksByOs2PathInAnyCase)
{
    std::filesystem::create_directories(Host("Out"));
    FILE* out = os2_fopen("C:\\OUT\\Data.Bin", "w+b");
    ASSERT_NE(out, nullptr);
    std::vector<unsigned char> bytes(300000);
    // i * 7 alone repeats every 256 bytes. Adding i >> 9 raises the pattern by one every 512
    // bytes, so data taken from an offset wrong by 512 does not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fseek(out, 100000, SEEK_SET), 0);
    unsigned char back[16];
    ASSERT_EQ(std::fread(back, 1, sizeof back, out), sizeof back);
    EXPECT_EQ(std::memcmp(back, bytes.data() + 100000, sizeof back), 0);
    EXPECT_EQ(std::ftell(out), 100016);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(ReadHost("Out/Data.Bin"), std::string(bytes.begin(), bytes.end())) << "created in the case given";

    FILE* in = os2_fopen("c:/out/DATA.BIN", "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fseek(in, -4, SEEK_END), 0);
    EXPECT_EQ(std::ftell(in), 299996);
    // The stream stands at 300000 - 4 = 299996, and two back is 299994. Reading 2 bytes from there
    // leaves 4 before the end.
    ASSERT_EQ(std::fseek(in, -2, SEEK_CUR), 0);
    ASSERT_EQ(std::fread(back, 1, 2, in), 2u);
    EXPECT_EQ(back[0], bytes[299994]);
    // Asking for 16 bytes with 4 left must return those 4 and set the end-of-file mark, not fail
    // outright.
    EXPECT_EQ(std::fread(back, 1, sizeof back, in), 4u);
    EXPECT_NE(std::feof(in), 0);
    EXPECT_EQ(std::fwrite("x", 1, 1, in), 0u) << "read-only stream";
    std::fclose(in);

    // Append mode must keep the existing 300000 bytes, so "tail" is expected to start at offset
    // 300000.
    FILE* append = os2_fopen("C:\\OUT\\DATA.BIN", "ab");
    ASSERT_NE(append, nullptr);
    ASSERT_EQ(std::fwrite("tail", 1, 4, append), 4u);
    ASSERT_EQ(std::fclose(append), 0);
    const std::string all = ReadHost("Out/Data.Bin");
    EXPECT_EQ(all.size(), bytes.size() + 4);
    EXPECT_EQ(all.substr(bytes.size()), "tail");
}

struct ReadsAndSeeks {
    int reads = 0;
    int seeks = 0;
};

// Counts by adding the comparison's result, 0 or 1, to each counter. The returned error 0 and
// limit -1 let each call go ahead unchanged.
Os2HostOutcome CountReadsAndSeeks(const char* callName, void* context)
{
    ReadsAndSeeks* count = static_cast<ReadsAndSeeks*>(context);
    count->reads += std::string(callName) == "host.read";
    count->seeks += std::string(callName) == "host.lseek";
    return {0, -1};
}

// As the extraction reads an archive: a header, back to its data, on to the next block. Only
// bytes not read before cost a host read, and a seek alone costs nothing.
TEST_F(RuntimeStreams, SeeksInsideWhatWasReadCostNoHostCall)
{
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + (i >> 8));
    WriteHost("Archive.Bin", bytes);
    FILE* in = os2_fopen("C:\\ARCHIVE.BIN", "rb");
    ASSERT_NE(in, nullptr);
    ReadsAndSeeks count;
    // The hook goes in after the open, so host calls made by opening the file stay out of the
    // counts.
    Os2SetHostHook(CountReadsAndSeeks, &count);
    char part[64];
    // The positions jump forwards and backwards, but the farthest read ends at 60000 + 64 = 60064.
    // Together with the later seek, the expected counts hold only while one block read covers that
    // much and ends before 150000; a different block size means choosing new positions.
    const long positions[] = {0, 7, 3, 20000, 9000, 60000, 40};
    for (long position : positions) {
        ASSERT_EQ(std::fseek(in, position, SEEK_SET), 0);
        ASSERT_EQ(std::fread(part, 1, sizeof part, in), sizeof part);
        EXPECT_EQ(std::string(part, sizeof part), bytes.substr(static_cast<size_t>(position), sizeof part)) << position;
        EXPECT_EQ(std::ftell(in), position + static_cast<long>(sizeof part));
    }
    // The last loop pass read 64 bytes at 40, so the stream stands at 104, and a relative seek of
    // 100 must reach 204. The seek has to count from the stream's own position, not from where the
    // descriptor stands after the block read.
    ASSERT_EQ(std::fseek(in, 100, SEEK_CUR), 0);
    ASSERT_EQ(std::fread(part, 1, sizeof part, in), sizeof part);
    EXPECT_EQ(std::string(part, sizeof part), bytes.substr(40 + 64 + 100, sizeof part));
    EXPECT_EQ(count.reads, 1) << "one block read, every seek inside it";
    EXPECT_EQ(count.seeks, 0);
    ASSERT_EQ(std::fseek(in, 150000, SEEK_SET), 0);
    ASSERT_EQ(std::fread(part, 1, sizeof part, in), sizeof part);
    EXPECT_EQ(std::string(part, sizeof part), bytes.substr(150000, sizeof part));
    EXPECT_EQ(count.reads, 2);
    EXPECT_EQ(count.seeks, 1) << "the descriptor moved once, to what was not read yet";
    Os2SetHostHook(nullptr, nullptr);
    std::fclose(in);
}

// Reading and writing one stream at positions the runtime chose: each write lands where the
// stream stands, and what is read after it shows it; appending always goes to the end.
TEST_F(RuntimeStreams, WritesBetweenSeeksAndReadsLandWhereTheStreamStands)
{
    WriteHost("Mixed.Bin", "0123456789abcdefghij");
    FILE* update = os2_fopen("C:\\MIXED.BIN", "r+b");
    ASSERT_NE(update, nullptr);
    char part[4] = {};
    ASSERT_EQ(std::fread(part, 1, 3, update), 3u);
    // Reading 3 bytes may have moved the descriptor well past them. The write at 5 must still
    // replace "56", and the read from 4 must then return "4XY", the new bytes included.
    ASSERT_EQ(std::fseek(update, 5, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("XY", 1, 2, update), 2u);
    ASSERT_EQ(std::fseek(update, 4, SEEK_SET), 0);
    ASSERT_EQ(std::fread(part, 1, 3, update), 3u);
    EXPECT_EQ(std::string(part, 3), "4XY");
    // Two before the end of 20 bytes is 18, so "ZZZ" replaces "ij" and adds one byte, leaving 21.
    ASSERT_EQ(std::fseek(update, -2, SEEK_END), 0);
    ASSERT_EQ(std::fwrite("ZZZ", 1, 3, update), 3u);
    ASSERT_EQ(std::fclose(update), 0);
    EXPECT_EQ(ReadHost("Mixed.Bin"), "01234XY789abcdefghZZZ");

    FILE* append = os2_fopen("C:\\MIXED.BIN", "a+b");
    ASSERT_NE(append, nullptr);
    ASSERT_EQ(std::fwrite("+1", 1, 2, append), 2u);
    ASSERT_EQ(std::fseek(append, 0, SEEK_SET), 0);
    ASSERT_EQ(std::fread(part, 1, 2, append), 2u);
    EXPECT_EQ(std::string(part, 2), "01");
    // The stream stands at 2 after the read, yet this write belongs at the end: 21 bytes plus "+1"
    // make 23, and "+2" brings the position to 25.
    ASSERT_EQ(std::fwrite("+2", 1, 2, append), 2u);
    EXPECT_EQ(std::ftell(append), 25);
    ASSERT_EQ(std::fclose(append), 0);
    EXPECT_EQ(ReadHost("Mixed.Bin"), "01234XY789abcdefghZZZ+1+2");
}

TEST_F(RuntimeStreams, RefusesWhatCannotBeOpenedWithErrno)
{
    WriteHost("ReadOnly", "keep");
    std::filesystem::permissions(Host("ReadOnly"), std::filesystem::perms::owner_read);
    std::filesystem::create_directories(Host("Folder"));
    // Each row pairs a path and mode with the errno expected. A failure names its row counting
    // from 0, so "case 4" is the folder opened for reading.
    const struct {
        const char* path;
        const char* mode;
        int error;
    } cases[] = {
        {"C:\\MISSING", "rb", ENOENT},      {"C:\\NODIR\\NEW", "w+b", ENOENT}, {"C:\\READONLY", "w+b", EACCES},
        {"C:\\READONLY", "r+b", EACCES},    {"C:\\FOLDER", "rb", EISDIR},      {"C:\\NEW", "q", EINVAL},
        {"C:\\NEW", "rz", EINVAL},          {"C:\\NEW", "", EINVAL},          {"Q:\\NEW", "w+b", ENOENT},        {"C:\\A|B", "w+b", EINVAL},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Cleared for each row, so that a value left by the row before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(os2_fopen(cases[i].path, cases[i].mode), nullptr) << "case " << i;
        EXPECT_EQ(errno, cases[i].error) << "case " << i;
    }
    // The refused "w+b" open must not have truncated the file first. That "rb" then succeeds shows
    // the refusals came from the mode asked for, not from the path.
    EXPECT_EQ(ReadHost("ReadOnly"), "keep");
    FILE* in = os2_fopen("C:\\READONLY", "rb");
    ASSERT_NE(in, nullptr);
    std::fclose(in);
}

struct WriteLimit {
    long bytes;   // what the next writes may deliver in all
};

// The first host.write is given the whole allowance and later ones get 0, while other calls pass
// unchanged. With a limit of 10, a 100-byte write delivers 10 bytes and a further attempt delivers
// none.
Os2HostOutcome LimitWrites(const char* callName, void* context)
{
    WriteLimit* limit = static_cast<WriteLimit*>(context);
    if (std::string(callName) != "host.write")
        return {0, -1};
    const long allowed = limit->bytes;
    limit->bytes = 0;
    return {0, allowed};
}

TEST_F(RuntimeStreams, AShortWriteIsAnErrorOfTheStream)
{
    FILE* out = os2_fopen("C:\\FULL.DAT", "w+b");
    ASSERT_NE(out, nullptr);
    WriteLimit limit{10};
    Os2SetHostHook(LimitWrites, &limit);
    const std::string data(100, 'x');
    // The result is not checked here, because the 100 bytes may still sit in the stream's buffer.
    // The flush forces them to the host, and the shortfall has to show there and stay visible in
    // ferror.
    std::fwrite(data.data(), 1, data.size(), out);
    EXPECT_NE(std::fflush(out), 0);
    EXPECT_NE(std::ferror(out), 0);
    // The hook is still in place during the close, so even a renewed attempt at the other 90 bytes
    // would add nothing to the 10 in the file.
    std::fclose(out);
    Os2SetHostHook(nullptr, nullptr);
    EXPECT_EQ(ReadHost("FULL.DAT"), std::string(10, 'x'));
}

TEST_F(RuntimeStreams, TheHostWriteFaultDeliversFewerBytesThanAsked)
{
    FILE* out = os2_fopen("C:\\HALF.DAT", "wb");
    ASSERT_NE(out, nullptr);
    Os2SetFaults("host.write");
    const std::string data(1000, 'y');
    std::fwrite(data.data(), 1, data.size(), out);
    // Closing writes out what is still buffered, so this is where a program that ignored the
    // result of fwrite can still learn of the loss.
    EXPECT_EQ(std::fclose(out), EOF);
    Os2SetFaults("");
    EXPECT_LT(ReadHost("HALF.DAT").size(), data.size());

    // HALF.DAT exists by now, so a failed open comes from the fault and not from a missing file.
    Os2SetFaults("host.open");
    errno = 0;
    EXPECT_EQ(os2_fopen("C:\\HALF.DAT", "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
