// Programs run for the installer's tests (tests/support/run_command.h), and the sample payload
// they install.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/installer/host_tree.h"
#include "tests/support/run_command.h"

// The sample payload copied with its own date for every file, DOS-exact (even seconds).
inline std::map<std::string, time_t> StageSample(const std::string& to)
{
    std::filesystem::copy(std::string(MIRA_SOURCE_DIR) + "/sample", to, std::filesystem::copy_options::recursive);
    std::map<std::string, time_t> dates;
    time_t when = 828000000;   // 1996-03-28, moving on by a day and 2 seconds a file
    for (const auto& [name, content] : FilesUnder(to)) {
        when += 86402;
        struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, (to + "/" + name).c_str(), times, 0);
        dates[name] = when;
    }
    return dates;
}
