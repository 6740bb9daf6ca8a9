// Runs the fuzz target without libFuzzer, so the same target serves as an ordinary test: over
// the archives named (or the archives in the folders named), under the parameters of a plain
// test, and with --variants also over cut-off and corrupted copies of each; and, after --inputs,
// over fuzz inputs as they are (a corpus: parameters included).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
void AppendPlainParameters(std::vector<uint8_t>& input);

namespace {

constexpr size_t CUTS = 24;          // prefixes at evenly spaced lengths
constexpr size_t CORRUPTIONS = 40;   // single bytes changed at spread positions

void RunInput(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

void Run(const std::vector<uint8_t>& archive)
{
    std::vector<uint8_t> input = archive;
    AppendPlainParameters(input);
    RunInput(input);
}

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
    bool inputs = false;   // the paths from here on are fuzz inputs
    std::vector<std::pair<std::filesystem::path, bool>> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--variants") {
            variants = true;
        } else if (arg == "--inputs") {
            inputs = true;
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.emplace_back(entry.path(), inputs);
        } else {
            files.emplace_back(arg, inputs);
        }
    }
    for (const auto& [path, isInput] : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (isInput) {
            RunInput(bytes);
            continue;
        }
        std::printf("%s: %zu bytes%s\n", path.c_str(), bytes.size(), variants ? " and its variants" : "");
        Run(bytes);
        if (variants && !bytes.empty())
            RunVariants(bytes);
    }
    std::printf("%zu files run\n", files.size());
    return 0;
}
