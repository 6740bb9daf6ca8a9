// Decoding speed against zlib and libdeflate on the same payload, in one run: every entry of a
// solid archive decoded and checked into a discarding output, and the same payload as a gzip -9
// file decoded with its CRC-32 check, by zlib into a reused buffer and by libdeflate whole into
// one buffer, both written to the same kind of output a buffer at a time. Rounds alternate; prints
// MB/s of output for each and its ratio to ours. With a contender named (ours, unchecked, zlib,
// libdeflate), it runs that one alone and prints its bytes out: for counting it under callgrind.
#include <libdeflate.h>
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
#include "tests/support/decode_entries.h"
#include "tools/entry_walk/discarding_output.h"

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
    // Test mode writes nothing: there an entry counts with its recorded size.
    uint64_t total = 0;
    for (const WalkedEntry& e : result.entries) {
        if (check && (!e.sound || e.written != e.unpSize)) {
            std::fprintf(stderr, "%s: entry %s fails\n", path, e.name.c_str());
            return 0;
        }
        total += check ? e.written : e.unpSize;
    }
    return total;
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

// The size the gzip trailer records (the payload is far below 4 GB).
size_t GzipOutputSize(const std::vector<unsigned char>& gz)
{
    if (gz.size() < 4)
        return 0;
    const unsigned char* t = gz.data() + gz.size() - 4;
    return static_cast<size_t>(t[0]) | static_cast<size_t>(t[1]) << 8 | static_cast<size_t>(t[2]) << 16 |
           static_cast<size_t>(t[3]) << 24;
}

// One pass of libdeflate over the gzip file in memory: the whole output into `out` (allocated
// before, untimed), then written to `sink` a buffer at a time. Returns the bytes, or 0 on an error.
uint64_t LibdeflateDecode(libdeflate_decompressor* d, const std::vector<unsigned char>& gz,
                          std::vector<unsigned char>& out, FILE* sink)
{
    size_t produced = 0;
    if (libdeflate_gzip_decompress(d, gz.data(), gz.size(), out.data(), out.size(), &produced) !=
        LIBDEFLATE_SUCCESS)
        return 0;
    for (size_t at = 0; at < produced; at += INFLATE_CHUNK) {
        const size_t n = std::min(INFLATE_CHUNK, produced - at);
        if (std::fwrite(out.data() + at, 1, n, sink) != n)
            return 0;
    }
    return produced;
}

struct Contender {
    const char* name;
    const char* note;
    double best = 1e30;
    uint64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: unpack_bench ARCHIVE PAYLOAD.gz [ROUNDS [ours|unchecked|zlib|libdeflate]]\n");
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

    std::vector<unsigned char> whole(GzipOutputSize(gz));
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        return 1;

    enum { OURS, OURS_UNCHECKED, ZLIB, LIBDEFLATE, CONTENDERS };
    Contender c[CONTENDERS] = {{"archive decoder", "every entry checked"},
                               {"  without checksum", "test mode, no CRC"},
                               {"zlib inflate", "gzip -9 data, CRC-32 checked"},
                               {"libdeflate", "gzip -9 data, CRC-32 checked"}};
    const char* const keys[CONTENDERS] = {"ours", "unchecked", "zlib", "libdeflate"};
    int only = -1;
    for (int k = 0; argc > 4 && k < CONTENDERS; k++)
        if (std::strcmp(argv[4], keys[k]) == 0)
            only = k;
    if (argc > 4 && only < 0) {
        std::fprintf(stderr, "unpack_bench: no contender %s\n", argv[4]);
        return 1;
    }
    // Rounds alternate, so all see the same machine load; the best of each counts.
    for (int round = 0; round < rounds; round++) {
        for (int k = 0; k < CONTENDERS; k++) {
            if (only >= 0 && k != only)
                continue;
            const auto start = std::chrono::steady_clock::now();
            switch (k) {
            case OURS: c[k].bytes = DecodeArchive(argv[1], context, window); break;
            case OURS_UNCHECKED: c[k].bytes = DecodeArchive(argv[1], context, window, false); break;
            case ZLIB: c[k].bytes = Inflate(gz, inflated, sink); break;
            case LIBDEFLATE: c[k].bytes = LibdeflateDecode(decompressor, gz, whole, sink); break;
            }
            c[k].best = std::min(c[k].best, Seconds(start));
            if (c[k].bytes == 0) {
                std::fprintf(stderr, "%s: decoding failed\n", c[k].name);
                return 1;
            }
        }
    }
    if (only >= 0) {
        std::printf("%s: %llu bytes out\n", keys[only], static_cast<unsigned long long>(c[only].bytes));
    } else {
        if (c[ZLIB].bytes != c[LIBDEFLATE].bytes)
            std::fprintf(stderr, "warning: zlib and libdeflate disagree on the size\n");
        const double ours = c[OURS].bytes / MB / c[OURS].best;
        std::printf("%-20s %9s %8s %9s %8s\n", "decode + verify", "MB out", "s", "MB/s", "/ ours");
        for (const Contender& k : c) {
            const double rate = k.bytes / MB / k.best;
            std::printf("%-20s %9.1f %8.3f %9.1f %8.2f  (%s)\n", k.name, k.bytes / MB, k.best, rate, rate / ours,
                        k.note);
        }
        std::printf("best of %d alternating rounds each; ours / libdeflate = %.2f, ours / zlib = %.2f\n", rounds,
                    ours / (c[LIBDEFLATE].bytes / MB / c[LIBDEFLATE].best),
                    ours / (c[ZLIB].bytes / MB / c[ZLIB].best));
    }
    libdeflate_free_decompressor(decompressor);
    std::fclose(sink);
    std::free(window);
    std::free(context);
    return 0;
}
