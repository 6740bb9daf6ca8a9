// Moving a frame as the user does: a drag of its title bar, the system menu's Move and Alt+F7
// with the arrow keys, Enter and Esc; the frame stays on the screen, and a message box moves only
// when its style says so.
#include <algorithm>
#include <functional>

#include "pm_test_support.h"
#include "platform/pm/window_system.h"

namespace {

using PmMoveTest = PmTest;

// Ends the loop at the first command (Esc, the Exit accelerator, once no move takes it).
void QuitOnCommand()
{
    onClientMessage = [](HWND client, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_COMMAND)
            WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
    };
}

std::string Drag(int col0, int row0, int col1, int row1)
{
    return "drag " + std::to_string(col0) + " " + std::to_string(row0) + " " + std::to_string(col1) + " " +
           std::to_string(row1);
}

TEST_F(PmMoveTest, TitleBarDragAndKeyboardMoveKeepTheFrameOnTheScreen)
{
    constexpr LONG CX = OS2EMU_CELL_CX;
    constexpr LONG CY = OS2EMU_CELL_CY;
    struct Place {
        LONG x;
        LONG y;
    };
    struct Case {
        const char* name;
        // The script from the title bar's middle cell; where the frame goes from (x, y), with the
        // highest and the rightmost places that keep it on the desktop.
        std::function<std::string(int col, int row)> script;
        std::function<Place(LONG x, LONG y, LONG right, LONG top)> place;
    };
    const Case cases[] = {
        {"drag by the title", [](int c, int r) { return Drag(c, r, c - 10, r + 3); },
         [](LONG x, LONG y, LONG, LONG) { return Place{x - 10 * CX, y - 3 * CY}; }},
        {"drag past the top left corner", [](int c, int r) { return Drag(c, r, 0, 0); },
         [](LONG, LONG, LONG, LONG top) { return Place{0, top}; }},
        {"drag past the bottom right corner", [](int c, int r) { return Drag(c, r, 99, 29); },
         [](LONG, LONG, LONG right, LONG) { return Place{right, 0}; }},
        {"drag on the client", [](int c, int r) { return Drag(c, r + 8, c - 10, r + 3); },
         [](LONG x, LONG y, LONG, LONG) { return Place{x, y}; }},
        {"Alt+F7, arrows, Enter", [](int, int) { return "key Alt+F7\nkey Right 3\nkey Up\nkey Enter"; },
         [](LONG x, LONG y, LONG, LONG) { return Place{x + 3 * CX, y + CY}; }},
        {"Alt+F7, arrows, Esc", [](int, int) { return "key Alt+F7\nkey Right 3\nkey Down\nkey Esc"; },
         [](LONG x, LONG y, LONG, LONG) { return Place{x, y}; }},
        {"Move item, arrows, Enter", [](int, int) { return "menu 32769\nkey Left 2\nkey Down\nkey Enter"; },
         [](LONG x, LONG y, LONG, LONG) { return Place{x - 2 * CX, y - CY}; }},
        {"system menu by keys, Move by its mnemonic", [](int, int) { return "key Alt+Space\nkey m\nkey Left\nkey Enter"; },
         [](LONG x, LONG y, LONG, LONG) { return Place{x - CX, y}; }},
        {"arrows past the top", [](int, int) { return "key Alt+F7\nkey Up 40\nkey Enter"; },
         [](LONG x, LONG, LONG, LONG top) { return Place{x, top}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const MainWindow w = CreateMainWindow(hab);
        const pm::Window& frame = *pm::Find(w.frame);
        const pm::Window& desktop = *pm::Find(HWND_DESKTOP);
        const Place expected = c.place(frame.x, frame.y, desktop.cx - frame.cx, desktop.cy - frame.cy);
        const CellRect title = pm::CellsOfWindow(*pm::Find(WinWindowFromID(w.frame, FID_TITLEBAR)));
        const std::string script = c.script((title.col0 + title.col1) / 2, title.row0);
        // Esc ends the case with the Exit accelerator once no move takes it.
        Os2EmuSetScript(script + "\nkey Esc\n");
        QuitOnCommand();
        RunUntilQuit(hab);
        EXPECT_EQ(frame.x, expected.x) << script;
        EXPECT_EQ(frame.y, expected.y) << script;
        EXPECT_EQ(CommandsOf(w.client).size(), 1u) << "the Esc that ends the case is the only command";
    }
}

TEST_F(PmMoveTest, MessageBoxMovesOnlyWithMbMoveable)
{
    struct Case {
        ULONG style;
        bool moves;
    };
    for (const Case c : {Case{MB_OK, false}, Case{MB_OK | MB_MOVEABLE, true}}) {
        SCOPED_TRACE(c.moves ? "MB_MOVEABLE" : "fixed");
        TearDown();
        SetUp();
        // Alt+F7 and Right, then Enter: the move's end where one began, else the OK button.
        Os2EmuSetScript("key Alt+F7\nkey Right\nkey Enter\nkey Enter\n");
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Text", "Caption", 0, c.style), MBID_OK);
        const std::vector<std::string> lines = Os2EmuTranscript();
        const bool moved = std::any_of(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("frame moved to ", 0) == 0; });
        EXPECT_EQ(moved, c.moves);
    }
}

}  // namespace
