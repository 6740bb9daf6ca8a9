// What the PM tests share: a fixture that starts from a fresh window system on the headless
// display, procedures that record what they receive, and a main window built as the installer
// builds its own (a frame with menu and accelerators, statics, an entry field, two buttons).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os2.h"
#include "os2emu_display.h"
#include "os2emu_faults.h"

constexpr ULONG ID_MAIN = 1000;
constexpr USHORT CMD_EXIT = 1005;
constexpr USHORT CMD_INSTALL = 1006;
constexpr USHORT CMD_ABOUT = 1016;
constexpr USHORT ID_TARGET_ENTRY = 1014;
constexpr USHORT ID_TITLE = 1010;
constexpr ULONG DLG_TEST = 1017;
constexpr ULONG IDS_CLASSNAME = 1001;
constexpr ULONG IDS_LONG = 1002;
constexpr LONG TARGET_TEXT_LIMIT = 244;

// One message as a recording procedure received it.
struct Received {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};

std::vector<Received>& Log();
// The messages that `hwnd` received, in order, without those listed in `ignore`.
std::vector<ULONG> MessagesOf(HWND hwnd, const std::vector<ULONG>& ignore = {});
// The WM_COMMAND ids the window received, with their sources.
std::vector<std::pair<USHORT, USHORT>> CommandsOf(HWND hwnd);
// Called with every message the test client receives, before it handles it.
extern std::function<void(HWND, ULONG, MPARAM, MPARAM)> onClientMessage;

// A frame procedure that records, then passes on to the frame's own.
MRESULT EXPENTRY RecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct MainWindow {
    HWND frame = 0;
    HWND client = 0;
    HWND entry = 0;
};

// The installer's main window: frame flags 0x8D07, size 470 x (250 + title bar + menu).
MainWindow CreateMainWindow(HAB hab);
// Dispatches until WM_QUIT.
void RunUntilQuit(HAB hab);
bool ScreenHas(const std::string& text);
bool TranscriptHas(const std::string& line);
std::string WindowText(HWND hwnd);

class PmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HAB hab = 0;
    HMQ hmq = 0;
};
