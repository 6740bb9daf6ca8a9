// The files and directories to archive, in a stable order: the paths in the order given, each
// directory before its contents, the contents of a directory sorted by name (bytewise). Symbolic
// links and special files (devices, pipes, sockets) are refused, never followed or skipped.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace writer {

struct SourceEntry {
    std::string relativePath;   // UTF-8, slashes, relative to the root
    std::string hostPath;       // where to open it
    std::string name;           // the archive's name: code page 850, backslashes
    bool directory = false;
    uint64_t size = 0;
    std::time_t modified = 0;
    uint32_t mode = 0;
    uint64_t device = 0;        // with `inode`, tells the archive being written from the files
    uint64_t inode = 0;
};

// Walks each of `paths` (relative to `root`; "." stands for the root's contents). Appends what it
// finds to `entries` and a message naming the path for each refusal (a name that cannot be
// stored, a link, a special file, a read error) to `problems`; true when there was none.
bool CollectEntries(const std::string& root, const std::vector<std::string>& paths, std::vector<SourceEntry>& entries,
                    std::vector<std::string>& problems);

}  // namespace writer
