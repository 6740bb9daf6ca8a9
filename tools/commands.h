// A command of mira-archive as the tool's one table of commands (mira_archive.cpp) lists it, in the
// order of --help, with the exit statuses it can end with. Each cmd_*.cpp defines its command's
// two functions.
#pragma once

namespace CLI {
class App;
}

struct Command {
    const char* name;
    const char* help;         // one line for the tool's --help
    unsigned statuses;        // FOR_* bits of exit_status.h
    // Adds the command's arguments, options and text to its subcommand, bound to its own record.
    void (*setup)(CLI::App& command);
    int (*run)();             // the exit status
};

void SetupList(CLI::App& command);
int RunList();
void SetupTest(CLI::App& command);
int RunTest();
void SetupExtract(CLI::App& command);
int RunExtract();
void SetupCreate(CLI::App& command);
int RunCreate();
