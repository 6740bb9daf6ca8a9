// Packing ratio and speed of the archive writer beside gzip -9 and xz with a 1 MiB dictionary, in
// one run on one payload: each level packs the payload into a solid archive (timed, then decoded
// and checked), and the two references pack a tar of the same files in the same order.
// usage: writer_bench PAYLOAD_DIR WORK_DIR [LEVEL...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/unpack/entry_walk.h"
#include "tools/archive_writer/archive_create.h"

namespace {

constexpr double MB = 1024.0 * 1024.0;

struct Row {
    std::string name;
    uint64_t bytes;
    double seconds;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

uint64_t FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Decodes every entry as the installer would; true when all are sound.
bool Verify(const std::string& path, uint64_t& entries)
{
    auto* context = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    auto* window = static_cast<uint8_t*>(std::calloc(1, WINDOW_SIZE));
    InitCrcTable(context);
    context->archiveStream = std::fopen(path.c_str(), "rb");
    bool sound = false;
    if (context->archiveStream != nullptr) {
        const WalkResult result = DecodeEveryEntry(context, window);
        sound = result.walkStop == WALK_END_OF_FILE;
        for (const WalkedEntry& e : result.entries)
            sound = sound && e.sound;
        entries = result.entries.size();
        std::fclose(context->archiveStream);
    }
    std::free(window);
    std::free(context);
    return sound;
}

bool Timed(const std::string& command, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    seconds = Seconds(start);
    return status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: writer_bench PAYLOAD_DIR WORK_DIR [LEVEL...]\n");
        return 1;
    }
    const std::string payload = argv[1], work = argv[2];
    std::vector<int> levels;
    for (int i = 3; i < argc; i++)
        levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        levels = {1, 2, 3, 4, 5};

    std::vector<Row> rows;
    uint64_t bytesIn = 0;
    for (int level : levels) {
        writer::CreateOptions options;
        options.output = work + "/payload-" + std::to_string(level) + ".rar";
        options.root = payload;
        options.paths = {"."};
        options.level = level;
        writer::CreateReport report;
        std::vector<std::string> errors;
        const auto start = std::chrono::steady_clock::now();
        const int result = writer::CreateArchive(options, report, errors);
        const double seconds = Seconds(start);
        if (result != writer::CREATE_OK) {
            std::fprintf(stderr, "level %d failed: %s\n", level, errors.empty() ? "" : errors[0].c_str());
            return 1;
        }
        uint64_t entries = 0;
        if (!Verify(options.output, entries)) {
            std::fprintf(stderr, "level %d: the archive does not decode soundly\n", level);
            return 1;
        }
        bytesIn = report.bytesIn;
        const std::string name = "mira-archive -" + std::to_string(level) + (level == writer::DEFAULT_LEVEL ? " (default)" : "");
        rows.push_back({name, FileSize(options.output), seconds});
        std::printf("%s: %llu entries decoded and checked\n", name.c_str(), static_cast<unsigned long long>(entries));
    }

    // The references read a tar of the same files, sorted as the writer sorts them.
    const std::string tar = work + "/payload.tar";
    if (std::system(("tar --sort=name -C '" + payload + "' -cf '" + tar + "' .").c_str()) != 0) {
        std::fprintf(stderr, "tar failed\n");
        return 1;
    }
    double seconds = 0;
    if (!Timed("gzip -9 -c '" + tar + "' > '" + tar + ".gz'", seconds))
        return 1;
    rows.insert(rows.begin(), {"gzip -9 (tar)", FileSize(tar + ".gz"), seconds});
    if (!Timed("xz --lzma2=preset=6,dict=1MiB -T1 -c '" + tar + "' > '" + tar + ".xz'", seconds))
        return 1;
    rows.insert(rows.begin() + 1, {"xz 1 MiB dict (tar)", FileSize(tar + ".xz"), seconds});

    const double gzipBytes = static_cast<double>(rows[0].bytes);
    const double gzipSeconds = rows[0].seconds;
    std::printf("\npayload: %llu bytes (%.1f MB); tar of it: %llu bytes\n", static_cast<unsigned long long>(bytesIn),
                bytesIn / MB, static_cast<unsigned long long>(FileSize(tar)));
    std::printf("%-28s %12s %8s %10s %9s %10s\n", "packer", "bytes", "ratio", "vs gzip", "MB/s", "speed/gzip");
    for (const Row& r : rows)
        std::printf("%-28s %12llu %7.2f%% %10.3f %9.1f %10.2f\n", r.name.c_str(), static_cast<unsigned long long>(r.bytes),
                    100.0 * r.bytes / bytesIn, r.bytes / gzipBytes, bytesIn / MB / r.seconds, gzipSeconds / r.seconds);
    return 0;
}
