// Packing ratio and speed of the archive writer beside gzip -9, libdeflate-gzip -12, xz -6 with
// a 1 MiB dictionary and zstd -19 (the last two when installed), in one run on one payload. Every packer runs once per round, in
// the same order each round, so a busy machine slows all alike; each keeps its fastest round.
// Our levels pack the payload into a solid archive (decoded and checked after the first round,
// untimed); the references pack a tar of the same files in the same order, made beforehand.
// usage: writer_bench PAYLOAD_DIR WORK_DIR [ROUNDS [LEVEL...]]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/support/decode_entries.h"
#include "tools/archive_writer/archive_create.h"

namespace {

// Makes a tar of the payload, fills one list of packers, times them round by round and prints a
// table of sizes and speeds. A Packer holds both what to run and what was measured. Its level
// picks the path: nonzero calls the writer in this process through RunOurs, zero runs a shell
// command. The tar must exist before the first round, and gzip must stay first in the list,
// because the table divides by its row. A failed step ends the program with exit code 1 and no
// table.
constexpr double MB = 1024.0 * 1024.0;
constexpr int DEFAULT_ROUNDS = 3;

// Filled by position in main (name, level, command, output), so the order of these fields matters;
// bytes and seconds keep their defaults until the first run.
struct Packer {
    std::string name;
    int level = 0;             // ours; 0 for a reference
    std::string command;       // a reference's command line
    std::string output;
    uint64_t bytes = 0;
    // Starts far above a real run time, so the first std::min takes the measured value.
    double seconds = 1e30;     // fastest round
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Gives 0 when stat fails, the same as for an empty file.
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
        // Sound entries are not enough: a walk that stops before the end of the file fails the
        // archive too. If the file cannot be opened, the result stays false and `entries` is left
        // untouched.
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

bool RunOurs(const std::string& payload, Packer& p, uint64_t& bytesIn, double& seconds)
{
    writer::CreateOptions options;
    options.output = p.output;
    options.root = payload;
    options.paths = {"."};
    options.level = p.level;
    writer::CreateReport report;
    std::vector<std::string> errors;
    // The clock covers CreateArchive alone; the options are set up before it starts.
    const auto start = std::chrono::steady_clock::now();
    const int result = writer::CreateArchive(options, report, errors);
    seconds = Seconds(start);
    if (result != writer::CREATE_OK) {
        std::fprintf(stderr, "level %d failed: %s\n", p.level, errors.empty() ? "" : errors[0].c_str());
        return false;
    }
    // Set on success only; main uses it as the input size for the speeds.
    bytesIn = report.bytesIn;
    return true;
}

bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: writer_bench PAYLOAD_DIR WORK_DIR [ROUNDS [LEVEL...]]\n");
        return 1;
    }
    const std::string payload = argv[1], work = argv[2];
    // atoi gives 0 for text that is no number, so "abc", "0" and "-2" all mean one round; the
    // table needs at least one.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : DEFAULT_ROUNDS;
    std::vector<int> levels;
    // Levels start at the fourth argument, so ROUNDS must be given before them: "P W 5 3 4" runs
    // levels 3 and 4 for five rounds.
    for (int i = 4; i < argc; i++)
        levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        levels = {1, 2, 3, 4, 5};

    // The references read a tar of the same files, sorted as the writer sorts them.
    const std::string tar = work + "/payload.tar";
    if (std::system(("tar --sort=name -C '" + payload + "' -cf '" + tar + "' .").c_str()) != 0) {
        std::fprintf(stderr, "tar failed\n");
        return 1;
    }
    std::vector<Packer> packers;
    // With -c gzip leaves the tar in place, which the later packers still have to read.
    packers.push_back({"gzip -9 (tar)", 0, "gzip -9 -c '" + tar + "' > '" + tar + ".gz'", tar + ".gz"});
    for (int level : levels)
        packers.push_back({"mira-archive -" + std::to_string(level) + (level == writer::DEFAULT_LEVEL ? " (default)" : ""),
                           level, "", work + "/payload-" + std::to_string(level) + ".rar"});
    if (Installed("libdeflate-gzip"))
        packers.push_back({"libdeflate-gzip -12 (tar)", 0, "libdeflate-gzip -12 -c '" + tar + "' > '" + tar + ".ldgz'",
                           tar + ".ldgz"});
    else
        std::printf("libdeflate-gzip is not installed: its row is left out\n");
    // Added without a check, as gzip is: if xz is absent, its command fails in the first round and
    // the run ends. -T1 keeps it to one thread.
    packers.push_back({"xz -6, 1 MiB dict (tar)", 0, "xz --lzma2=preset=6,dict=1MiB -T1 -c '" + tar + "' > '" + tar + ".xz'",
                       tar + ".xz"});
    if (Installed("zstd"))
        packers.push_back({"zstd -19 (tar)", 0, "zstd -q -19 -T1 -c '" + tar + "' > '" + tar + ".zst'", tar + ".zst"});
    else
        std::printf("zstd is not installed: its row is left out\n");

    uint64_t bytesIn = 0;
    for (int round = 0; round < rounds; round++) {
        for (Packer& p : packers) {
            double seconds = 0;
            if (p.level != 0) {
                if (!RunOurs(payload, p, bytesIn, seconds))
                    return 1;
            } else {
                // The time of a reference includes starting the shell and the program.
                const auto start = std::chrono::steady_clock::now();
                if (std::system(p.command.c_str()) != 0) {
                    std::fprintf(stderr, "%s failed\n", p.name.c_str());
                    return 1;
                }
                seconds = Seconds(start);
            }
            p.seconds = std::min(p.seconds, seconds);
            const uint64_t bytes = FileSize(p.output);
            // The same input must give the same size each round. Round 0 has nothing to compare
            // with, as p.bytes is still 0.
            if (round > 0 && bytes != p.bytes) {
                std::fprintf(stderr, "%s: %llu bytes, %llu the round before\n", p.name.c_str(),
                             static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(p.bytes));
                return 1;
            }
            p.bytes = bytes;
            if (round == 0 && p.level != 0) {
                uint64_t entries = 0;
                if (!Verify(p.output, entries)) {
                    std::fprintf(stderr, "%s: the archive does not decode soundly\n", p.name.c_str());
                    return 1;
                }
                std::printf("%s: %llu entries decoded and checked\n", p.name.c_str(), static_cast<unsigned long long>(entries));
            }
        }
    }

    const Packer& gzip = packers[0];
    std::printf("\npayload: %llu bytes (%.1f MB); tar of it: %llu bytes; fastest of %d rounds\n",
                static_cast<unsigned long long>(bytesIn), bytesIn / MB, static_cast<unsigned long long>(FileSize(tar)), rounds);
    std::printf("| %-26s | %12s | %12s | %8s | %11s |\n", "packer", "bytes", "bytes ratio", "MB/s", "× gzip -9");
    // Each run of dashes is its column's width plus the two spaces around it, such as 26 + 2 = 28.
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(14, '-').c_str(),
                std::string(14, '-').c_str(), std::string(10, '-').c_str(), std::string(13, '-').c_str());
    // Speeds of the references also count payload bytes, not tar bytes, so the rows compare
    // directly. For 100 MB, gzip at 8 s shows 12.5 MB/s; a packer at 4 s shows 25.0 and 2.00. A
    // bytes ratio below 1 means smaller than gzip.
    for (const Packer& p : packers)
        std::printf("| %-26s | %12llu | %12.3f | %8.1f | %11.2f |\n", p.name.c_str(), static_cast<unsigned long long>(p.bytes),
                    static_cast<double>(p.bytes) / gzip.bytes, bytesIn / MB / p.seconds, gzip.seconds / p.seconds);
    std::printf("bytes ratio: size ÷ gzip -9's; × gzip -9: speed ÷ gzip -9's (input MB per second)\n");
    return 0;
}
