#include "platform/kernel/written_file.h"

#include <mutex>

#include "platform/kernel/host_seam.h"

namespace {

struct WrittenFile {
    std::mutex lock;
    std::string host;
    int fd = -1;
};

WrittenFile& Kept()
{
    static WrittenFile kept;
    return kept;
}

// Hands the kept descriptor over and forgets it; the lock is held.
int Release(WrittenFile& kept)
{
    const int fd = kept.fd;
    kept.fd = -1;
    kept.host.clear();
    return fd;
}

}  // namespace

void KeepWrittenFile(const std::string& host, int fd)
{
    WrittenFile& kept = Kept();
    int old;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        old = Release(kept);
        kept.host = host;
        kept.fd = fd;
    }
    if (old >= 0)
        HostClose(old);
}

int TakeWrittenFile(const std::string& host)
{
    WrittenFile& kept = Kept();
    int fd;
    bool match;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        match = kept.fd >= 0 && kept.host == host;
        fd = Release(kept);
    }
    if (match)
        return fd;
    if (fd >= 0)
        HostClose(fd);
    return -1;
}

void ForgetWrittenFile()
{
    WrittenFile& kept = Kept();
    int fd;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        fd = Release(kept);
    }
    if (fd >= 0)
        HostClose(fd);
}
