// Runs a command line through the shell for tests of the programs and tools from outside.
#pragma once

#include <string>

#include "tests/support/archive_builder.h"

struct CommandRun {
    int status;           // exit status, or -1 when the command did not end normally
    std::string output;   // what it printed on standard output (add 2>&1 for standard error)
};

CommandRun RunCommand(const std::string& commandLine);

// The whole content of a file; empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
// A real archive of the shared fixtures, by name.
Bytes ReadFixture(const std::string& name);
