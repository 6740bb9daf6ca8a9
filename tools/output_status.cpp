#include "tools/output_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

int FinishOutput(const char* program, int status)
{
    // CLI11 writes help and version texts through std::cout, the commands through stdout. Stdout
    // first: std::cout's flush flushes it too, and would take the reason with it.
    const bool flushFailed = std::fflush(stdout) != 0;
    const int flushError = flushFailed ? errno : 0;
    std::cout.flush();
    if (!flushFailed && !std::ferror(stdout) && std::cout.good())
        return status;
    if (flushError != 0)
        std::fprintf(stderr, "%s: standard output cannot be written: %s\n", program, std::strerror(flushError));
    else
        std::fprintf(stderr, "%s: standard output cannot be written: a write to it failed\n", program);
    return status == 0 ? OUTPUT_ERROR_STATUS : status;
}
