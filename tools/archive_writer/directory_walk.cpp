/*
 * Lists the files and folders under the given paths, depth first, each folder ahead of its
 * contents. CollectEntries checks and prepares each path, and Walk recurses through it, with
 * StatusOf settling how links are treated. A path that fails adds a problem and is passed over
 * while the rest of the walk goes on, so one run reports many problems. The ancestors list is a
 * stack shared by the whole recursion and must match the folders currently entered.
 */
#include "tools/archive_writer/directory_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/archive_writer/archive_names.h"

namespace writer {

namespace {

// Device and inode identify a folder whatever path led to it, which a comparison of paths could
// not do through links; shown serves only the message.
struct FolderOnPath {
    uint64_t device;
    uint64_t inode;
    std::string shown;
};

struct Walker {
    const WalkOptions& options;
    std::vector<SourceEntry>& entries;
    std::vector<std::string>& problems;
    std::vector<std::string>& notes;
    // The folders the walk is inside: a followed link back to one of them would never end.
    std::vector<FolderOnPath> ancestors;
};

// An empty left side gives the bare name, so children of the root get "a" and not "/a". A left
// side ending in a slash, such as "/", gets no second one.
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

// The file's status, through a link when the walk follows links (and always for the root); false
// with a problem or a note when the path is not walked.
bool StatusOf(Walker& w, const std::string& hostPath, const std::string& shown, bool isRoot, struct stat& st)
{
    // lstat describes the link itself, which is the only way to notice that there is one.
    if (lstat(hostPath.c_str(), &st) != 0) {
        w.problems.push_back(shown + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISLNK(st.st_mode))
        return true;
    if (!isRoot && w.options.links == LinkHandling::SKIP) {
        w.notes.push_back(shown + ": is a symbolic link; left out");
        return false;
    }
    if (!isRoot && w.options.links == LinkHandling::REFUSE) {
        w.problems.push_back(shown + ": is a symbolic link; links are refused unless --follow-links or --skip-links is given");
        return false;
    }
    // Overwrites the link's status with its target's, so a followed link is listed with the
    // target's type, size and inode.
    if (stat(hostPath.c_str(), &st) != 0) {
        w.problems.push_back(shown + (errno == ELOOP ? ": is a symbolic link in a circle of links, which leads nowhere"
                                                     : ": is a symbolic link that leads nowhere (" + std::string(std::strerror(errno)) + ")"));
        return false;
    }
    return true;
}

void Walk(Walker& w, const std::string& hostPath, const std::string& relativePath, bool listItself)
{
    const std::string shown = relativePath.empty() ? hostPath : relativePath;
    // Tested before the file's status is read, so an excluded path raises no problem, and an
    // excluded folder hides everything below it.
    if (listItself && w.options.excluded && w.options.excluded(relativePath))
        return;
    struct stat st {};
    if (!StatusOf(w, hostPath, shown, !listItself, st))
        return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        w.problems.push_back(shown + ": " + KindOf(st.st_mode) + "; special files are refused");
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // Only folders the walk is inside count. A link at a/b/back to a is refused, while two
        // links to one folder elsewhere are both walked.
        for (const FolderOnPath& a : w.ancestors) {
            if (a.device == static_cast<uint64_t>(st.st_dev) && a.inode == static_cast<uint64_t>(st.st_ino)) {
                w.problems.push_back(shown + ": leads back to " + a.shown +
                                     ", a folder it lies in; following it would never end");
                return;
            }
        }
    }
    if (listItself) {
        SourceEntry entry;
        std::string reason;
        // A folder whose name is refused is not entered either, so its contents add no further
        // problems.
        if (!ArchiveName(relativePath, entry.name, reason)) {
            w.problems.push_back(shown + ": " + reason);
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
        w.entries.push_back(entry);
    }
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = opendir(hostPath.c_str());
    if (dir == nullptr) {
        w.problems.push_back(shown + ": " + std::strerror(errno));
        return;
    }
    // The names are read in full and the directory closed before the recursion, so a deep tree
    // does not hold one open directory per level.
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.push_back(d->d_name);
    }
    closedir(dir);
    // readdir gives no useful order; sorting by bytes makes the same tree yield the same list.
    std::sort(names.begin(), names.end());
    w.ancestors.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), shown});
    for (const std::string& name : names)
        Walk(w, Join(hostPath, name), Join(relativePath, name), true);
    w.ancestors.pop_back();
}

}  // namespace

bool CollectEntries(const std::string& root, const std::vector<std::string>& paths, const WalkOptions& options,
                    std::vector<SourceEntry>& entries, std::vector<std::string>& problems,
                    std::vector<std::string>& notes)
{
    // The caller's list may already hold problems; only those added here make the result false.
    const size_t before = problems.size();
    Walker w{options, entries, problems, notes, {}};
    for (const std::string& given : paths) {
        std::string path = given;
        // "dir/" becomes "dir", which ArchiveName would otherwise refuse for its empty last
        // component. A lone "/" is kept, and is then refused as absolute.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // The root has no name of its own in the archive, so only its contents are listed.
        if (path == ".") {
            Walk(w, root, "", false);
            continue;
        }
        // A path that cannot be a name is refused before anything under it is walked.
        std::string name, reason;
        if (!ArchiveName(path, name, reason)) {
            problems.push_back(given + ": " + reason);
            continue;
        }
        // A given path's own folders are where a link in it could lead back to.
        w.ancestors.clear();
        struct stat st {};
        if (stat(root.c_str(), &st) == 0)
            w.ancestors.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), root});
        // For "a/b/c" this adds "a" and then "a/b" after the root; Walk adds "c" itself if it is a
        // folder.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            if (stat(Join(root, path.substr(0, slash)).c_str(), &st) == 0)
                w.ancestors.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                                       path.substr(0, slash)});
        }
        Walk(w, Join(root, path), path, true);
        w.ancestors.clear();
    }
    return problems.size() == before;
}

}  // namespace writer
