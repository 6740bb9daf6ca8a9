// The layer's hooks for tests and tools: the screen as text, the task list, and a reset to
// the state of a fresh process.
#include "os2emu_display.h"
#include "platform/display/display.h"
#include "platform/display/transcript.h"
#include "platform/pm/window_system.h"

using namespace pm;

std::vector<std::string> Os2EmuScreen()
{
    CellBuffer screen;
    RenderScreen(screen);
    return CellLines(screen);
}

std::vector<std::string> Os2EmuTaskList()
{
    std::vector<std::string> titles;
    for (HWND frame : Pm().taskList)
        if (Window* w = Find(frame))
            titles.push_back(w->text);
    return titles;
}

void Os2EmuReset()
{
    ResetPm();
    ForgetLoadedPointers();
    CloseDisplay();
    ResetTranscript();
    ResetHeadlessScript();
}
