// Setting up and resetting the emulated machine as a whole.
#include "os2emu_files.h"
#include "platform/kernel/drive_map.h"
#include "platform/kernel/file_handles.h"
#include "platform/kernel/hard_errors.h"
#include "platform/kernel/kept_folders.h"
#include "platform/kernel/prefix.h"
#include "platform/kernel/written_file.h"

// Start-up hands back EnsurePrefix's code unchanged and drops the path string; reset closes the
// handles first and forgets the prefix last, after drives and kept folders.
uint32_t Os2InitializeLayer()
{
    std::string prefix;
    return EnsurePrefix(prefix);
}

void Os2ResetLayer()
{
    CloseAllHandles();
    ForgetWrittenFile();
    ResetDrives();
    ForgetFolders();
    ResetHardErrors();
    ForgetPrefix();
}
