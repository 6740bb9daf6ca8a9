// An exit-status table as both tools' --help shows it: "Exit status:", then "  CODE  MEANING" a
// line, a long meaning wrapped and indented under itself.
#pragma once

#include <string>

// Starts the text of a table.
std::string StatusHeading();
// One row of it.
std::string StatusLine(int code, const std::string& meaning);
