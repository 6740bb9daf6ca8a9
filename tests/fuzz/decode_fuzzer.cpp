// Arbitrary bytes as an installer file: the archive scan, the block walk and the decoding of
// every entry must end without a fault, whatever the bytes say. The input's last bytes are the
// parameters (how much the output accepts, test mode); the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/fuzz/parameter_producer.h"
#include "tests/support/decode_entries.h"

namespace {
// The output room: values below OUTPUT_ROOM_CHOICES give that many 4 KB pages, so short writes
// are exercised; others no limit.
constexpr uint32_t OUTPUT_ROOM_RANGE = 256;
constexpr uint32_t OUTPUT_ROOM_CHOICES = 16;
constexpr uint64_t OUTPUT_ROOM_UNIT = 4096;
}  // namespace

// Appends the parameters under which a plain archive decodes as the test command decodes it:
// no limit on the output, every checksum checked.
void AppendPlainParameters(std::vector<uint8_t>& input)
{
    AppendParameter(input, 0, 2);                                    // test mode: off
    AppendParameter(input, OUTPUT_ROOM_RANGE - 1, OUTPUT_ROOM_RANGE);   // output room: no limit
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParameterProducer parameters{data, size};
    const uint32_t roomChoice = parameters.TakeBelow(OUTPUT_ROOM_RANGE);
    const bool testOnly = parameters.TakeFlag();
    size = parameters.size;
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
        const uint64_t room = roomChoice < OUTPUT_ROOM_CHOICES ? roomChoice * OUTPUT_ROOM_UNIT : UINT64_MAX;
        DecodeEveryEntry(context, window, room, testOnly);
        std::fclose(context->archiveStream);
    } else {
        close(fd);
    }
    return 0;
}
