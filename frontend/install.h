// The Install command: remember the target in the profile, make it, extract the appended archive
// into it and put the program on the desktop; and the target field's start value.
#pragma once

#include "os2.h"

// Results of RunInstall besides those of ExtractArchive.
constexpr LONG INSTALL_OK = 0;
constexpr LONG INSTALL_NO_PATH = 1;   // the target directory cannot be made

// On WM_COMMAND with CMD_INSTALL. On success the menu item gets its check mark, the note sounds
// and the program ends; on failure the window stays with its texts.
void InstallCommand();
// `source` is the installer file; its drive letter is raised to upper case in place.
LONG RunInstall(PCSZ programFile, char* source, PCSZ target, PCSZ objectTitle);
// Creates the program object on the desktop; a failure is shown, not returned. Always 0.
LONG CreateDesktopObject(PCSZ programFile, PCSZ target, PCSZ objectTitle);
// Fills the target entry field from the profile, or with the default target.
void LoadTargetDirectory(HWND entryField);
