// Choosing the display from the environment, the headless desktop's size, and where the shell
// puts the main window on desktops of every size.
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

// The shell centres the window when it fits; on a desktop too small for it the bottom (or the
// right side) is cut, so the title bar, the menu and the caption stay in sight.
TEST(PmDisplayTest, ShellCentresTheMainWindowAndKeepsItsTopInSight)
{
    struct Case {
        const char* screen;   // OS2SCREEN
        int col;              // the frame's top left cell
        int row;
    };
    // The frame is 470 x 282 pixels: 59 x 18 cells.
    const Case cases[] = {
        {"100x30", 20, 6},   // fits: centred, snapped to whole cells
        {"59x18", 0, 0},     // just fits
        {"80x12", 10, 0},    // too low: top row at the top, centred across
        {"40x10", 0, 0},     // too low and too narrow
    };
    setenv("OS2DISPLAY", "headless", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        setenv("OS2SCREEN", c.screen, 1);
        Os2EmuReset();
        Os2EmuSelectDisplay(OS2EMU_DISPLAY_DEFAULT);
        Os2EmuSetScript("");
        const HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        const MainWindow w = CreateMainWindow(hab);
        const std::vector<std::string> screen = Os2EmuScreen();
        ASSERT_GT(static_cast<int>(screen.size()), c.row + 3);
        // Box-drawing characters take three bytes in a line, blanks one.
        EXPECT_EQ(screen[c.row].find("┌"), static_cast<size_t>(c.col)) << screen[c.row];
        EXPECT_NE(screen[c.row + 1].find("Install"), std::string::npos);
        EXPECT_NE(screen[c.row + 2].find("Option"), std::string::npos);
        EXPECT_TRUE(ScreenHas("Mirrandel  V.2.36"));
        for (int row = 0; row < c.row; row++)
            EXPECT_EQ(screen[row], "") << "row " << row;

        // Moved by the program, the frame stays where it was put when it is sized again.
        ASSERT_TRUE(WinSetWindowPos(w.frame, HWND_TOP, 8, 16, 0, 0, SWP_MOVE));
        ASSERT_TRUE(WinSetWindowPos(w.frame, HWND_TOP, 0, 0, 400, 200, SWP_SIZE));
        SWP frame;
        ASSERT_TRUE(WinQueryWindowPos(w.frame, &frame));
        EXPECT_EQ(frame.x, 8);
        EXPECT_EQ(frame.y, 16);
    }
    unsetenv("OS2DISPLAY");
    unsetenv("OS2SCREEN");
    Os2EmuReset();
}

}  // namespace
