// mira-archive: lists, tests, extracts and creates the archives that the installer carries.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/commands.h"
#include "tools/exit_status.h"
#include "tools/tool_support.h"
#include "tools/unknown_command.h"

namespace {

// Registration, help, the unknown-command check and dispatch all loop over this table, so a row is
// what makes a command known to main.
constexpr Command COMMANDS[] = {
    {"list", "List the entries of an archive or installer.", FOR_LIST, SetupList, RunList},
    {"test", "Decode every entry of an archive or installer and check it.", FOR_TEST, SetupTest, RunTest},
    {"extract", "Extract an archive or installer as the installer does.", FOR_EXTRACT, SetupExtract, RunExtract},
    {"create", "Create an archive, or an installer from a stub.", FOR_CREATE, SetupCreate, RunCreate},
};

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit is a full disk: the write fails (EFBIG) and the command ends as on one,
    // removing what it cut short, rather than dying of the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"mira-archive: list, test, extract and create RAR 2.0 archives and self-extracting "
                 "installers for the Mirrandel installer."};
    // A run without a command fails in parse and ends in the ParseError handler below.
    app.require_subcommand(1);
    app.footer(ExitStatusHelp(FOR_ALL) + "Each command's --help gives the statuses it ends with.\n");
    app.set_version_flag("--version", ToolVersionText("mira-archive"), "print the version and exit");
    std::string names;
    for (const Command& command : COMMANDS) {
        CLI::App* sub = app.add_subcommand(command.name, command.help);
        command.setup(*sub);
        // Runs after setup, because it reads back the footer that setup may have set and appends
        // the status table to it.
        sub->footer(sub->get_footer() + "\n" + ExitStatusHelp(command.statuses));
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    }
    // Checked before parsing, so a mistyped command is answered with the list of names. A first
    // argument starting with a dash is left to the parser; an empty one counts as unknown.
    if (argc >= 2 && argv[1][0] != '-' &&
        std::none_of(std::begin(COMMANDS), std::end(COMMANDS),
                     [&](const Command& c) { return std::strcmp(c.name, argv[1]) == 0; })) {
        ReportUnknownCommand("mira-archive", argv[1], names);
        return FinishOutput("mira-archive", STATUS_USAGE);
    }
    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError. Their
        // handlers must stand before the ParseError one, or --help would end with STATUS_USAGE.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return FinishOutput("mira-archive", app.exit(e));
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; its own code is dropped in favour of STATUS_USAGE.
        app.exit(e);
        if (argc < 2)
            std::fprintf(stderr, "The commands are: %s\n", names.c_str());
        return FinishOutput("mira-archive", STATUS_USAGE);
    }
    for (const Command& command : COMMANDS) {
        // The command runs outside the try block, after all options are parsed, and its status
        // passes through FinishOutput so that lost output cannot end as success.
        if (app.got_subcommand(command.name))
            return FinishOutput("mira-archive", command.run());
    }
    return FinishOutput("mira-archive", STATUS_USAGE);
}
