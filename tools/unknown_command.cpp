/*
 * Prints one line on standard error; the typed word goes through ShownName, the command list
 * unchanged.
 */
#include "tools/unknown_command.h"

#include <cstdio>

#include "tools/shown_name.h"

void ReportUnknownCommand(const char* program, const std::string& word, const std::string& names)
{
    std::fprintf(stderr, "%s: '%s' is not a command; the commands are: %s (see --help)\n", program,
                 ShownName(word).c_str(), names.c_str());
}
