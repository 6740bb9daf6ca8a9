// Every id the installer's resources and windows use, grouped by kind: commands (shared by the
// buttons and menu items that send them), resources and controls, strings, dialogs.
#pragma once

#include "os2.h"
#include "resources/string_ids.h"

// Commands.
constexpr USHORT CMD_EXIT = 1005;
constexpr USHORT CMD_INSTALL = 1006;
constexpr USHORT CMD_ABOUT = 1016;

// Resources and controls.
constexpr USHORT ID_MAIN = 1000;           // menu, accelerator table and pointer
constexpr USHORT ID_NOTICE = 1004;         // first notice line of the About dialog
constexpr USHORT ID_TITLE = 1010;          // the product caption
constexpr USHORT ID_SOURCE_LABEL = 1011;   // "Installing from"
constexpr USHORT ID_SOURCE_PATH = 1012;    // the installer's own path
constexpr USHORT ID_TARGET_LABEL = 1013;   // "Install to"
constexpr USHORT ID_TARGET_ENTRY = 1014;   // the target directory
constexpr USHORT ID_UNNAMED = 0xFFFF;      // a dialog item nobody addresses

// Strings: resources/string_ids.h.

// Dialogs.
constexpr USHORT DLG_ABOUT = 1017;
