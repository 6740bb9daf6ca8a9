// Names escaped for a terminal: control characters and broken UTF-8 written as escapes, every
// other character as it is.
#include <gtest/gtest.h>

#include <string>

#include "tools/shown_name.h"

namespace {

TEST(ShownName, EscapesWhatWouldSteerATerminalAndKeepsTheRest)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"A\aB\bC\tD\nE\vF\fG\rH", "A\\aB\\bC\\tD\\nE\\vF\\fG\\rH"},
        {"\x1b[31mRED", "\\x1b[31mRED"},
        {"DEL\x7f", "DEL\\x7f"},
        {"\x01\x1f", "\\x01\\x1f"},
        {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},   // é, ─, an emoji
        {"C1 \xc2\x9b and \xc2\x80", "C1 \\u009b and \\u0080"},
        {"\xc2\xa0", "\xc2\xa0"},                             // U+00A0, just past the C1 controls
        {"bad \xff byte", "bad \\xff byte"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},                   // a sequence the text ends in
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"stray \x80", "stray \\x80"},
    };
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(ShownName(cases[i].text), cases[i].shown) << "case " << i;
}

}  // namespace
