// The pixel device from inside the layer: the wait pointer, the metric of push buttons, and the
// entry field's scroll and cursor as input leaves them.
#include "pm_test_support.h"
#include "platform/display/display.h"
#include "platform/pm/button.h"
#include "platform/pm/entry_field.h"
#include "platform/pm/gpi.h"
#include "platform/pm/window_system.h"

namespace {

// How many of the picture's opaque pixels stand on the image at (x, yTop) in desktop pixels.
int PixelsOfPicture(const PixelImage& image, const PointerImage& picture, LONG x, LONG yTop, int& opaque)
{
    int same = 0;
    opaque = 0;
    for (int row = 0; row < picture.cy; row++) {
        for (int col = 0; col < picture.cx; col++) {
            const int8_t p = picture.pixels[static_cast<size_t>(row * picture.cx + col)];
            if (p == POINTER_TRANSPARENT || p == POINTER_INVERTED)
                continue;
            opaque++;
            const LONG imageRow = image.cy - yTop + row;
            const uint32_t shown = image.pixels[static_cast<size_t>(imageRow * image.cx + x + col)];
            same += shown == pm::GpiRgbOfColour(p) ? 1 : 0;
        }
    }
    return same;
}

// The wait pointer is the pointer: drawn with its hot spot where the pointer is (the desktop's
// middle until the mouse moves it), only while it is set, and left out for a display that shows
// its own pointer, which is told the program is busy instead. The window under it stays as drawn.
TEST_F(PmTest, WaitPointerIsDrawnAtThePointerOnlyWhileSet)
{
    const MainWindow w = CreateMainWindow(hab);
    const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    const PointerImage* picture = pm::PointerPicture(wait);
    ASSERT_NE(picture, nullptr);
    const pm::Window& desktop = *pm::Find(HWND_DESKTOP);
    // A press and release on a cell at the desktop's lower left moves the pointer there, and does
    // nothing else.
    const int col = 3;   // the picture whole on the desktop
    const int row = desktop.cy / OS2EMU_CELL_CY - 2;
    LONG movedX = 0;
    LONG movedY = 0;
    pm::PixelOfCell(col, row, movedX, movedY);
    struct Case {
        const char* name;
        bool moveMouse;
        HPOINTER pointer;
        bool withPointer;
        bool drawn;
    };
    const Case cases[] = {
        {"wait, in the middle", false, wait, true, true},
        {"arrow", false, arrow, true, false},
        {"wait, a display with its own pointer", false, wait, false, false},
        {"wait, moved by the mouse", true, wait, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.moveMouse) {
            Os2EmuSetScript("drag " + std::to_string(col) + " " + std::to_string(row) + " " + std::to_string(col) + " " +
                            std::to_string(row) + "\nkey Esc\n");
            onClientMessage = [](HWND client, ULONG msg, MPARAM, MPARAM) {
                if (msg == WM_COMMAND)
                    WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
            };
            RunUntilQuit(hab);
        }
        const LONG x = (c.moveMouse ? movedX : desktop.cx / 2) - picture->hotX;
        const LONG yTop = (c.moveMouse ? movedY : desktop.cy / 2) + picture->hotY;
        ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, arrow));
        PixelImage plain;
        pm::RenderPixels(plain);
        ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, c.pointer));
        PixelImage image;
        pm::RenderPixels(image, c.withPointer);
        EXPECT_EQ(image.waitPointer, c.pointer == wait);
        int opaque = 0;
        const int same = PixelsOfPicture(image, *picture, x, yTop, opaque);
        ASSERT_GT(opaque, 100);
        if (c.drawn)
            EXPECT_EQ(same, opaque);
        else
            EXPECT_LT(same, opaque / 2);
        // Away from the pointer the window is as drawn without it: at the lower left, all of it.
        if (c.moveMouse) {
            const RECTL frame = pm::DesktopRectOf(*pm::Find(w.frame));
            for (LONG py = frame.yBottom; py < frame.yTop; py++)
                for (LONG px = frame.xLeft; px < frame.xRight; px++) {
                    const size_t at = static_cast<size_t>((image.cy - 1 - py) * image.cx + px);
                    ASSERT_EQ(image.pixels[at], plain.pixels[at]) << px << "," << py;
                }
        }
    }
}

// The push button's height is made for the system font's line; a font that grew would overrun it.
TEST(PixelPaint, SystemFontLineFitsThePushButtonMetric)
{
    PixelImage scratch;
    ResizePixels(scratch, 1, 1);
    pm::PresentationSpace ps;
    pm::GpiOpen(ps, scratch);
    const LONG line = pm::GpiLineHeight(ps, pm::GpiFont{});
    pm::GpiClose(ps);
    EXPECT_LE(line, pm::SYSTEM_FONT_LINE_CY);
    EXPECT_GE(line, pm::SYSTEM_FONT_LINE_CY - 2) << "the metric leaves more room than the font needs";
}

void Key(HWND hwnd, USHORT vk)
{
    WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk));
}

// Opens the pixel display, on which the main window is made.
class PixelPmTest : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        Os2EmuSelectDisplay(OS2EMU_DISPLAY_PIXELS);
        CurrentDisplay();
        w = CreateMainWindow(hab);
    }
    RECTL EntryRect() const { return pm::DesktopRectOf(*pm::Find(w.entry)); }
    MainWindow w;
};

constexpr LONG ENTRY_MARGIN = 4;   // ES_MARGIN's room on either side of the text

// The field's scroll in pixels follows the cursor as keys move it, whatever the cell device's
// scroll is, and drawing either device changes nothing.
TEST_F(PixelPmTest, EntryFieldScrollsInPixelsByInputNotByPainting)
{
    const std::string text(60, 'W');
    ASSERT_TRUE(WinSetWindowText(w.entry, text.c_str()));
    const pm::EntryFieldState& e = pm::EntryOf(*pm::Find(w.entry));
    PixelImage scratch;
    ResizePixels(scratch, 1, 1);
    pm::PresentationSpace ps;
    pm::GpiOpen(ps, scratch);
    const LONG textWidth = pm::GpiTextWidth(ps, text, pm::GpiFont{}, false);
    pm::GpiClose(ps);
    const RECTL r = EntryRect();
    const LONG inside = r.xRight - r.xLeft - 2 * ENTRY_MARGIN;
    ASSERT_GT(textWidth, inside);
    // The cursor behind the last character, its one-pixel bar just inside the right edge.
    EXPECT_EQ(e.scrollX, textWidth + 1 - inside);
    const size_t cells = e.firstVisible;
    EXPECT_GT(cells, 0u);

    PixelImage before;
    pm::RenderPixels(before);
    CellBuffer screen;
    pm::RenderScreen(screen);
    PixelImage after;
    pm::RenderPixels(after);
    EXPECT_EQ(before.pixels, after.pixels) << "the pixel picture depends on the cell drawing";
    EXPECT_EQ(e.firstVisible, cells);
    EXPECT_EQ(e.scrollX, textWidth + 1 - inside);

    Key(w.entry, VK_HOME);
    EXPECT_EQ(e.scrollX, 0);
    EXPECT_EQ(e.firstVisible, 0u);
    // Moving right inside the view scrolls nothing; End scrolls back to the end.
    Key(w.entry, VK_RIGHT);
    EXPECT_EQ(e.scrollX, 0);
    Key(w.entry, VK_END);
    EXPECT_EQ(e.scrollX, textWidth + 1 - inside);
    EXPECT_EQ(e.firstVisible, cells);
}

// Inserting shows a thin bar, overwriting a block over the character it replaces (drawn inverted
// inside it), on both devices.
TEST_F(PixelPmTest, OverwriteModeShowsABlockCursor)
{
    ASSERT_TRUE(WinSetWindowText(w.entry, "MMM"));
    Key(w.entry, VK_HOME);
    PixelImage scratch;
    ResizePixels(scratch, 1, 1);
    pm::PresentationSpace ps;
    pm::GpiOpen(ps, scratch);
    const LONG letter = pm::GpiTextWidth(ps, "M", pm::GpiFont{}, false);
    pm::GpiClose(ps);
    const RECTL r = EntryRect();
    auto render = [] {
        PixelImage image;
        pm::RenderPixels(image);
        return image;
    };
    // The columns of the field in which the picture differs from the one without the cursor.
    auto changedColumns = [&](const PixelImage& a, const PixelImage& b, int& changed) {
        LONG x0 = r.xRight;
        LONG x1 = r.xLeft;
        changed = 0;
        for (LONG y = r.yBottom; y < r.yTop; y++)
            for (LONG x = r.xLeft; x < r.xRight; x++) {
                const size_t at = static_cast<size_t>((a.cy - 1 - y) * a.cx + x);
                if (a.pixels[at] != b.pixels[at]) {
                    changed++;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                }
            }
        return std::max<LONG>(0, x1 - x0);
    };
    WinSetFocus(HWND_DESKTOP, w.frame);
    const PixelImage unfocused = render();
    WinSetFocus(HWND_DESKTOP, w.entry);
    struct Case {
        bool overwrite;
        bool block;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.overwrite ? "overwrite" : "insert");
        if (pm::EntryOf(*pm::Find(w.entry)).overwrite != c.overwrite)
            Key(w.entry, VK_INSERT);
        CellBuffer screen;
        pm::RenderScreen(screen);
        ASSERT_TRUE(screen.cursorVisible);
        EXPECT_EQ(screen.cursorBlock, c.block);
        int changed = 0;
        const LONG columns = changedColumns(unfocused, render(), changed);
        if (c.block) {
            EXPECT_EQ(columns, letter);
            EXPECT_GT(changed, letter * 10) << "a block as high as the line";
        } else {
            EXPECT_EQ(columns, 1);
        }
    }
}

}  // namespace
