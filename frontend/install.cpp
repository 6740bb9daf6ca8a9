// The install sequence of the main window's Install command.
#include "frontend/install.h"

#include <cstdio>
#include <cstring>

#include "archive/extract.h"
#include "frontend/app.h"
#include "resources/resource_ids.h"

namespace {

constexpr char PROFILE_APP[] = "Karvendolin";
constexpr char PROFILE_KEY[] = "DIR";
constexpr char DEFAULT_TARGET[] = "C:\\MIRA";
constexpr char PROGRAM_FILE[] = "MIRA.EXE";
constexpr char OBJECT_TITLE[] = "Mirrandel";
constexpr char OBJECT_CLASS[] = "WPProgram";
constexpr char OBJECT_LOCATION[] = "<WP_DESKTOP>";
constexpr ULONG SETUP_SIZE = 2 * PATH_SIZE + 64;   // two targets, the program file and the keywords
constexpr unsigned char DRIVE_BASE = 64;           // 'A' - 64 is drive 1
constexpr unsigned char LOWER_CASE_OFFSET = 0x20;

}  // namespace

void InstallCommand()
{
    AppGlobals* app = appGlobals;
    char source[PATH_SIZE] = {};
    char target[PATH_SIZE] = {};
    WinQueryWindowText(app->hwndSourcePath, PATH_SIZE, source);
    WinQueryWindowText(app->hwndTargetEntry, PATH_SIZE, target);
    // One trailing backslash goes; a second one stays.
    const size_t length = std::strlen(target);
    if (length > 0 && target[length - 1] == '\\')
        target[length - 1] = '\0';
    // Remembered before the install runs, whatever its outcome; a profile that refuses it is
    // told, and the install goes on.
    if (!PrfWriteProfileString(HINI_USERPROFILE, PROFILE_APP, PROFILE_KEY, target))
        ShowMessage(IDS_NOPROFILE, MB_OK | MB_ERROR);

    if (RunInstall(PROGRAM_FILE, source, target, OBJECT_TITLE) != INSTALL_OK)
        return;
    WinSendMsg(WinWindowFromID(app->hwndFrame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(CMD_INSTALL, TRUE),
               MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    WinPostMsg(app->hwndClient, WM_QUIT, MPVOID, MPVOID);
}

LONG RunInstall(PCSZ programFile, char* source, PCSZ target, PCSZ objectTitle)
{
    const HPOINTER remembered = WinQueryPointer(HWND_DESKTOP);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    LONG result = INSTALL_OK;

    // Installing onto itself: nothing to copy.
    if (std::strcmp(source, target) != 0) {
        if (MakePath(target) != 0) {
            ShowMessage(IDS_NOPATH, MB_OK | MB_ERROR);
            WinSetPointer(HWND_DESKTOP, remembered);
            return INSTALL_NO_PATH;
        }
        unsigned char drive = static_cast<unsigned char>(source[0]);
        if (drive > 'Z') {
            drive = static_cast<unsigned char>(drive - LOWER_CASE_OFFSET);
            source[0] = static_cast<char>(drive);
        }
        const APIRET switched = DosSetDefaultDisk(static_cast<ULONG>(drive) - DRIVE_BASE);
        if (switched != NO_ERROR) {
            // The archive cannot be reached: never report an install that did not happen.
            ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
            result = static_cast<LONG>(switched);
        } else {
            // ExtractArchive appends a backslash to the text it gets; the target stays as typed.
            // It has shown a message for every failure it returns.
            char targetCopy[PATH_SIZE] = {};
            std::strncpy(targetCopy, target, PATH_SIZE - 1);
            result = ExtractArchive(source, targetCopy);
            WinSetWindowText(appGlobals->hwndTargetEntry, target);
        }
    }
    if (result == INSTALL_OK)
        CreateDesktopObject(programFile, target, objectTitle);
    WinSetPointer(HWND_DESKTOP, remembered);
    return result;
}

LONG CreateDesktopObject(PCSZ programFile, PCSZ target, PCSZ objectTitle)
{
    char setup[SETUP_SIZE];
    std::snprintf(setup, sizeof setup, "PROGTYPE=PM;EXENAME=%s\\%s;STARTUPDIR=%s", target, programFile, target);
    // The files are installed either way: the user is told, and the install ends as usual. An
    // object of that title already on the desktop (an earlier install) is no failure.
    if (WinCreateObject(OBJECT_CLASS, objectTitle, setup, OBJECT_LOCATION, CO_FAILIFEXISTS) == NULLHANDLE &&
        ERRORIDERROR(WinGetLastError(appGlobals != nullptr ? appGlobals->hab : NULLHANDLE)) != WPERR_OBJECT_EXISTS)
        ShowMessage(IDS_NOOBJECT, MB_OK | MB_ERROR);
    return 0;
}

void LoadTargetDirectory(HWND entryField)
{
    char buffer[PATH_SIZE];
    std::memset(buffer, 0, sizeof buffer);
    PrfQueryProfileString(HINI_USERPROFILE, PROFILE_APP, PROFILE_KEY, DEFAULT_TARGET, buffer, PATH_SIZE);
    WinSetWindowText(entryField, buffer);
}
