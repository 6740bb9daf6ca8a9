// Running the programs and tools from outside, for their tests: a command line through the
// shell, or a program with its arguments, environment and a time limit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/host_files.h"

struct CommandRun {
    int status;           // exit status, or -1 when the command did not end normally
    std::string output;   // what it printed on standard output (add 2>&1 for standard error)
};

CommandRun RunCommand(const std::string& commandLine);

struct ProcessResult {
    int exitCode = -1;      // -1 when it was killed or did not start
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs `args` (args[0] a path) with standard input empty, standard output and error captured in
// files of `scratchDir`; an `env` value that is empty unsets the variable. Killed after
// `timeoutSeconds`, so a hang fails the test. A `fileSizeLimit` of zero or more bytes is the
// program's RLIMIT_FSIZE, as `ulimit -f` sets it.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                         const std::string& scratchDir, int timeoutSeconds = 120, long fileSizeLimit = -1);

// A real archive of the shared fixtures, by name.
Bytes ReadFixture(const std::string& name);
