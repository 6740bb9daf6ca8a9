// The installer's window as the extraction driver sees it, without the window: the target field
// is a real entry field of the headless PM, owned by an object window of the tool's own class
// that prints each new text of the field (EN_CHANGE), and a message box's text goes to standard
// error.
#include "tools/extract_headless/headless_front.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/app.h"
#include "os2emu_display.h"
#include "platform/codepage/cp850.h"
#include "resources/resource_ids.h"
#include "tools/shown_name.h"

namespace {

constexpr char PRINTER_CLASS[] = "MiraNamePrinter";
constexpr ULONG TARGET_FIELD_STYLE = ES_LEFT | ES_AUTOSCROLL;
// Whole names: the driver's paths hold 259 characters, more than the installer's field takes.
constexpr USHORT NAME_TEXT_LIMIT = PATH_SIZE - 1;
constexpr ULONG MESSAGE_TEXT_SIZE = 60;   // as the installer's message box loads it

AppGlobals headlessGlobals = {};
bool namesShown = true;
bool hostSlashes = false;
void (*beforeLine)() = nullptr;
void (*afterLine)() = nullptr;

// One line on `stream`, between the hooks. The names on standard output go out as its buffering
// says (a line at a time on a terminal, a buffer at a time to a pipe or a file: one write for
// thousands of names); a message on standard error first sends the names before it, so that the
// two keep their order where they go to one place.
void PrintLine(FILE* stream, const char* prefix, const std::string& text)
{
    if (beforeLine != nullptr)
        beforeLine();
    if (stream != stdout)
        std::fflush(stdout);
    std::fprintf(stream, "%s%s\n", prefix, ShownName(text).c_str());
    if (stream != stdout)
        std::fflush(stream);
    if (afterLine != nullptr)
        afterLine();
}

MRESULT EXPENTRY NamePrinterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ID_TARGET_ENTRY && SHORT2FROMMP(mp1) == EN_CHANGE) {
        if (!namesShown)
            return nullptr;
        char text[PATH_SIZE];
        WinQueryWindowText(HWNDFROMMP(mp2), sizeof text, text);
        std::string name = Utf8FromCp850(text);
        if (hostSlashes)
            std::replace(name.begin(), name.end(), '\\', '/');
        PrintLine(stdout, "", name);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

AppGlobals* appGlobals = &headlessGlobals;

bool OpenHeadlessFront()
{
    AppGlobals& app = headlessGlobals;
    app = {};
    namesShown = true;
    // Never the terminal, and no script: the tool takes no input.
    Os2EmuSelectDisplay(OS2EMU_DISPLAY_HEADLESS);
    Os2EmuSetScript("");
    app.hab = WinInitialize(0);
    if (app.hab != 0)
        app.hmq = WinCreateMsgQueue(app.hab, 0);
    if (app.hmq != 0 && WinRegisterClass(app.hab, PRINTER_CLASS, NamePrinterProc, 0, 0))
        app.hwndClient = WinCreateWindow(HWND_OBJECT, PRINTER_CLASS, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr,
                                         nullptr);
    if (app.hwndClient != 0)
        app.hwndTargetEntry = WinCreateWindow(app.hwndClient, WC_ENTRYFIELD, "", TARGET_FIELD_STYLE, 0, 0, 0, 0,
                                              app.hwndClient, HWND_TOP, ID_TARGET_ENTRY, nullptr, nullptr);
    if (app.hwndTargetEntry == 0) {
        CloseHeadlessFront();
        return false;
    }
    WinSendMsg(app.hwndTargetEntry, EM_SETTEXTLIMIT, MPFROMSHORT(NAME_TEXT_LIMIT), MPVOID);
    return true;
}

void CloseHeadlessFront()
{
    AppGlobals& app = headlessGlobals;
    if (app.hwndClient != 0)
        WinDestroyWindow(app.hwndClient);
    if (app.hmq != 0)
        WinDestroyMsgQueue(app.hmq);
    if (app.hab != 0)
        WinTerminate(app.hab);
    app = {};
}

ULONG ShowMessage(ULONG stringId, ULONG /*style*/)
{
    char text[MESSAGE_TEXT_SIZE];
    WinLoadString(appGlobals->hab, 0, stringId, MESSAGE_TEXT_SIZE, text);
    PrintLine(stderr, "message: ", Utf8FromCp850(text));
    return MBID_OK;
}

void ShowHeadlessNames(bool shown) { namesShown = shown; }

void UseHostSlashes(bool slashes) { hostSlashes = slashes; }

void SetHeadlessLineHooks(void (*before)(), void (*after)())
{
    beforeLine = before;
    afterLine = after;
}

HWND TargetEntryWindow() { return headlessGlobals.hwndTargetEntry; }
