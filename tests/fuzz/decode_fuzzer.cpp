// Arbitrary bytes as an installer file: the archive scan, the block walk and the decoding of
// every entry must end without a fault, whatever the bytes say.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/unpack/entry_walk.h"

namespace {
// The last byte also picks how much the output accepts, so short writes are exercised: values
// below this many give that many 4 KB pages of room, others no limit.
constexpr uint8_t OUTPUT_ROOM_CHOICES = 16;
constexpr uint64_t OUTPUT_ROOM_UNIT = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static auto* context = static_cast<ArchiveContext*>(std::malloc(sizeof(ArchiveContext)));
    static auto* window = static_cast<uint8_t*>(std::malloc(WINDOW_SIZE));
    // As the driver has them for each archive: a zero-filled context and window.
    std::memset(context, 0, sizeof(ArchiveContext));
    std::memset(window, 0, WINDOW_SIZE);
    InitCrcTable(context);

    // The bytes as a real file in memory: it seeks past its end as a file on disk does, which
    // the block walk relies on (a memory stream refuses such a seek).
    const int fd = memfd_create("installer", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    context->archiveStream = fdopen(fd, "rb");
    if (context->archiveStream != nullptr) {
        const uint8_t choice = data[size - 1];
        const uint64_t room = choice < OUTPUT_ROOM_CHOICES ? choice * OUTPUT_ROOM_UNIT : UINT64_MAX;
        DecodeEveryEntry(context, window, room);
        std::fclose(context->archiveStream);
    } else {
        close(fd);
    }
    return 0;
}
