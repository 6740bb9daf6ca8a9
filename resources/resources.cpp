// Registers every resource of the installer with the platform before main runs, so that the
// frame, the dialog and WinLoadString find them by module handle 0 and id.
#include <cstring>

#include "resources/resources.h"

namespace {

constexpr ULONG MAX_RESOURCES = 16;

bool RegisterAll()
{
    static RESOURCEDEF all[MAX_RESOURCES] = {};
    ULONG n = 0;
    all[n++] = {RT_MENU, ID_MAIN, MAIN_MENU, MAIN_MENU_COUNT};
    all[n++] = {RT_ACCELTABLE, ID_MAIN, MAIN_ACCELERATORS, MAIN_ACCELERATOR_COUNT};
    all[n++] = {RT_DIALOG, DLG_ABOUT, ABOUT_DIALOG, ABOUT_DIALOG_COUNT};
    all[n++] = {RT_POINTER, ID_MAIN, MAIN_POINTER, POINTER_FILE_SIZE};
    for (ULONG i = 0; i < STRING_TABLE_COUNT && n < MAX_RESOURCES; i++) {
        const StringDef& s = STRING_TABLE[i];
        all[n++] = {RT_STRING, s.id, s.text, static_cast<ULONG>(std::strlen(s.text))};
    }
    return Os2RegisterResources(all, n) != FALSE;
}

[[maybe_unused]] const bool registered = RegisterAll();

}  // namespace
