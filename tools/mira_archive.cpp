// mira-archive: lists, tests, extracts and creates the archives that the installer carries.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/tool_support.h"

namespace {

// The exit status for arguments that do not parse: the command's own when one was named.
int UsageStatus(const std::vector<std::pair<CLI::App*, int>>& commands)
{
    for (const auto& [command, status] : commands) {
        if (command->parsed())
            return status;
    }
    return TOOL_USAGE_ERROR;
}

// The first argument when it is meant for a command that does not exist; nullptr otherwise.
const char* UnknownCommand(const CLI::App& app, int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return nullptr;
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == argv[1])
            return nullptr;
    }
    return argv[1];
}

std::string CommandNames(const CLI::App& app)
{
    std::string names;
    for (const CLI::App* command : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit is a full disk: the write fails (EFBIG) and the command ends as on one,
    // removing what it cut short, rather than dying of the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"mira-archive: list, test, extract and create RAR 2.0 archives and self-extracting "
                 "installers for the Mirrandel installer."};
    app.require_subcommand(1);
    app.footer("Exit status: each command's --help gives its table. Every command exits with 74 when standard\n"
               "output cannot be written and nothing else failed.");
    std::vector<CommandRegistrar*> registered = RegisteredCommands();
    std::sort(registered.begin(), registered.end(),
              [](const CommandRegistrar* a, const CommandRegistrar* b) { return a->order < b->order; });
    std::vector<std::pair<CLI::App*, int>> commands;
    for (CommandRegistrar* command : registered)
        commands.emplace_back(command->setup(app), command->usageStatus);
    app.set_version_flag("--version", ToolVersionText("mira-archive"), "print the version and exit");
    if (const char* unknown = UnknownCommand(app, argc, argv); unknown != nullptr) {
        std::fprintf(stderr, "mira-archive: '%s' is not a command; the commands are: %s (see --help)\n", unknown,
                     CommandNames(app).c_str());
        return FinishOutput("mira-archive", TOOL_USAGE_ERROR);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::RequiredError& e) {
        app.exit(e);
        if (argc < 2)
            std::fprintf(stderr, "The commands are: %s\n", CommandNames(app).c_str());
        return FinishOutput("mira-archive", UsageStatus(commands));
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return FinishOutput("mira-archive", UsageStatus(commands));
    }
    return FinishOutput("mira-archive", g_exitStatus);
}
