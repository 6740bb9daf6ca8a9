// The C runtime's heap as the layer offers it: zero-filled blocks that a test can make fail
// through the fault switch ("os2_calloc"), so a program's out-of-memory paths can be reached.
#include <cstdlib>

#include "os2.h"
#include "platform/faults/faults.h"

void* os2_calloc(size_t count, size_t size)
{
    if (Os2FaultActive("os2_calloc"))
        return nullptr;
    return std::calloc(count, size);
}

void os2_free(void* block) { std::free(block); }
