// A temporary host directory for one test, and what the tests read back from it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

class HostTree {
public:
    HostTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mira-installer-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~HostTree()
    {
        std::error_code ignored;
        // Read-only files and folders do not stop the clean-up.
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    HostTree(const HostTree&) = delete;
    HostTree& operator=(const HostTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

private:
    std::string root_;
};

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every regular file under `root`, by its path relative to it, with its content.
inline std::map<std::string, std::string> FilesUnder(const std::string& root)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(root))
        return files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
    return files;
}

// The host modification time that a DOS date and time (date in the high half) stands for.
inline time_t DosTimeToHost(uint32_t fileTime)
{
    struct tm local = {};
    local.tm_year = static_cast<int>(fileTime >> 25) + 80;
    local.tm_mon = static_cast<int>((fileTime >> 21) & 15) - 1;
    local.tm_mday = static_cast<int>((fileTime >> 16) & 31);
    local.tm_hour = static_cast<int>((fileTime >> 11) & 31);
    local.tm_min = static_cast<int>((fileTime >> 5) & 63);
    local.tm_sec = static_cast<int>(fileTime & 31) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

inline time_t ModificationTime(const std::string& path)
{
    struct stat s = {};
    stat(path.c_str(), &s);
    return s.st_mtime;
}
