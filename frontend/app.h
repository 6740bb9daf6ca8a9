// The one application-wide record, reached through one process-wide pointer, and the error
// message box that is the only way an error reaches the user.
#pragma once

#include "frontend/driver_seam.h"
#include "os2.h"

constexpr ULONG CLASS_NAME_SIZE = 21;   // 20 characters and the terminator
constexpr ULONG PATH_SIZE = 260;        // 259 characters and the terminator

struct AppGlobals {
    HAB hab;                            // anchor block; 0 before WinInitialize or when it failed
    HMQ hmq;                            // the thread's message queue; 0 if not created
    HWND hwndFrame;                     // the main frame; 0 if not created
    HWND hwndClient;                    // its client window
    char className[CLASS_NAME_SIZE];    // IDS_CLASSNAME: class name and frame title
    char installerPath[PATH_SIZE];      // argv[0]; upper-cased when the main window is created
    HWND hwndTitle;                     // ID_TITLE: the product caption
    HWND hwndSourceLabel;               // ID_SOURCE_LABEL: "Installing from"
    HWND hwndSourcePath;                // ID_SOURCE_PATH: the path the archive is read from
    HWND hwndTargetLabel;               // ID_TARGET_LABEL: "Install to"
    HWND hwndTargetEntry;               // ID_TARGET_ENTRY: the target; shows entry names while extracting
};

// Lives from the start of main to its end.
extern AppGlobals* appGlobals;

// Exit codes of main.
constexpr int EXIT_NORMAL = 0;          // every normal end
constexpr int EXIT_NO_GLOBALS = 1;      // AppGlobals could not be allocated
constexpr int EXIT_START_FAILED = 2;    // PM, the queue, the class or the frame could not be made

// ShowMessage and TargetEntryWindow: frontend/driver_seam.h.
