#include "tools/archive_writer/directory_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/archive_writer/archive_names.h"

namespace writer {

namespace {

std::string Join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::string KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "is a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    if (S_ISFIFO(mode))
        return "is a pipe";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file or directory";
}

void Walk(const std::string& hostPath, const std::string& relativePath, bool listItself,
          std::vector<SourceEntry>& entries, std::vector<std::string>& problems)
{
    const std::string shown = relativePath.empty() ? hostPath : relativePath;
    struct stat st {};
    if (lstat(hostPath.c_str(), &st) != 0) {
        problems.push_back(shown + ": " + std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        problems.push_back(shown + ": " + KindOf(st.st_mode) + "; symbolic links and special files are refused");
        return;
    }
    if (listItself) {
        SourceEntry entry;
        std::string reason;
        if (!ArchiveName(relativePath, entry.name, reason)) {
            problems.push_back(shown + ": " + reason);
            return;
        }
        entry.relativePath = relativePath;
        entry.hostPath = hostPath;
        entry.directory = S_ISDIR(st.st_mode);
        entry.size = entry.directory ? 0 : static_cast<uint64_t>(st.st_size);
        entry.modified = st.st_mtime;
        entry.mode = st.st_mode;
        entry.device = static_cast<uint64_t>(st.st_dev);
        entry.inode = static_cast<uint64_t>(st.st_ino);
        entries.push_back(entry);
    }
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = opendir(hostPath.c_str());
    if (dir == nullptr) {
        problems.push_back(shown + ": " + std::strerror(errno));
        return;
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.push_back(d->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Walk(Join(hostPath, name), Join(relativePath, name), true, entries, problems);
}

}  // namespace

bool CollectEntries(const std::string& root, const std::vector<std::string>& paths, std::vector<SourceEntry>& entries,
                    std::vector<std::string>& problems)
{
    const size_t before = problems.size();
    for (const std::string& given : paths) {
        std::string path = given;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path == ".") {
            Walk(root, "", false, entries, problems);
            continue;
        }
        // A path that cannot be a name is refused before anything under it is walked.
        std::string name, reason;
        if (!ArchiveName(path, name, reason)) {
            problems.push_back(given + ": " + reason);
            continue;
        }
        Walk(Join(root, path), path, true, entries, problems);
    }
    return problems.size() == before;
}

}  // namespace writer
