// The dates the installer's tests read back from the host's files.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "tests/support/host_files.h"

// The host modification time that a DOS date and time (date in the high half) stands for.
inline time_t DosTimeToHost(uint32_t fileTime)
{
    struct tm local = {};
    local.tm_year = static_cast<int>(fileTime >> 25) + 80;
    local.tm_mon = static_cast<int>((fileTime >> 21) & 15) - 1;
    local.tm_mday = static_cast<int>((fileTime >> 16) & 31);
    local.tm_hour = static_cast<int>((fileTime >> 11) & 31);
    local.tm_min = static_cast<int>((fileTime >> 5) & 63);
    local.tm_sec = static_cast<int>(fileTime & 31) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

inline time_t ModificationTime(const std::string& path)
{
    struct stat s = {};
    stat(path.c_str(), &s);
    return s.st_mtime;
}
