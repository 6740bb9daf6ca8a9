/*
 * Formats exit-status rows, wrapping each meaning greedily at spaces. Width is counted in bytes.
 */
#include "tools/status_lines.h"

#include <cstdio>

namespace {
constexpr size_t HELP_WIDTH = 100;
constexpr size_t MEANING_INDENT = 6;   // "  CODE "
}  // namespace

std::string StatusHeading() { return "Exit status:\n"; }

std::string StatusLine(int code, const std::string& meaning)
{
    char number[16];
    // Two spaces, three padded digits and one space make the six columns of MEANING_INDENT; a
    // longer code would shift its first line.
    std::snprintf(number, sizeof number, "  %-3d ", code);
    std::string text = number;
    size_t column = MEANING_INDENT;
    for (size_t start = 0; start < meaning.size();) {
        size_t end = meaning.find(' ', start);
        if (end == std::string::npos)
            end = meaning.size();
        const std::string word = meaning.substr(start, end - start);
        // The 1 is the joining space. A word too long for any line is still placed whole, on a
        // line of its own.
        if (column > MEANING_INDENT && column + 1 + word.size() > HELP_WIDTH) {
            text += '\n';
            text.append(MEANING_INDENT, ' ');
            column = MEANING_INDENT;
        } else if (column > MEANING_INDENT) {
            text += ' ';
            column++;
        }
        text += word;
        column += word.size();
        start = end + 1;
    }
    text += '\n';
    return text;
}
