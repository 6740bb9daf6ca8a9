// The one seam between the file layer and the host: every host file-system call of the layer
// goes through these functions, so a test can make any of them fail or come up short (see
// Os2SetHostHook and OS2FAULT's "host.<call>" names). They behave as their POSIX namesakes: -1
// (or a short count) with errno set on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

// A file created (O_CREAT) or a folder made is told to the folder cache (NoteNameMade).
int HostOpen(const std::string& path, int flags, mode_t mode);
ssize_t HostRead(int fd, void* buffer, size_t size);
ssize_t HostWrite(int fd, const void* buffer, size_t size);
int HostClose(int fd);
off_t HostSeek(int fd, off_t offset, int whence);
int HostFsync(int fd);
int HostFtruncate(int fd, off_t size);
int HostStat(const std::string& path, struct stat& status);    // follows links
int HostLstat(const std::string& path, struct stat& status);   // the entry itself
int HostFstat(int fd, struct stat& status);
// The mode and the times by name never follow a link at the last name: a file swapped for a link
// after it was looked up is refused (chmod: EOPNOTSUPP), or the link's own times are set.
int HostChmod(const std::string& path, mode_t mode);
int HostFchmod(int fd, mode_t mode);
int HostUtimens(const std::string& path, const struct timespec times[2]);
int HostFutimens(int fd, const struct timespec times[2]);
int HostMkdir(const std::string& path, mode_t mode);
int HostUnlink(const std::string& path);
int HostRmdir(const std::string& path);
int HostRename(const std::string& from, const std::string& to);
// A rename that never replaces: EEXIST when `to` exists; EINVAL or ENOSYS where the file
// system cannot do it in one step.
int HostRenameNoReplace(const std::string& from, const std::string& to);
int HostLink(const std::string& from, const std::string& to);
int HostSymlink(const std::string& target, const std::string& linkPath);
// Takes the descriptor's exclusive advisory lock (flock), waiting while another holds it. The
// kernel drops it when the descriptor is closed, also by a process that is killed.
int HostLockExclusive(int fd);
// The link's target, or false with errno set.
bool HostReadlink(const std::string& path, std::string& target);
// The names in a directory, without "." and "..", or false with errno set.
bool HostListDir(const std::string& path, std::vector<std::string>& names);
// The kind of file system that holds a path (statfs's f_type), or -1 with errno set.
long HostFileSystemType(const std::string& path);
// The host's change notices on folders (inotify): a non-blocking descriptor, a watch on a folder
// (links followed) giving its descriptor, and what has arrived (-1 with EAGAIN when nothing has).
int HostNoticesOpen();
int HostNoticesWatch(int notices, const std::string& folder, uint32_t events);
ssize_t HostNoticesRead(int notices, void* buffer, size_t size);
