// The installer's resource data, one array per resource, as resources.cpp registers them.
#pragma once

#include "os2.h"
#include "resources/resource_ids.h"

struct StringDef {
    USHORT id;
    PCSZ text;
};

constexpr ULONG POINTER_FILE_SIZE = 874;

extern const MENUITEMDEF MAIN_MENU[];
extern const ULONG MAIN_MENU_COUNT;
extern const ACCEL MAIN_ACCELERATORS[];
extern const ULONG MAIN_ACCELERATOR_COUNT;
extern const StringDef STRING_TABLE[];
extern const ULONG STRING_TABLE_COUNT;
extern const DLGITEMDEF ABOUT_DIALOG[];
extern const ULONG ABOUT_DIALOG_COUNT;
extern const unsigned char* const MAIN_POINTER;   // POINTER_FILE_SIZE bytes
