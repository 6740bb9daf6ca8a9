/*
 * Builds a stdio stream on fopencookie whose write hook drops the bytes.
 */
#include "tools/entry_walk/discarding_output.h"

#include <sys/types.h>

namespace {

// Reports the full size as taken; a smaller count would tell stdio that the write failed.
ssize_t DiscardWrite(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

}  // namespace

FILE* OpenDiscardingOutput()
{
    cookie_io_functions_t io{};
    io.write = DiscardWrite;
    FILE* output = fopencookie(nullptr, "wb", io);
    if (output != nullptr)
        std::setvbuf(output, nullptr, _IONBF, 0);
    return output;
}
