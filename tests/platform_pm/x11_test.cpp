// The installer in a real X window, on an Xvfb server that the test starts with a display number
// of its own and stops after: the window appears with its title, shows what the headless pixel
// display shows, a click on Install installs, a drag of the title bar moves the frame, and Esc
// leaves.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/display/pixel_image.h"
#include "platform/pm/gpi.h"
#include "tests/platform_pm/sample_installer.h"
#include "tests/support/host_files.h"
#include "tests/support/run_command.h"

namespace {

constexpr int SCREEN_CX = 800;
constexpr int SCREEN_CY = 480;
constexpr uint32_t DESKTOP = 0x008080;
constexpr uint32_t RGB_MASK = 0x00FFFFFF;
constexpr auto WAIT_STEP = std::chrono::milliseconds(50);
constexpr int WAIT_STEPS = 400;   // 20 seconds
// Where the Install button is in the client (lower left origin), and the main frame's border.
constexpr int INSTALL_LEFT = 10;
constexpr int INSTALL_X = INSTALL_LEFT + 50;
constexpr int INSTALL_Y = 10 + 15;
constexpr int ENTRY_X = 140;
constexpr int ENTRY_Y = 70;
constexpr int ENTRY_CX = 250;
constexpr int ENTRY_CY = 18;
constexpr int ENTRY_MARGIN = 4;
constexpr int BORDER_CX = 8;
constexpr int BORDER_CY = 16;
constexpr int TITLEBAR_CY = 16;
constexpr int DRAG_DX = 40;   // the drag's way, left and down in the X window's pixels
constexpr int DRAG_DY = 30;

// Starts argv[0] with `env` added to the inherited environment and its three standard streams on
// /dev/null. Returns at once with the child's pid; the caller must reap it, with WaitFor or in
// TearDown.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const pid_t pid = fork();
    // A failed fork leaves here too, with -1.
    if (pid != 0)
        return pid;
    // putenv keeps the pointer instead of a copy. That holds here because the child has its own
    // copy of `env`, which lives until execvp replaces the process.
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when execvp fails. _exit ends the child without running the exit handlers and static
    // destructors copied from the test process.
    _exit(127);
}

// The exit status, or -1 when it did not end in time.
int WaitFor(pid_t pid)
{
    for (int i = 0; i < WAIT_STEPS; i++) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs. A child that a signal ended yields -2, which
        // keeps a crash apart from the timeout's -1.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(WAIT_STEP);
    }
    // The child is reaped on this path as well, so after WaitFor the pid is no longer the caller's
    // to kill or wait for.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

class X11Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CommandRun made = MakeSampleInstaller(dir_);
        ASSERT_EQ(made.status, 0) << made.output;
        // An ASSERT inside StartServer returns only from that method, but the fatal failure it
        // records makes the framework skip the test body.
        StartServer();
    }

    void TearDown() override
    {
        // The connection closes while the server still runs: Xlib ends the whole process when it
        // finds its server gone.
        if (display_ != nullptr)
            XCloseDisplay(display_);
        // The check on the pid matters, as kill with -1 would signal every process the user may
        // signal.
        if (installer_ > 0) {
            kill(installer_, SIGKILL);
            waitpid(installer_, nullptr, 0);
        }
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

    // Xvfb picks a free display number and writes it to the pipe once it listens.
    void StartServer()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server_ = fork();
        ASSERT_GE(server_, 0);
        if (server_ == 0) {
            // The child keeps only the write end. It stays open across exec, so Xvfb can be given
            // its plain number.
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(SCREEN_CX) + "x" + std::to_string(SCREEN_CY) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Without this close the parent would itself hold a write end, and the read below would
        // block forever if Xvfb died before writing.
        close(fds[1]);
        std::string number;
        char c = 0;
        // Ends at the newline or at end of file; a server that failed leaves `number` empty or cut
        // short. Reading "99" makes the display name ":99".
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start (scripts/deps installs it)";
        displayName_ = ":" + number;
        display_ = XOpenDisplay(displayName_.c_str());
        ASSERT_NE(display_, nullptr) << displayName_;
    }

    // `prefix` keeps the drive and transcript of each run apart, while input.txt is shared, so its
    // content must be set before each start.
    std::vector<std::string> Environment(const std::string& prefix, const std::string& displayKind) const
    {
        return {"OS2PREFIX=" + dir_ + "/" + prefix, "OS2DISPLAY=" + displayKind, "DISPLAY=" + displayName_,
                "OS2INPUT=" + dir_ + "/input.txt", "OS2TRANSCRIPT=" + dir_ + "/" + prefix + ".transcript"};
    }

    // The headless pixel display's picture of the window just started.
    PixelImage Reference()
    {
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before the program starts.
        std::ofstream(dir_ + "/input.txt") << "screen png " << dir_ << "/reference.png\n";
        const pid_t pid = Spawn({dir_ + "/INSTALL.EXE"}, Environment("reference", "pixels"));
        EXPECT_EQ(WaitFor(pid), 86);
        PixelImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(dir_ + "/reference.png", image, error)) << error;
        return image;
    }

    void StartInX(const std::string& prefix)
    {
        // Empties the script, or this run would be handed the screen command that Reference left
        // there.
        std::ofstream(dir_ + "/input.txt") << "";
        installer_ = Spawn({dir_ + "/INSTALL.EXE"}, Environment(prefix, "x11"));
    }

    // The top-level window whose title is `title`, 0 when none comes in time.
    Window WaitForWindow(const std::string& title)
    {
        for (int i = 0; i < WAIT_STEPS; i++) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            Window found = 0;
            // Lists the root's direct children only. The list is asked for anew on each round,
            // since the window may not exist yet or may not have its title set.
            if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
                for (unsigned k = 0; k < count && found == 0; k++) {
                    char* name = nullptr;
                    if (XFetchName(display_, children[k], &name) != 0 && name != nullptr) {
                        if (title == name)
                            found = children[k];
                        XFree(name);
                    }
                }
                XFree(children);
            }
            if (found != 0)
                return found;
            std::this_thread::sleep_for(WAIT_STEP);
        }
        return 0;
    }

    // Copies the window's pixels row by row from the top left. An image left empty means no
    // picture could be had, which DifferenceFrom sees as a size mismatch and tries again.
    PixelImage Capture(Window window)
    {
        PixelImage image;
        XImage* x = XGetImage(display_, window, 0, 0, SCREEN_CX, SCREEN_CY, AllPlanes, ZPixmap);
        if (x == nullptr)
            return image;
        ResizePixels(image, SCREEN_CX, SCREEN_CY);
        for (int y = 0; y < SCREEN_CY; y++)
            for (int col = 0; col < SCREEN_CX; col++)
                image.pixels[static_cast<size_t>(y * SCREEN_CX + col)] =
                    static_cast<uint32_t>(XGetPixel(x, col, y)) & RGB_MASK;
        XDestroyImage(x);
        return image;
    }

    // How many pixels differ from the reference once the window has drawn (it may take a moment).
    size_t DifferenceFrom(Window window, const PixelImage& reference)
    {
        // Starting from the full pixel count makes a window that was never captured count as
        // wholly different.
        size_t differ = reference.pixels.size();
        for (int i = 0; i < WAIT_STEPS && differ != 0; i++) {
            const PixelImage shown = Capture(window);
            if (shown.pixels.size() == reference.pixels.size()) {
                differ = 0;
                for (size_t k = 0; k < shown.pixels.size(); k++)
                    differ += shown.pixels[k] != reference.pixels[k] ? 1 : 0;
            }
            if (differ != 0)
                std::this_thread::sleep_for(WAIT_STEP);
        }
        return differ;
    }

    // Sends a press and a release of button 1. `x` and `y` count from the window's top left
    // corner, unlike the client offsets above.
    void Click(Window window, int x, int y)
    {
        for (const int type : {ButtonPress, ButtonRelease}) {
            // Zeroing the event leaves the modifier state at 0, so no Shift or Ctrl is held.
            XEvent e = {};
            e.xbutton.type = type;
            e.xbutton.display = display_;
            e.xbutton.window = window;
            e.xbutton.root = DefaultRootWindow(display_);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            XSendEvent(display_, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        // Xlib buffers requests; without the flush the events could wait in this process while the
        // test waits for the installer.
        XFlush(display_);
    }

    // Button 1 going down or up, or the pointer moving with it held, at (x, y).
    void SendButton1(Window window, int type, int x, int y)
    {
        XEvent e = {};
        e.type = type;
        e.xany.display = display_;
        e.xany.window = window;
        long mask = ButtonPressMask;
        if (type == MotionNotify) {
            e.xmotion.root = DefaultRootWindow(display_);
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.state = Button1Mask;
            e.xmotion.same_screen = True;
            mask = Button1MotionMask;
        } else {
            e.xbutton.root = DefaultRootWindow(display_);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            e.xbutton.same_screen = True;
            mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        }
        XSendEvent(display_, window, True, mask, &e);
        XFlush(display_);
    }

    void Press(Window window, KeySym key)
    {
        XEvent e = {};
        e.xkey.type = KeyPress;
        e.xkey.display = display_;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display_);
        // A key event carries a keycode, not a symbol, so the symbol is looked up in this server's
        // keyboard mapping. With no modifiers, XK_z arrives as a small z.
        e.xkey.keycode = XKeysymToKeycode(display_, key);
        e.xkey.same_screen = True;
        XSendEvent(display_, window, True, KeyPressMask, &e);
        XFlush(display_);
    }

    ScratchFolder scratch_;                // removed with the fixture
    // Must stay below scratch_: members are initialized in the order they are declared, and this
    // one reads the folder's path.
    const std::string dir_ = scratch_.Root();
    std::string displayName_;
    // Null here, and -1 in the two pids, tell TearDown there is nothing to end. A test that closes
    // or reaps one itself must set it back.
    Display* display_ = nullptr;
    pid_t server_ = -1;
    pid_t installer_ = -1;
};

// The main frame in the picture: the box of what is not desktop, as (left, top, right, bottom).
void FrameBox(const PixelImage& image, int& x0, int& y0, int& x1, int& y1)
{
    // Starts as an inside-out box that the first frame pixel replaces. Right and bottom are
    // exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8.
    x0 = y0 = 1 << 30;
    x1 = y1 = -1;
    for (int y = 0; y < image.cy; y++)
        for (int x = 0; x < image.cx; x++)
            if (image.pixels[static_cast<size_t>(y * image.cx + x)] != DESKTOP) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
}

TEST_F(X11Display, WindowShowsTheHeadlessPictureAndAClickOnInstallInstalls)
{
    const PixelImage reference = Reference();
    ASSERT_EQ(reference.cx, SCREEN_CX);
    StartInX("clicked");
    const Window window = WaitForWindow("Install");
    ASSERT_NE(window, 0u) << "no window titled Install";
    EXPECT_EQ(DifferenceFrom(window, reference), 0u) << "pixels differ between the X window and the PNG";

    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FrameBox(reference, x0, y0, x1, y1);
    // A pixel left of the button is the client's, though it lies in the button's cell: the click
    // is taken where it falls.
    Click(window, x0 + BORDER_CX + INSTALL_LEFT - 1, y1 - BORDER_CY - INSTALL_Y);
    // Half a second gives a wrongly started installation time to end; waitpid returning 0 means
    // the installer is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(waitpid(installer_, nullptr, WNOHANG), 0) << "a click beside the button installed";
    // The client counts up from the bottom and X down from the top, hence the subtraction. With a
    // frame from x0 = 100 down to y1 = 300, the click falls at (168, 259).
    Click(window, x0 + BORDER_CX + INSTALL_X, y1 - BORDER_CY - INSTALL_Y);
    EXPECT_EQ(WaitFor(installer_), 0);
    // Already reaped by WaitFor. The number may be given to another process, which TearDown must
    // not kill.
    installer_ = -1;
    const CommandRun diff = RunCommand("diff -r '" + std::string(MIRA_SOURCE_DIR) + "/sample' '" + dir_ +
                                       "/clicked/drive_c/MIRA' 2>&1");
    // diff -r gives 0 only when both trees hold the same names and contents, so a surplus file
    // fails too.
    EXPECT_EQ(diff.status, 0) << diff.output;
}

TEST_F(X11Display, EscLeavesWithoutInstalling)
{
    StartInX("escaped");
    const Window window = WaitForWindow("Install");
    ASSERT_NE(window, 0u) << "no window titled Install";
    Press(window, XK_Escape);
    // An installation ends with 0 as well, so the absent folder below is what proves that nothing
    // was installed.
    EXPECT_EQ(WaitFor(installer_), 0);
    installer_ = -1;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/escaped/drive_c/MIRA"));
}

TEST_F(X11Display, NoServerAndALostServerEndTheProgramSayingWhy)
{
    std::ofstream(dir_ + "/input.txt") << "";
    const CommandRun none = RunCommand("cd '" + dir_ + "' && DISPLAY=:none OS2PREFIX='" + dir_ +
                                       "/none' OS2DISPLAY=x11 ./INSTALL.EXE 2>&1");
    EXPECT_EQ(none.status, 87) << none.output;
    EXPECT_NE(none.output.find("the X display \":none\" (DISPLAY) cannot be opened"), std::string::npos) << none.output;

    const std::string err = dir_ + "/lost.err";
    // Forked here instead of through Spawn, which would send the error text to /dev/null; this
    // run's stderr is checked at the end.
    installer_ = fork();
    ASSERT_GE(installer_, 0);
    if (installer_ == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDERR_FILENO);
        setenv("DISPLAY", displayName_.c_str(), 1);
        setenv("OS2DISPLAY", "x11", 1);
        setenv("OS2PREFIX", (dir_ + "/lost").c_str(), 1);
        execl((dir_ + "/INSTALL.EXE").c_str(), "INSTALL.EXE", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The window proves that the installer has connected, so what follows is a lost server and not
    // one it failed to reach.
    ASSERT_NE(WaitForWindow("Install"), 0u);
    XCloseDisplay(display_);   // the test's own connection goes first
    display_ = nullptr;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
    EXPECT_EQ(WaitFor(installer_), 87);
    installer_ = -1;
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(said.find("the X display closed the connection"), std::string::npos) << said;
}

TEST_F(X11Display, AClickInTheEntryFieldPutsTheCursorBetweenTheCharactersAsDrawn)
{
    const PixelImage reference = Reference();
    StartInX("typed");
    const Window window = WaitForWindow("Install");
    ASSERT_NE(window, 0u) << "no window titled Install";
    // An ASSERT, because the click position is worked out from the reference and means nothing if
    // the window looks different.
    ASSERT_EQ(DifferenceFrom(window, reference), 0u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FrameBox(reference, x0, y0, x1, y1);
    // The entry field (140, 70, 250 x 18) holds C:\MIRA in the system font from its margin on:
    // click where the M begins. Cells of 8 pixels would put the cursor after the C.
    const int left = x0 + BORDER_CX + ENTRY_X;
    // The field's lower edge in X coordinates. Subtracting half of its height of 18 puts the click
    // 9 pixels above it, in the middle of the text line.
    const int bottom = y1 - BORDER_CY - ENTRY_Y;
    PixelImage scratch;
    // The space is opened only to measure text, so one pixel is enough.
    ResizePixels(scratch, 1, 1);
    pm::PresentationSpace ps;
    pm::GpiOpen(ps, scratch);
    const LONG before = pm::GpiTextWidth(ps, "C:\\", pm::GpiFont{}, false);
    pm::GpiClose(ps);
    Click(window, left + ENTRY_MARGIN + static_cast<int>(before), bottom - ENTRY_CY / 2);
    Press(window, XK_z);
    Press(window, XK_Return);
    EXPECT_EQ(WaitFor(installer_), 0);
    installer_ = -1;
    // The z went in before the M: C:\zMIRA.
    const CommandRun diff = RunCommand("diff -r '" + std::string(MIRA_SOURCE_DIR) + "/sample' '" + dir_ +
                                       "/typed/drive_c/zMIRA' 2>&1; ls '" + dir_ + "/typed/drive_c'");
    // One comparison checks two things: diff printed nothing, and ls found zMIRA as the only
    // folder on the drive.
    EXPECT_EQ(diff.output, "zMIRA\n");
}

TEST_F(X11Display, ATitleBarDragMovesTheFrame)
{
    const PixelImage reference = Reference();
    StartInX("dragged");
    const Window window = WaitForWindow("Install");
    ASSERT_NE(window, 0u) << "no window titled Install";
    ASSERT_EQ(DifferenceFrom(window, reference), 0u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FrameBox(reference, x0, y0, x1, y1);
    // The title bar lies under the border's top band.
    const int x = (x0 + x1) / 2;
    const int y = y0 + BORDER_CY + TITLEBAR_CY / 2;
    // The frame follows the pointer while the button is held, and stays where it is let go.
    auto frameMovesTo = [&](int left, int top) {
        int mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;
        for (int i = 0; i < WAIT_STEPS; i++) {
            FrameBox(Capture(window), mx0, my0, mx1, my1);
            if (mx0 == left && my0 == top)
                break;
            std::this_thread::sleep_for(WAIT_STEP);
        }
        EXPECT_EQ(mx0, left);
        EXPECT_EQ(my0, top);
        EXPECT_EQ(mx1 - mx0, x1 - x0);
    };
    SendButton1(window, ButtonPress, x, y);
    SendButton1(window, MotionNotify, x - DRAG_DX, y + DRAG_DY);
    frameMovesTo(x0 - DRAG_DX, y0 + DRAG_DY);
    SendButton1(window, MotionNotify, x - 2 * DRAG_DX, y + DRAG_DY);
    SendButton1(window, ButtonRelease, x - 2 * DRAG_DX, y + DRAG_DY);
    frameMovesTo(x0 - 2 * DRAG_DX, y0 + DRAG_DY);
    Press(window, XK_Escape);
    EXPECT_EQ(WaitFor(installer_), 0);
    installer_ = -1;
}

}  // namespace
