// The terminal display's tiparm, which hands its parameters on to the library loaded on use: each
// read as the capability string asks for it, numbers and strings, in any order of use.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CursesCalls, TiparmHandsOnNumbersAndStringsAsTheCapabilityUsesThem)
{
    EXPECT_EQ(std::string(tiparm("\x1b[%p1%d q", 2)), "\x1b[2 q");
    EXPECT_EQ(std::string(tiparm("%p2%d;%p1%d", 3, 40)), "40;3");
    EXPECT_EQ(std::string(tiparm("<%p1%s|%p2%d>", "ab", 7)), "<ab|7>");
    EXPECT_EQ(std::string(tiparm("%p9%d", 1, 2, 3, 4, 5, 6, 7, 8, 9)), "9");
    EXPECT_EQ(std::string(tiparm("none")), "none");
}

}  // namespace
