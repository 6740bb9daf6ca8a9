// Choosing the display from the environment, and the headless desktop's size.
#include <unistd.h>

#include <cstdlib>

#include "pm_test_support.h"

namespace {

TEST(PmDisplayTest, EnvironmentChoosesTheDisplayAndItsSize)
{
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        GTEST_SKIP() << "needs to run without a terminal, as under ctest";
    struct Case {
        const char* display;   // OS2DISPLAY
        const char* screen;    // OS2SCREEN
        LONG cx;
        LONG cy;
    };
    // Tests run without a terminal, so an unset OS2DISPLAY, an unknown one, and a terminal that
    // cannot be opened all come to the headless display.
    const Case cases[] = {
        {nullptr, nullptr, 800, 480},        {"headless", "120x40", 960, 640}, {"terminal", "80x25", 640, 400},
        {"bogus", nullptr, 800, 480},        {"headless", "5x5", 800, 480},    {"headless", "wide", 800, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " " + (c.screen ? c.screen : "(unset)"));
        c.display != nullptr ? setenv("OS2DISPLAY", c.display, 1) : unsetenv("OS2DISPLAY");
        c.screen != nullptr ? setenv("OS2SCREEN", c.screen, 1) : unsetenv("OS2SCREEN");
        Os2EmuReset();
        Os2EmuSelectDisplay(OS2EMU_DISPLAY_DEFAULT);
        Os2EmuSetScript("");
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), c.cx);
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), c.cy);
        EXPECT_EQ(static_cast<LONG>(Os2EmuScreen().size()), c.cy / OS2EMU_CELL_CY);
    }
    unsetenv("OS2DISPLAY");
    unsetenv("OS2SCREEN");
    Os2EmuReset();
}

}  // namespace
