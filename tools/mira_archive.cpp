// mira-archive: lists, tests, extracts and creates the archives that the installer carries.
#include <algorithm>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/tool_support.h"

int main(int argc, char** argv)
{
    CLI::App app{"mira-archive: list, test, extract and create RAR 2.0 archives and self-extracting "
                 "installers for the Mirrandel installer."};
    app.require_subcommand(1);
    std::vector<CommandRegistrar*> commands = RegisteredCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CommandRegistrar* a, const CommandRegistrar* b) { return a->order < b->order; });
    for (CommandRegistrar* command : commands)
        command->setup(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return TOOL_USAGE_ERROR;
    }
    return g_exitStatus;
}
