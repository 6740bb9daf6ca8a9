// Runs the fuzz target without libFuzzer: over the files named (or the files in the folders
// named), and with --variants also over cut-off and corrupted copies of each, so the same
// target serves as an ordinary test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t CUTS = 24;          // prefixes at evenly spaced lengths
constexpr size_t CORRUPTIONS = 40;   // single bytes changed at spread positions

void Run(const std::vector<uint8_t>& bytes) { LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }

void RunVariants(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 1; i <= CUTS; i++)
        Run(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * i / (CUTS + 1))));
    // A fixed stride walks the whole file, headers and packed data alike.
    uint32_t state = 12345;
    for (size_t i = 0; i < CORRUPTIONS; i++) {
        std::vector<uint8_t> changed = bytes;
        state = state * 1103515245 + 12345;
        const size_t at = (bytes.size() * i / CORRUPTIONS + (state >> 16)) % bytes.size();
        changed[at] = static_cast<uint8_t>(changed[at] ^ (1 + (state >> 8) % 255));
        Run(changed);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool variants = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--variants") {
            variants = true;
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.emplace_back(arg);
        }
    }
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s: %zu bytes%s\n", path.c_str(), bytes.size(), variants ? " and its variants" : "");
        Run(bytes);
        if (variants && !bytes.empty())
            RunVariants(bytes);
    }
    return 0;
}
