// The sample installer the display tests run: the installer stub with the sample payload appended,
// written as INSTALL.EXE into the folder by the project's own archive writer.
#pragma once

#include <string>

#include "tests/support/run_command.h"

// The writer's run; INSTALL.EXE is in `folder` when its status is 0.
inline CommandRun MakeSampleInstaller(const std::string& folder)
{
    return RunCommand(std::string("'") + MIRA_ARCHIVE_TOOL + "' create -q --sfx '" + MIRA_INSTALL_STUB + "' -o '" +
                      folder + "/INSTALL.EXE' -C '" + MIRA_SOURCE_DIR + "/sample' . 2>&1");
}
