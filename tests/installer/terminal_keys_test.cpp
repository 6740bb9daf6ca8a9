// The installer on the terminal display in a pseudo-terminal, typed at as a terminal types: raw
// bytes under no locale, the C locale and a UTF-8 one, with descriptions that lack keys the
// terminal sends. A character the locale cannot decode must not stop the keys after it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/installer/installer_run.h"

namespace {

constexpr int TERMINAL_COLS = 110;
constexpr int TERMINAL_ROWS = 36;
// Not a time the test measures: the limit after which a program that takes no more keys fails.
constexpr int GIVE_UP_MS = 60000;

struct TerminalRun {
    bool shown = false;     // the target field came on the screen
    bool ended = false;     // the program ended by itself
    int exitCode = -1;
    std::string screen;     // all it wrote to the terminal
};

// Runs the installer in a pseudo-terminal with only `env` set, types `bytes` once the target field
// is on the screen, and waits for it to end.
TerminalRun TypeIntoInstaller(const std::string& installer, const std::vector<std::pair<std::string, std::string>>& env,
                              const std::string& bytes)
{
    TerminalRun run;
    struct winsize size = {};
    size.ws_col = TERMINAL_COLS;
    size.ws_row = TERMINAL_ROWS;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0)
        return run;
    if (child == 0) {
        clearenv();
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        execl(installer.c_str(), installer.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool typed = false;
    bool gaveUp = false;
    int waited = 0;
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        constexpr int STEP_MS = 100;
        const int ready = poll(&p, 1, STEP_MS);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;   // the program ended and closed the terminal
            run.screen.append(buffer, static_cast<size_t>(got));
        } else if ((waited += STEP_MS) >= GIVE_UP_MS) {
            gaveUp = true;
            break;
        }
        if (!typed && run.screen.find("MIRA") != std::string::npos) {
            run.shown = true;
            typed = write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        }
    }
    if (gaveUp)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    run.ended = !gaveUp;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(master);
    return run;
}

TEST(TerminalKeys, RawBytesUnderEveryLocaleInstallIntoTheTypedTarget)
{
    ScratchFolder tree;
    StageSample(tree / "payload");
    const ProcessResult made = RunProcess({MIRA_ARCHIVE_TOOL, "create", "-q", "--sfx", MIRA_INSTALL_STUB, "-o",
                                           tree / "INSTALL.EXE", "-C", tree / "payload", "."},
                                          {}, tree.Root());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto sample = FilesUnder(tree / "payload");

    // End as vt220 and the linux console send it (vt100's and xterm's descriptions have no such
    // End), é and Ü, a byte no UTF-8 has, the euro sign (no code page 850 form), a key sequence of
    // no key, then Enter. The field then reads C:\MIRAéÜ, in code page 850.
    const std::string utf8 = "\033[4~" "\xc3\xa9" "\xff" "\xc3\x9c" "\xe2\x82\xac" "\033[99~" "\r";
    // The same in the 8-bit code page a locale names (the locale need not be installed).
    const std::string latin9 = "\033[4~" "\xe9" "\xdc" "\xa4" "\033[99~" "\r";
    const std::string target = "C:\\MIRA\x82\x9a";
    struct Case {
        const char* term;
        const char* localeVariable;   // null: no locale at all
        const char* locale;
        const std::string& typed;
    };
    const Case cases[] = {
        {"vt100", nullptr, nullptr, utf8},
        {"vt220", "LANG", "C", utf8},
        {"xterm", "LC_ALL", "C.UTF-8", utf8},
        {"screen", "LC_CTYPE", "C.UTF-8", utf8},
        {"vt220", "LANG", "de_DE.ISO-8859-15", latin9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + c.term + " " + (c.locale != nullptr ? c.locale : "(no locale)"));
        std::filesystem::remove_all(tree / "prefix");
        std::vector<std::pair<std::string, std::string>> env = {{"TERM", c.term}, {"OS2PREFIX", tree / "prefix"}};
        if (c.localeVariable != nullptr)
            env.emplace_back(c.localeVariable, c.locale);
        const TerminalRun run = TypeIntoInstaller(tree / "INSTALL.EXE", env, c.typed);
        if (!run.shown || !run.ended) {
            ADD_FAILURE() << (run.shown ? "the installer took no key after the bytes it could not decode"
                                        : "the target field never came on the screen");
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.screen.substr(run.screen.size() > 600 ? run.screen.size() - 600 : 0);
        Machine m(tree);
        EXPECT_EQ(FilesUnder(m.Host(target)), sample);
        // Nothing else was made: no folder of a garbled or a cut name beside it.
        size_t folders = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tree / "prefix/drive_c"))
            folders++;
        EXPECT_EQ(folders, 1u);
    }
}

}  // namespace
