// The one answer of both tools to a word that is not one of their commands.
#pragma once

#include <string>

// "PROGRAM: 'WORD' is not a command; the commands are: NAMES (see --help)" on standard error.
void ReportUnknownCommand(const char* program, const std::string& word, const std::string& names);
