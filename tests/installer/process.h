// Runs a program for a test: its arguments, extra environment variables, standard output and
// error captured, and a time limit after which it is killed (so a hang fails the test).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/host_tree.h"

struct ProcessResult {
    int exitCode = -1;      // -1 when it was killed or did not start
    bool timedOut = false;
    std::string out;
    std::string err;
};

inline ProcessResult RunProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                                const std::string& scratchDir, int timeoutSeconds = 120)
{
    const std::string outPath = scratchDir + "/stdout.txt";
    const std::string errPath = scratchDir + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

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
