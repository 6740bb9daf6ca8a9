// The progress bars of create and extract on a terminal of 40 and of 200 columns (a pty): every
// redraw fits the width, none starts a new line, and the bar is cleared at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;
constexpr const char* CLEAR_TO_END = "\033[K";
constexpr int READ_LIMIT_SECONDS = 120;

struct PtyRun {
    int status = -1;
    std::string terminal;   // what the tool wrote to the terminal: its standard error
};

// Runs the tool with standard error on a pty of `columns` columns and standard output to
// /dev/null; the bars are shown at once.
PtyRun RunOnTerminal(const std::vector<std::string>& arguments, unsigned short columns, const std::string& prefix)
{
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        setenv("MIRA_PROGRESS_DELAY", "0", 1);
        setenv("OS2PREFIX", prefix.c_str(), 1);
        unsetenv("COLUMNS");
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    PtyRun run;
    if (pid < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(READ_LIMIT_SECONDS);
    char chunk[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;   // EIO once the tool has ended
        run.terminal.append(chunk, static_cast<size_t>(got));
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

size_t Characters(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Each redraw: the text after a carriage return, its clear-to-end taken off.
std::vector<std::string> Redraws(const std::string& terminal)
{
    std::vector<std::string> redraws;
    for (size_t at = terminal.find('\r'); at != std::string::npos;) {
        const size_t next = terminal.find('\r', at + 1);
        std::string text = terminal.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        for (size_t clear = text.find(CLEAR_TO_END); clear != std::string::npos; clear = text.find(CLEAR_TO_END))
            text.erase(clear, 3);
        if (!text.empty())
            redraws.push_back(text);
        at = next;
    }
    return redraws;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

TEST(ToolProgress, BarsFitTheTerminalAndNeverScroll)
{
    ScratchFolder folder;
    for (int i = 0; i < 6; i++)
        WriteFile(folder / ("payload/FILE" + std::to_string(i) + ".BIN"), RandomBytes(300000, i));
    const std::string archive = folder / "payload.rar";
    ASSERT_EQ(RunCommand("'" + TOOL + "' create -q -o '" + archive + "' -C '" + folder / "payload" + "' .").status, 0);
    for (const unsigned short columns : {40, 200}) {
        const struct {
            const char* what;
            std::vector<std::string> arguments;
            const char* says;   // a part of a full-width bar
        } runs[] = {
            {"create", {TOOL, "create", "-1", "-o", folder / "again.rar", "-C", folder / "payload", "."}, "MB/s"},
            {"extract", {TOOL, "extract", archive, folder / ("out" + std::to_string(columns))}, "files"},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(std::string(r.what) + " in " + std::to_string(columns) + " columns");
            const PtyRun run = RunOnTerminal(r.arguments, columns, folder / "prefix");
            EXPECT_EQ(run.status, 0) << run.terminal;
            EXPECT_EQ(run.terminal.find('\n'), std::string::npos) << run.terminal;
            const std::vector<std::string> redraws = Redraws(run.terminal);
            ASSERT_FALSE(redraws.empty()) << run.terminal;
            for (const std::string& bar : redraws) {
                EXPECT_LT(Characters(bar), columns) << bar;
                EXPECT_EQ(bar.find('['), 0u) << bar;
            }
            if (columns == 200) {
                EXPECT_NE(redraws.front().find("] "), std::string::npos);
                EXPECT_EQ(redraws.front().find("]"), 21u) << "20 cells: " << redraws.front();
                EXPECT_NE(redraws.front().find(r.says), std::string::npos) << redraws.front();
                EXPECT_NE(redraws.front().find("left"), std::string::npos) << redraws.front();
            }
            // Cleared at the end: the last thing written takes the line back.
            const std::string clear = std::string("\r") + CLEAR_TO_END;
            EXPECT_EQ(run.terminal.rfind(clear), run.terminal.size() - clear.size()) << run.terminal;
        }
    }
}

}  // namespace
