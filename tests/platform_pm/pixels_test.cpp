// The installer on the headless pixel display: the PNGs that `screen png` writes show the window
// at the design's pixel coordinates. Each run gets an emulated machine of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/pixel_image.h"
#include "platform/pm/button.h"
#include "platform/pm/gpi.h"
#include "platform/pm/pointer_file.h"
#include "resources/resources.h"
#include "tests/platform_pm/sample_installer.h"
#include "tests/support/host_files.h"
#include "tests/support/run_command.h"

namespace {

constexpr uint32_t DESKTOP = 0x008080;
constexpr uint32_t PALE_GRAY = 0xCCCCCC;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t DARK_GRAY = 0x808080;
constexpr uint32_t RED = 0xFF0000;
// The main window: 470 wide, 250 high plus title bar and menu; its dialog border.
constexpr int FRAME_CX = 470;
constexpr int FRAME_CY = 250 + 16 + 16;
constexpr int BORDER_CX = 8;
constexpr int BORDER_CY = 16;
// The About dialog: 215 x 85 dialog units of 2 pixels, the icon item at (17, 55).
constexpr int DIALOG_CX = 430;
constexpr int DIALOG_CY = 170;
constexpr int ICON_X = 34;
constexpr int ICON_Y = 110;
constexpr int ICON_CY = 32;

struct Box {
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;   // exclusive
    int y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Cx() const { return x1 - x0; }
    int Cy() const { return y1 - y0; }
};

uint32_t At(const PixelImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.cx) + static_cast<size_t>(x)];
}

// The box of the pixels in [x0, x1) x [y0, y1) (image rows) for which `take` holds.
template <typename Take>
Box BoxOf(const PixelImage& image, int x0, int y0, int x1, int y1, Take take)
{
    Box b;
    for (int y = std::max(0, y0); y < std::min(image.cy, y1); y++)
        for (int x = std::max(0, x0); x < std::min(image.cx, x1); x++)
            if (take(At(image, x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

bool IsBlack(uint32_t p) { return p == BLACK; }

bool IsInk(uint32_t p)   // text: darker than the pale gray it stands on
{
    return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
}

class PixelDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CommandRun made = MakeSampleInstaller(dir_);
        ASSERT_EQ(made.status, 0) << made.output;
    }

    // Runs the installer with the script on the pixel display; the transcript.
    std::string Run(const std::string& script, const std::string& screen = "800x480")
    {
        std::ofstream(dir_ + "/input.txt") << script;
        const CommandRun run =
            RunCommand("cd '" + dir_ + "' && OS2PREFIX='" + dir_ + "/prefix' OS2DISPLAY=pixels OS2SCREEN=" + screen +
                       " OS2INPUT=input.txt OS2TRANSCRIPT=transcript.txt ./INSTALL.EXE >/dev/null 2>&1");
        EXPECT_EQ(run.status, 86) << "the script should end while the window waits";
        std::ifstream in(dir_ + "/transcript.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    PixelImage Png(const std::string& name)
    {
        PixelImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(dir_ + "/" + name, image, error)) << name << ": " << error;
        return image;
    }

    // The main frame: the box of what is not desktop.
    static Box Frame(const PixelImage& image)
    {
        return BoxOf(image, 0, 0, image.cx, image.cy, [](uint32_t p) { return p != DESKTOP; });
    }

    ScratchFolder scratch_;                // removed with the fixture
    const std::string dir_ = scratch_.Root();
};

// A control's rectangle in the client (origin lower left) as image rows and columns.
struct Placed {
    int x0, y0, x1, y1;
};
Placed InClient(const Box& frame, int x, int y, int cx, int cy)
{
    const int left = frame.x0 + BORDER_CX + x;
    const int bottom = frame.y1 - BORDER_CY - y;   // the row below the control's lowest row
    return {left, bottom - cy, left + cx, bottom};
}

TEST_F(PixelDisplay, MainWindowHasTheDesignsSizeAndControlsWhereTheDesignPutsThem)
{
    const std::string transcript = Run("screen png main.png\n");
    EXPECT_NE(transcript.find("screen png main.png 800x480"), std::string::npos) << transcript;
    const PixelImage image = Png("main.png");
    ASSERT_EQ(image.cx, 800);
    ASSERT_EQ(image.cy, 480);
    const Box frame = Frame(image);
    ASSERT_FALSE(frame.Empty());
    EXPECT_EQ(frame.Cx(), FRAME_CX);
    EXPECT_EQ(frame.Cy(), FRAME_CY);

    // The entry field (140, 70, 250 x 18): white inside, its sunken edge dark at the top left,
    // the client's pale gray all round it.
    const Placed entry = InClient(frame, 140, 70, 250, 18);
    EXPECT_EQ(At(image, entry.x0 + 100, entry.y0 + 3), WHITE);
    EXPECT_EQ(At(image, entry.x0, entry.y0 + 9), DARK_GRAY);
    EXPECT_EQ(At(image, entry.x0 + 100, entry.y0), DARK_GRAY);
    EXPECT_EQ(At(image, entry.x1 - 1, entry.y0 + 9), WHITE);
    EXPECT_EQ(At(image, entry.x0 - 1, entry.y0 + 9), PALE_GRAY);
    EXPECT_EQ(At(image, entry.x1, entry.y0 + 9), PALE_GRAY);
    EXPECT_EQ(At(image, entry.x0 + 100, entry.y0 - 1), PALE_GRAY);
    EXPECT_EQ(At(image, entry.x0 + 100, entry.y1), PALE_GRAY);

    // The push buttons (10, 10) and (130, 10), 100 x 30: a black outline on the rectangle's edge.
    for (const int x : {10, 130}) {
        const Placed b = InClient(frame, x, 10, 100, 30);
        SCOPED_TRACE("button at " + std::to_string(x));
        for (const auto& [px, py] : {std::pair{b.x0, b.y0 + 15}, {b.x1 - 1, b.y0 + 15}, {b.x0 + 50, b.y0}, {b.x0 + 50, b.y1 - 1}})
            EXPECT_EQ(At(image, px, py), BLACK) << px << "," << py;
        for (const auto& [px, py] : {std::pair{b.x0 - 1, b.y0 + 15}, {b.x1, b.y0 + 15}, {b.x0 + 50, b.y0 - 1}, {b.x0 + 50, b.y1}})
            EXPECT_EQ(At(image, px, py), PALE_GRAY) << px << "," << py;
        // The label's ink is inside the button.
        const Box ink = BoxOf(image, b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4, IsInk);
        EXPECT_FALSE(ink.Empty());
    }

    // The caption, centred in its band (0, 170, 470 x 40: wider than the client, which cuts it
    // on the right), is drawn larger than the label "Installing from" (10, 110, 120 x 20): compare
    // their first letters, capitals both.
    const Placed band = InClient(frame, 0, 170, 470, 40);
    const Box caption = BoxOf(image, band.x0, band.y0, frame.x1 - BORDER_CX, band.y1, IsInk);
    ASSERT_FALSE(caption.Empty());
    EXPECT_LE(std::abs((caption.x0 + caption.x1) / 2 - (band.x0 + band.x1) / 2), 3);
    EXPECT_LE(std::abs((caption.y0 + caption.y1) / 2 - (band.y0 + band.y1) / 2), 4);
    const Placed labelRect = InClient(frame, 10, 110, 120, 20);
    const Box label = BoxOf(image, labelRect.x0, labelRect.y0, labelRect.x1, labelRect.y1, IsInk);
    ASSERT_FALSE(label.Empty());
    const Box bigM = BoxOf(image, caption.x0, band.y0, caption.x0 + 2, band.y1, IsInk);
    const Box smallI = BoxOf(image, label.x0, labelRect.y0, label.x0 + 1, labelRect.y1, IsInk);
    EXPECT_GE(bigM.Cy() * 10, smallI.Cy() * 15) << "caption " << bigM.Cy() << " label " << smallI.Cy();
    // Nothing of the caption or the label spills out of its rectangle.
    EXPECT_TRUE(BoxOf(image, band.x0, band.y1, frame.x1 - BORDER_CX, band.y1 + 10, IsInk).Empty());
    EXPECT_GE(label.x0, labelRect.x0);
}

TEST_F(PixelDisplay, AboutBoxShowsPointer1000AsItsResourceHasIt)
{
    Run("menu 1016\nscreen png about.png\n");
    const PixelImage image = Png("about.png");
    PointerImage pointer;
    std::string error;
    ASSERT_TRUE(ParsePointerFile(MAIN_POINTER, POINTER_FILE_SIZE, pointer, error)) << error;
    ASSERT_EQ(pointer.cx, 32);
    ASSERT_EQ(pointer.cy, 32);
    // The dialog is centred on the main frame; the icon at its place in dialog units.
    const Box frame = Frame(image);
    const int dialogX = frame.x0 + (FRAME_CX - DIALOG_CX) / 2;
    const int dialogBottom = frame.y1 - (FRAME_CY - DIALOG_CY) / 2;
    const int iconLeft = dialogX + ICON_X;
    const int iconTop = dialogBottom - ICON_Y - ICON_CY;
    int opaque = 0;
    for (int y = 0; y < pointer.cy; y++) {
        for (int x = 0; x < pointer.cx; x++) {
            const int8_t p = pointer.pixels[static_cast<size_t>(y * pointer.cx + x)];
            const uint32_t shown = At(image, iconLeft + x, iconTop + y);
            if (p == POINTER_TRANSPARENT) {
                EXPECT_EQ(shown, PALE_GRAY) << x << "," << y;
            } else if (p != POINTER_INVERTED) {
                opaque++;
                EXPECT_EQ(shown, pm::GpiRgbOfColour(p)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 100) << "the picture has hardly anything opaque";
}

TEST_F(PixelDisplay, ErrorBoxShowsItsIconAndButtonAndPngNeedsThePixelDevice)
{
    // A target that cannot be made: the error box, with the red error icon.
    const std::string transcript = Run("key End\nkey Backspace 20\ntype :\nkey Enter\nscreen png error.png\n");
    ASSERT_NE(transcript.find("MB_ERROR"), std::string::npos) << transcript;
    const PixelImage image = Png("error.png");
    const Box red = BoxOf(image, 0, 0, image.cx, image.cy, [](uint32_t p) { return p == RED; });
    ASSERT_FALSE(red.Empty());
    EXPECT_GE(red.Cx(), 8);

    // A size in pixels that is not whole cells is refused and the default kept; a file that
    // cannot be written is said so; the cell display draws no PNG.
    std::ofstream(dir_ + "/input.txt") << "screen png no/such/dir/x.png\n";
    const CommandRun odd = RunCommand("cd '" + dir_ + "' && OS2PREFIX='" + dir_ +
                                      "/prefix' OS2DISPLAY=pixels OS2SCREEN=801x480 OS2INPUT=input.txt ./INSTALL.EXE 2>&1");
    EXPECT_NE(odd.output.find("OS2SCREEN=801x480 is not WIDTHxHEIGHT in pixels"), std::string::npos) << odd.output;
    EXPECT_NE(odd.output.find("screen png no/such/dir/x.png: cannot be written"), std::string::npos) << odd.output;
    const CommandRun cells = RunCommand("cd '" + dir_ + "' && OS2PREFIX='" + dir_ +
                                        "/prefix' OS2DISPLAY=headless OS2INPUT=input.txt ./INSTALL.EXE 2>&1");
    EXPECT_NE(cells.output.find("the headless display draws cells; OS2DISPLAY=pixels draws pixels"), std::string::npos)
        << cells.output;
}

TEST_F(PixelDisplay, MessageBoxButtonHasPmsHeightWithLabelAndFocusMarkInsideTheBevel)
{
    Run("key End\nkey Backspace 20\ntype :\nkey Enter\nscreen png error.png\n");
    const PixelImage image = Png("error.png");
    // The box and its one button are centred on the desktop; the button's outline is the first
    // black below the icon in the middle column.
    const Box red = BoxOf(image, 0, 0, image.cx, image.cy, [](uint32_t p) { return p == RED; });
    ASSERT_FALSE(red.Empty());
    const int mid = image.cx / 2;
    int top = red.y1 + 2;
    while (top < image.cy && At(image, mid, top) != BLACK)
        top++;
    int left = mid;
    while (left > 0 && At(image, left - 1, top) == BLACK)
        left--;
    int right = mid;
    while (right + 1 < image.cx && At(image, right + 1, top) == BLACK)
        right++;
    // The bottom outline: the lowest black of the button's left edge.
    int bottom = top;
    while (bottom + 1 < image.cy && At(image, left, bottom + 1) == BLACK)
        bottom++;
    const int height = bottom - top + 1;
    EXPECT_EQ(height, pm::PUSHBUTTON_CY);
    EXPECT_GE(height, 22);
    EXPECT_GE(right - left + 1, 60);
    // Within the outline (two pixels, the default button's) the bevel's rows and columns carry
    // nothing of the label or the dotted focus mark.
    const int edge = static_cast<int>(pm::BUTTON_OUTLINE + pm::BUTTON_BEVEL);
    const Box inside = BoxOf(image, left + 2, top + 2, right - 1, bottom - 1, IsBlack);
    ASSERT_FALSE(inside.Empty()) << "no label or focus mark";
    EXPECT_GE(inside.y0, top + edge);
    EXPECT_LE(inside.y1, bottom + 1 - edge);
    EXPECT_GE(inside.x0, left + edge);
    EXPECT_LE(inside.x1, right + 1 - edge);
}

TEST_F(PixelDisplay, AboutBoxHasTheMainWindowsDialogBorderAndLeavesItsButtonsAsTheyAre)
{
    Run("screen png main.png\n");
    const PixelImage main = Png("main.png");
    Run("menu 1016\nscreen png about.png\n");
    const PixelImage about = Png("about.png");
    const Box frame = Frame(main);
    const int dialogX = frame.x0 + (FRAME_CX - DIALOG_CX) / 2;
    const int dialogBottom = frame.y1 - (FRAME_CY - DIALOG_CY) / 2;   // the row below its lowest
    // Past the outline, which tells the active frame from the inactive one: the band across the
    // left border at mid height and across the bottom border at mid width, pixel for pixel.
    for (int i = 1; i < BORDER_CX; i++) {
        SCOPED_TRACE("left " + std::to_string(i));
        EXPECT_EQ(At(about, dialogX + i, dialogBottom - DIALOG_CY / 2), At(main, frame.x0 + i, frame.y0 + FRAME_CY / 2));
    }
    for (int i = 1; i < BORDER_CY; i++) {
        SCOPED_TRACE("bottom " + std::to_string(i));
        EXPECT_EQ(At(about, dialogX + DIALOG_CX / 2, dialogBottom - 1 - i),
                  At(main, frame.x0 + FRAME_CX / 2, frame.y1 - 1 - i));
    }
    // The owner's buttons under the modal box look as they did: their labels' ink the same.
    for (const int x : {10, 130}) {
        SCOPED_TRACE("button at " + std::to_string(x));
        const Placed b = InClient(frame, x, 10, 100, 30);
        for (int y = b.y0; y < b.y1; y++)
            for (int px = b.x0; px < b.x1; px++)
                ASSERT_EQ(At(about, px, y), At(main, px, y)) << px << "," << y;
    }
}

TEST_F(PixelDisplay, DesktopTakesItsPixelSizeFromOs2Screen)
{
    const std::string transcript = Run("screen png big.png\nscreen\n", "1024x768");
    EXPECT_NE(transcript.find("screen png big.png 1024x768"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("screen 128x48"), std::string::npos) << transcript;
    const PixelImage image = Png("big.png");
    EXPECT_EQ(image.cx, 1024);
    EXPECT_EQ(image.cy, 768);
    EXPECT_EQ(Frame(image).Cx(), FRAME_CX);
}

}  // namespace
