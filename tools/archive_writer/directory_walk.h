// The files and directories to archive, in a stable order: the paths in the order given, each
// directory before its contents, the contents of a directory sorted by name (bytewise). Special
// files (devices, pipes, sockets) are always refused; symbolic links are refused, followed or
// left out as the walk is told.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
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

enum class LinkHandling {
    REFUSE,   // a link refuses the whole run
    FOLLOW,   // what the link points to is stored under the link's name
    SKIP,     // the link is left out, with a note
};

struct WalkOptions {
    LinkHandling links = LinkHandling::REFUSE;
    // True for a relative path (UTF-8, slashes) to leave out, with all that lies under it.
    std::function<bool(const std::string& relativePath)> excluded;
};

// Walks each of `paths` (relative to `root`, which is always followed; "." stands for the root's
// contents). Appends what it finds to `entries`, a message naming the path for each refusal (a
// name that cannot be stored, a link, a special file, a folder link to a folder it lies in, a
// read error) to `problems`, and one for each link left out to `notes`; true when there was no
// problem.
bool CollectEntries(const std::string& root, const std::vector<std::string>& paths, const WalkOptions& options,
                    std::vector<SourceEntry>& entries, std::vector<std::string>& problems,
                    std::vector<std::string>& notes);

}  // namespace writer
