// The About dialog's procedure and PlaceWindow against a recording fake of the few PM calls they
// make: placement as a table of cases, and what each message makes the dialog do.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/about.h"
#include "frontend/app.h"

namespace {

constexpr HWND FRAME = 100;
constexpr HWND DIALOG = 200;

struct Call {
    const char* name;
    HWND hwnd;
    ULONG message;
    ULONG value;
    bool operator==(const Call&) const = default;
};

// Read by the WinQueryWindowPos fake. A window that was not entered here reads as an all-zero SWP,
// because operator[] creates it.
std::map<HWND, SWP> positions;
std::vector<Call> calls;
// Holds the move's coordinates and flags, which the call log leaves out: there a move shows only
// its window.
struct {
    HWND hwnd;
    LONG x, y;
    ULONG flags;
    HWND behind;
} lastMove;

AppGlobals fakeGlobals;

}  // namespace

AppGlobals* appGlobals = &fakeGlobals;

BOOL WinQueryWindowPos(HWND hwnd, PSWP swp)
{
    *swp = positions[hwnd];
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG, LONG, ULONG flags)
{
    lastMove = {hwnd, x, y, flags, behind};
    calls.push_back({"WinSetWindowPos", hwnd, 0, 0});
    return TRUE;
}

BOOL WinDismissDlg(HWND dialog, ULONG result)
{
    calls.push_back({"WinDismissDlg", dialog, 0, result});
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG message, MPARAM mp1, MPARAM)
{
    calls.push_back({"WinPostMsg", hwnd, message, LONGFROMMP(mp1)});
    return TRUE;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG message, MPARAM, MPARAM)
{
    calls.push_back({"WinDefDlgProc", dialog, message, 0});
    // An arbitrary value that no other case returns, so the last table row proves the default
    // procedure's result is passed on.
    return MRFROMLONG(77);
}

namespace {

SWP Rect(LONG x, LONG y, LONG cx, LONG cy)
{
    SWP swp = {};
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    return swp;
}

// PM's origin is the bottom left corner, so top flush means y = 100 + 300 - 100 = 300. The sixths
// are of the free space: (400 - 200) / 6 = 33, giving 300 - 33 = 267 from the right and 100 + 33 =
// 133 from the left. For the oversized window, 1024 - 1200 = -176 shows that the right and top
// limits win over the limit at 0.
TEST(PlaceWindow, PositionsByModeAndKeepsTheWindowOnTheScreen)
{
    const struct {
        const char* what;
        SWP reference;
        LONG cx, cy;         // the window to move
        SHORT horizontal, vertical;
        LONG x, y;
    } cases[] = {
        {"centred", Rect(100, 100, 400, 300), 200, 100, PLACE_CENTRE, PLACE_CENTRE, 200, 200},
        {"right and top flush", Rect(100, 100, 400, 300), 200, 100, PLACE_RIGHT, PLACE_TOP, 300, 300},
        {"left and bottom flush", Rect(100, 100, 400, 300), 200, 100, PLACE_LEFT, PLACE_BOTTOM, 100, 100},
        {"a sixth in from right and top", Rect(100, 100, 400, 300), 200, 100, PLACE_NEAR_RIGHT, PLACE_NEAR_TOP,
         267, 267},
        {"a sixth in from left and bottom", Rect(100, 100, 400, 300), 200, 100, PLACE_NEAR_LEFT, PLACE_NEAR_BOTTOM,
         133, 133},
        {"horizontal modes centre vertically", Rect(100, 100, 400, 300), 200, 100, PLACE_RIGHT, PLACE_RIGHT, 300,
         200},
        {"vertical modes centre horizontally", Rect(100, 100, 400, 300), 200, 100, PLACE_TOP, PLACE_TOP, 200, 300},
        {"unknown modes centre", Rect(100, 100, 400, 300), 200, 100, 0, -3, 200, 200},
        {"reference smaller: left and bottom meet", Rect(500, 500, 100, 50), 200, 100, PLACE_RIGHT, PLACE_TOP, 500,
         500},
        {"near the top right corner: pushed back", Rect(900, 700, 300, 200), 200, 100, PLACE_CENTRE, PLACE_CENTRE,
         824, 668},
        {"below and left of the screen: pulled in", Rect(-100, -50, 100, 50), 60, 20, PLACE_CENTRE, PLACE_CENTRE, 0,
         0},
        {"larger than the screen: right and top edges shown", Rect(0, 0, 1024, 768), 1200, 900, PLACE_CENTRE,
         PLACE_CENTRE, -176, -132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        positions.clear();
        positions[HWND_DESKTOP] = Rect(0, 0, 1024, 768);
        positions[FRAME] = c.reference;
        // No case expects 7, so a result that merely kept the old position would fail.
        positions[DIALOG] = Rect(7, 7, c.cx, c.cy);
        lastMove = {};
        EXPECT_EQ(PlaceWindow(FRAME, DIALOG, c.horizontal, c.vertical), TRUE);
        EXPECT_EQ(lastMove.hwnd, DIALOG);
        EXPECT_EQ(lastMove.x, c.x);
        EXPECT_EQ(lastMove.y, c.y);
        EXPECT_EQ(lastMove.flags, static_cast<ULONG>(SWP_MOVE));   // size and z-order stay
        EXPECT_EQ(lastMove.behind, HWND_TOP);
    }
}

// Keys and WM_CLOSE are expected to post a cancel command, not to dismiss directly. The fake never
// delivers that post, so these rows hold one call and no WinDismissDlg.
TEST(AboutDialogProc, CentresOnTheFrameAndClosesOnOkCancelCloseAndEveryKey)
{
    fakeGlobals.hwndFrame = FRAME;
    positions.clear();
    positions[HWND_DESKTOP] = Rect(0, 0, 1024, 768);
    positions[FRAME] = Rect(100, 100, 470, 290);
    positions[DIALOG] = Rect(0, 0, 430, 170);
    const Call cancel = {"WinPostMsg", DIALOG, WM_COMMAND, DID_CANCEL};
    const Call dismiss = {"WinDismissDlg", DIALOG, 0, 0};
    const struct {
        const char* what;
        ULONG message;
        MPARAM mp1;
        std::vector<Call> expected;
        ULONG result;
    } cases[] = {
        {"init", WM_INITDLG, MPVOID, {{"WinSetWindowPos", DIALOG, 0, 0}}, FALSE},
        {"OK", WM_COMMAND, MPFROMSHORT(DID_OK), {dismiss}, 0},
        {"Cancel", WM_COMMAND, MPFROMSHORT(DID_CANCEL), {dismiss}, 0},
        {"another command is ignored", WM_COMMAND, MPFROMSHORT(1234), {}, 0},
        {"a key down", WM_CHAR, MPFROMSHORT(KC_CHAR), {cancel}, 0},
        {"a key up", WM_CHAR, MPFROMSHORT(KC_KEYUP | KC_VIRTUALKEY), {cancel}, 0},
        {"close", WM_CLOSE, MPVOID, {cancel}, 0},
        {"anything else", WM_PAINT, MPVOID, {{"WinDefDlgProc", DIALOG, WM_PAINT, 0}}, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        const MRESULT result = AboutDialogProc(DIALOG, c.message, c.mp1, MPVOID);
        EXPECT_EQ(LONGFROMMR(result), c.result);
        EXPECT_EQ(calls, c.expected);
    }
    // Centred on the main window.
    calls.clear();
    // With the sizes above, x = 100 + (470 - 430) / 2 = 120 and y = 100 + (290 - 170) / 2 = 160.
    AboutDialogProc(DIALOG, WM_INITDLG, MPVOID, MPVOID);
    EXPECT_EQ(lastMove.x, 120);
    EXPECT_EQ(lastMove.y, 160);
}

}  // namespace
