// Decoding speed against zlib on the same payload, in one run: every entry of a solid archive
// decoded and checked into a discarding output, and the same payload as a gzip -9 file inflated
// (with its CRC-32 check) into a reused buffer written to the same kind of output. Prints MB/s of
// output for both and their ratio.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/unpack/entry_walk.h"

namespace {

constexpr int DEFAULT_ROUNDS = 5;
constexpr size_t INFLATE_CHUNK = 1 << 20;
constexpr double MB = 1024.0 * 1024.0;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One pass of the archive. Returns the bytes decoded, or 0 when an entry failed. Without
// `check` the entries are decoded in test mode, no checksum computed, to show its share.
uint64_t DecodeArchive(const char* path, ArchiveContext* context, uint8_t* window, bool check = true)
{
    std::memset(context, 0, sizeof(ArchiveContext));
    InitCrcTable(context);
    context->archiveStream = std::fopen(path, "rb");
    if (context->archiveStream == nullptr)
        return 0;
    const WalkResult result = DecodeEveryEntry(context, window, UINT64_MAX, !check);
    std::fclose(context->archiveStream);
    uint64_t total = 0;
    for (const WalkedEntry& e : result.entries) {
        if ((check && !e.sound) || e.written != e.unpSize) {
            std::fprintf(stderr, "%s: entry %s fails\n", path, e.name.c_str());
            return 0;
        }
        total += e.written;
    }
    return total;
}

// The output zlib's bytes go to, as the decoder's go to the entry walk's: an unbuffered stream
// whose writes are only counted, so both sides pay the same for writing.
ssize_t DiscardWrite(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

FILE* OpenDiscardingOutput()
{
    cookie_io_functions_t io{};
    io.write = DiscardWrite;
    FILE* output = fopencookie(nullptr, "wb", io);
    if (output != nullptr)
        setvbuf(output, nullptr, _IONBF, 0);
    return output;
}

// One pass of zlib over the gzip file in memory, its output written to `sink` a buffer at a time.
// Returns the bytes inflated, or 0 on an error.
uint64_t Inflate(const std::vector<unsigned char>& gz, std::vector<unsigned char>& out, FILE* sink)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)   // gzip wrapper: its CRC-32 is checked
        return 0;
    z.next_in = const_cast<unsigned char*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        const size_t produced = out.size() - z.avail_out;
        if (std::fwrite(out.data(), 1, produced, sink) != produced)
            status = Z_ERRNO;
        total += produced;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? total : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: unpack_bench ARCHIVE PAYLOAD.gz [ROUNDS]\n");
        return 1;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : DEFAULT_ROUNDS;
    std::ifstream gzFile(argv[2], std::ios::binary);
    const std::vector<unsigned char> gz{std::istreambuf_iterator<char>(gzFile), std::istreambuf_iterator<char>()};
    std::vector<unsigned char> inflated(INFLATE_CHUNK);
    FILE* sink = OpenDiscardingOutput();
    if (sink == nullptr)
        return 1;

    // The window and the context, allocated once as the extraction driver does.
    auto* context = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    auto* window = static_cast<uint8_t*>(std::calloc(WINDOW_SIZE, 1));

    double bestOurs = 1e30;
    double bestZlib = 1e30;
    double bestUnchecked = 1e30;
    uint64_t ours = 0;
    uint64_t theirs = 0;
    // Rounds alternate, so both see the same machine load; the best of each counts.
    for (int round = 0; round < rounds; round++) {
        auto start = std::chrono::steady_clock::now();
        ours = DecodeArchive(argv[1], context, window);
        bestOurs = std::min(bestOurs, Seconds(start));
        start = std::chrono::steady_clock::now();
        theirs = Inflate(gz, inflated, sink);
        bestZlib = std::min(bestZlib, Seconds(start));
        start = std::chrono::steady_clock::now();
        DecodeArchive(argv[1], context, window, false);
        bestUnchecked = std::min(bestUnchecked, Seconds(start));
        if (ours == 0 || theirs == 0) {
            std::fprintf(stderr, "decoding failed (archive %llu bytes, zlib %llu bytes)\n",
                         static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs));
            return 1;
        }
    }
    const double oursRate = ours / MB / bestOurs;
    const double zlibRate = theirs / MB / bestZlib;
    std::printf("archive decoder: %8.1f MB in %.3f s = %7.1f MB/s (every entry checked)\n", ours / MB, bestOurs,
                oursRate);
    std::printf("zlib inflate:    %8.1f MB in %.3f s = %7.1f MB/s (gzip -9 data, CRC-32 checked)\n", theirs / MB,
                bestZlib, zlibRate);
    std::printf("ratio: %.2f x zlib's speed (best of %d rounds each)\n", oursRate / zlibRate, rounds);
    std::printf("archive decoder without its checksum: %.1f MB/s, %.2f x zlib's speed\n", ours / MB / bestUnchecked,
                ours / MB / bestUnchecked / zlibRate);
    std::fclose(sink);
    std::free(window);
    std::free(context);
    return 0;
}
