// Host files for the tests: a scratch folder of one test's own, removed with everything in it,
// and whole files read and written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class ScratchFolder {
public:
    ScratchFolder();    // a new folder under the temporary directory
    ~ScratchFolder();   // removed, read-only files and folders in it included
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Root() const { return root_; }
    std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

private:
    std::string root_;
};

bool Exists(const std::string& path);
// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
Bytes ReadFileBytes(const std::string& path);
// Writes the file whole, making its missing parent folders.
void WriteFile(const std::string& path, const std::string& content);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);
// Every regular file under `root`, by its path relative to it, with its content.
std::map<std::string, std::string> FilesUnder(const std::string& root);
