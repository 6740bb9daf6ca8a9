// The pixel device from inside the layer: the wait pointer is drawn in the middle of the busy
// window, as the system's hourglass, and only while it is set.
#include "pm_test_support.h"
#include "platform/pm/button.h"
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

TEST_F(PmTest, WaitPointerIsDrawnInTheMiddleOfTheBusyWindowOnlyWhileSet)
{
    const MainWindow w = CreateMainWindow(hab);
    const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    const PointerImage* picture = pm::PointerPicture(wait);
    ASSERT_NE(picture, nullptr);
    const RECTL frame = pm::DesktopRectOf(*pm::Find(w.frame));
    const LONG x = (frame.xLeft + frame.xRight) / 2 - picture->hotX;
    const LONG yTop = (frame.yBottom + frame.yTop) / 2 + picture->hotY;
    struct Case {
        HPOINTER pointer;
        bool drawn;
    };
    for (const Case& c : {Case{wait, true}, Case{WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), false}}) {
        SCOPED_TRACE(c.drawn ? "wait" : "arrow");
        ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, c.pointer));
        PixelImage image;
        pm::RenderPixels(image);
        int opaque = 0;
        const int same = PixelsOfPicture(image, *picture, x, yTop, opaque);
        ASSERT_GT(opaque, 100);
        if (c.drawn)
            EXPECT_EQ(same, opaque);
        else
            EXPECT_LT(same, opaque / 2);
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

}  // namespace
