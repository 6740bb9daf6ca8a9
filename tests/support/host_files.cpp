/*
 * Gives tests a temporary folder that is removed with its owner, and reads, writes and lists whole
 * files through std::filesystem and binary streams.
 */
#include "tests/support/host_files.h"

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X's in this buffer, so afterwards `pattern` holds the name of the
    // folder made.
    std::string pattern = (fs::temp_directory_path() / "mira-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    root_ = pattern;
}

// Rights are restored from the top down: the root must be readable before it can be listed, and
// each folder gets its rights back before the iterator descends into it. Only then can remove_all
// empty folders a test had locked.
ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

bool Exists(const std::string& path) { return fs::exists(path); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes ReadFileBytes(const std::string& path)
{
    const std::string content = ReadFile(path);
    return Bytes(content.begin(), content.end());
}

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting lets tests compare the result with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> FilesUnder(const std::string& root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are skipped, so an empty one leaves no trace in the map. For root /tmp/a, the
        // file /tmp/a/b/c.txt gets the key "b/c.txt".
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
    return files;
}
