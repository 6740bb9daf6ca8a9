// The Install command and RunInstall against a recording fake of the services they call: the
// order of the steps for success and for each failure, and the texts each step is given.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/extract.h"
#include "frontend/app.h"
#include "frontend/install.h"
#include "resources/resource_ids.h"

namespace {

// The handles differ so that the fakes can tell the windows apart, and their values show up in the
// recorded texts: the menu as "send 14", the client as "post 11". Changing one means changing the
// expected strings too.
constexpr HWND FRAME = 10, CLIENT = 11, SOURCE_PATH = 12, TARGET_ENTRY = 13, MENU = 14;
constexpr HPOINTER ARROW = 501, WAIT = 503;

// The one log shared by the recording fakes. It is compared whole, so an extra, missing or swapped
// call fails the case.
std::vector<std::string> calls;
std::string shownSource, typedTarget;
// What the fakes answer, set anew for each case. For the path, extraction and drive results 0 is
// success; for the profile and object results 0 is failure.
uint32_t makePathResult;
int32_t extractResult;
APIRET driveResult;
BOOL profileResult = TRUE;
HOBJECT objectResult = 1;

AppGlobals fakeGlobals;

void Record(const std::string& call) { calls.push_back(call); }

}  // namespace

// Defined outside the unnamed namespace, as the fakes are, because the code under test lives in
// another translation unit and needs external linkage to reach it.
AppGlobals* appGlobals = &fakeGlobals;

LONG WinQueryWindowText(HWND hwnd, LONG bufferMax, PCH buffer)
{
    // Any handle but SOURCE_PATH gets the typed target. The query is not recorded, so reading the
    // fields leaves no trace in the expected lists.
    const std::string& text = hwnd == SOURCE_PATH ? shownSource : typedTarget;
    // strncpy writes no terminator when the text fills the space, hence the next line. bufferMax
    // must be at least 1: with 0 the size would wrap to a huge number.
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(bufferMax) - 1);
    buffer[bufferMax - 1] = '\0';
    return static_cast<LONG>(std::strlen(buffer));
}
BOOL PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ value)
{
    // The cast to a signed type is what makes the user profile's handle read as -1 in the expected
    // texts.
    Record("profile " + std::to_string(static_cast<LONG>(ini)) + " " + app + " " + key + " " + value);
    return profileResult;
}
ULONG PrfQueryProfileString(HINI, PCSZ, PCSZ, PCSZ, PVOID, ULONG) { return 0; }
// Stands for the pointer in use before the install; "pointer back" is recorded only when this same
// handle is set again.
HPOINTER WinQueryPointer(HWND) { return ARROW; }
HPOINTER WinQuerySysPointer(HWND, LONG index, BOOL) { return index == SPTR_WAIT ? WAIT : 0; }
BOOL WinSetPointer(HWND, HPOINTER pointer)
{
    Record(pointer == WAIT ? "pointer wait" : pointer == ARROW ? "pointer back" : "pointer ?");
    return TRUE;
}
uint32_t MakePath(const char* path)
{
    Record(std::string("make ") + path);
    return makePathResult;
}
APIRET DosSetDefaultDisk(ULONG disk)
{
    Record("drive " + std::to_string(disk));
    return driveResult;
}
int32_t ExtractArchive(char* installerPath, char* targetDir)
{
    Record(std::string("extract ") + installerPath + " " + targetDir);
    // This comes after the recording, so the log shows the path as passed in. The buffer needs
    // room for one more character. The later steps expect C:\MIRA without the backslash, so a
    // caller that went on using this buffer would fail the test.
    std::strcat(targetDir, "\\");   // as the driver does to its copy
    return extractResult;
}
BOOL WinSetWindowText(HWND hwnd, PCSZ text)
{
    Record((hwnd == TARGET_ENTRY ? "target text " : "text ? ") + std::string(text));
    return TRUE;
}
HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setup, PCSZ location, ULONG flags)
{
    Record(std::string("object ") + className + " " + title + " " + setup + " " + location + " " +
           std::to_string(flags));
    return objectResult;
}
// Follows objectResult, so a refused object comes with a matching error code.
ERRORID WinGetLastError(HAB) { return objectResult == NULLHANDLE ? PMERR_STORE_FAILED : PMERR_OK; }
ULONG ShowMessage(ULONG stringId, ULONG style)
{
    Record("message " + std::to_string(stringId) + " style " + std::to_string(style));
    return MBID_OK;
}
// Any other parent or id gives 0, and a message sent to that would be recorded as "send 0" and
// match no expected text.
HWND WinWindowFromID(HWND parent, ULONG id) { return parent == FRAME && id == FID_MENU ? MENU : 0; }
MRESULT WinSendMsg(HWND hwnd, ULONG message, MPARAM mp1, MPARAM mp2)
{
    char text[96];
    // With 32-bit values the longest text is 5 + 10 + 3 * 11 = 48 characters, well within the
    // buffer.
    std::snprintf(text, sizeof text, "send %u 0x%X 0x%08X 0x%08X", hwnd, message, LONGFROMMP(mp1), LONGFROMMP(mp2));
    Record(text);
    return 0;
}
BOOL WinAlarm(HWND, ULONG type)
{
    Record("alarm " + std::to_string(type));
    return TRUE;
}
BOOL WinPostMsg(HWND hwnd, ULONG message, MPARAM, MPARAM)
{
    Record("post " + std::to_string(hwnd) + (message == WM_QUIT ? " WM_QUIT" : " other"));
    return TRUE;
}

namespace {

// The expected lists fix these rules: the target is remembered before anything can fail, the wait
// pointer is taken back on every path, and the menu change, alarm and quit follow only a finished
// install. A failed extraction still restores the target text but adds no message of its own here.
TEST(InstallCommand, RunsEachStepInOrderAndEndsOnlyOnSuccess)
{
    fakeGlobals.hwndFrame = FRAME;
    fakeGlobals.hwndClient = CLIENT;
    fakeGlobals.hwndSourcePath = SOURCE_PATH;
    fakeGlobals.hwndTargetEntry = TARGET_ENTRY;
    const std::string source = "Z:\\HOME\\INSTALL.EXE";
    // Drives count from A as 1, so the source's Z: gives 26. The steps are picked by index, since
    // a refused drive switch stops after the first.
    const std::string copyAndEnd[] = {
        "drive 26", "extract Z:\\HOME\\INSTALL.EXE C:\\MIRA", "target text C:\\MIRA",
    };
    const std::string object = "object WPProgram Mirrandel PROGTYPE=PM;EXENAME=C:\\MIRA\\MIRA.EXE;STARTUPDIR=C:\\MIRA "
                               "<WP_DESKTOP> 0";
    // The low half of 0x000103EE is 0x03EE, the command 1006; the high half, 1, asks for the
    // submenus. In 0x20002000 one half is the attribute mask and the other its new value.
    const std::string success[] = {
        "send 14 0x192 0x000103EE 0x20002000",   // MM_SETITEMATTR: CMD_INSTALL with submenus, MIA_CHECKED on
        "alarm 1",                               // WA_NOTE
        "post 11 WM_QUIT",                       // to the client
    };
    const struct {
        const char* what;
        std::string shown, typed;
        uint32_t makePath;
        APIRET drive;
        int32_t extract;
        std::vector<std::string> expected;
        // The defaults let a case leave out the last two fields; only the refusals by profile and
        // desktop spell them out.
        BOOL profile = TRUE;
        HOBJECT made = 1;
    } cases[] = {
        {"success, one trailing backslash dropped", source, "C:\\MIRA\\", 0, 0, 0,
         {"profile -1 Karvendolin DIR C:\\MIRA", "pointer wait", "make C:\\MIRA", copyAndEnd[0], copyAndEnd[1],
          copyAndEnd[2], object, "pointer back", success[0], success[1], success[2]}},
        {"the extraction fails: no object, the window stays", source, "C:\\MIRA", 0, 0, 3,
         {"profile -1 Karvendolin DIR C:\\MIRA", "pointer wait", "make C:\\MIRA", copyAndEnd[0], copyAndEnd[1],
          copyAndEnd[2], "pointer back"}},
        {"of two trailing backslashes one stays", source, "C:\\MIRA\\\\", 1, 0, 0,
         {"profile -1 Karvendolin DIR C:\\MIRA\\", "pointer wait", "make C:\\MIRA\\", "message 1018 style 64",
          "pointer back"}},
        {"the target cannot be made", source, "Q:\\X", 1, 0, 0,
         {"profile -1 Karvendolin DIR Q:\\X", "pointer wait", "make Q:\\X", "message 1018 style 64",
          "pointer back"}},
        {"the drive cannot be switched: reported, nothing installed", source, "C:\\MIRA", 0, 15, 0,
         {"profile -1 Karvendolin DIR C:\\MIRA", "pointer wait", "make C:\\MIRA", "drive 26",
          "message 1019 style 64", "pointer back"}},
        {"a lower-case drive letter of the source is raised", "z:\\home\\INSTALL.EXE", "c:\\mira", 0, 0, 0,
         {"profile -1 Karvendolin DIR c:\\mira", "pointer wait", "make c:\\mira", "drive 26",
          "extract Z:\\home\\INSTALL.EXE c:\\mira", "target text c:\\mira",
          "object WPProgram Mirrandel PROGTYPE=PM;EXENAME=c:\\mira\\MIRA.EXE;STARTUPDIR=c:\\mira <WP_DESKTOP> 0",
          "pointer back", success[0], success[1], success[2]}},
        {"source equal to target: only the object", source, source, 0, 0, 0,
         {"profile -1 Karvendolin DIR " + source, "pointer wait",
          "object WPProgram Mirrandel PROGTYPE=PM;EXENAME=" + source + "\\MIRA.EXE;STARTUPDIR=" + source +
              " <WP_DESKTOP> 0",
          "pointer back", success[0], success[1], success[2]}},
        // Equal means byte for byte: the same path in another case is another target, and the
        // whole sequence runs (here its directory cannot be made: it is the installer's file).
        {"source equal to target but for case: the whole sequence", source, "z:\\home\\install.exe", 1, 0, 0,
         {"profile -1 Karvendolin DIR z:\\home\\install.exe", "pointer wait", "make z:\\home\\install.exe",
          "message 1018 style 64", "pointer back"}},
        {"an empty target stays empty", source, "", 1, 0, 0,
         {"profile -1 Karvendolin DIR ", "pointer wait", "make ", "message 1018 style 64", "pointer back"}},
        // The files are installed: the user is told, and the install ends as usual.
        {"the profile refuses the target", source, "C:\\MIRA", 0, 0, 0,
         {"profile -1 Karvendolin DIR C:\\MIRA", "message 1021 style 64", "pointer wait", "make C:\\MIRA",
          copyAndEnd[0], copyAndEnd[1], copyAndEnd[2], object, "pointer back", success[0], success[1], success[2]},
         FALSE},
        {"the desktop refuses the object", source, "C:\\MIRA", 0, 0, 0,
         {"profile -1 Karvendolin DIR C:\\MIRA", "pointer wait", "make C:\\MIRA", copyAndEnd[0], copyAndEnd[1],
          copyAndEnd[2], object, "message 1020 style 64", "pointer back", success[0], success[1], success[2]},
         TRUE, NULLHANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the calls of earlier cases would stay in front and every later comparison
        // would fail.
        calls.clear();
        shownSource = c.shown;
        typedTarget = c.typed;
        makePathResult = c.makePath;
        driveResult = c.drive;
        extractResult = c.extract;
        profileResult = c.profile;
        objectResult = c.made;
        InstallCommand();
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace names
        // the one that failed.
        EXPECT_EQ(calls, c.expected);
    }
}

}  // namespace
