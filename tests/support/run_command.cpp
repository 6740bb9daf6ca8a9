#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

CommandRun RunCommand(const std::string& commandLine)
{
    CommandRun run{-1, {}};
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.output.append(chunk, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Bytes ReadFileBytes(const std::string& path)
{
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return b;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    return b;
}

Bytes ReadFixture(const std::string& name) { return ReadFileBytes(std::string(MIRA_FIXTURES) + "/" + name); }
