// mira-archive: lists, tests, extracts and creates the archives that the installer carries.
#include <algorithm>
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

}  // namespace

int main(int argc, char** argv)
{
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return FinishOutput("mira-archive", UsageStatus(commands));
    }
    return FinishOutput("mira-archive", g_exitStatus);
}
