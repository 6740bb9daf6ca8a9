// The OS/2 services a Presentation Manager program of ours calls, under the platform's own names:
// base types, the kernel's file calls, Presentation Manager windows, messages, controls, menus,
// dialogs and resources, the profile and the desktop. The emulated layer (libos2) implements them
// on Linux. A program includes this header and nothing else of the platform, apart from
// os2main.h in the file that holds its main.
#pragma once

#include <cstdint>
#include <cstdio>

// What libos2 offers programs: the calls declared with OS2EMU_API in the headers of this folder.
// The library is built with hidden visibility, so nothing else of it is visible outside.
#define OS2EMU_API __attribute__((visibility("default")))

// ---------------------------------------------------------------------------------------------
// Base types. OS/2 is a 32-bit system: ULONG and LONG are 32 bits wide. Handles are 32-bit values;
// message parameters carry pointers, so they are pointer-sized here.
// ---------------------------------------------------------------------------------------------
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef uint32_t BOOL;
typedef ULONG APIRET;
typedef char* PSZ;
typedef const char* PCSZ;
typedef char* PCH;
typedef void* PVOID;
typedef ULONG* PULONG;
typedef BYTE* PBYTE;

typedef ULONG LHANDLE;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HPS;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HINI;
typedef LHANDLE HOBJECT;
typedef LHANDLE HFILE;
typedef HWND* PHWND;
typedef HFILE* PHFILE;

typedef void* MPARAM;
typedef void* MRESULT;
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define EXPENTRY
#define APIENTRY
#define TRUE 1
#define FALSE 0
#define NULLHANDLE ((LHANDLE)0)

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MPFROMSH2CH(s, c1, c2) MPFROM2SHORT(s, ((USHORT)(UCHAR)(c1)) | (((USHORT)(UCHAR)(c2)) << 8))
#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)(((uintptr_t)(mp)) >> 16))
#define CHAR3FROMMP(mp) ((UCHAR)(((uintptr_t)(mp)) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)(((uintptr_t)(mp)) >> 24))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

// ---------------------------------------------------------------------------------------------
// Kernel file services (DOSCALLS).
// ---------------------------------------------------------------------------------------------
typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;   // years since 1980
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2 && sizeof(FILESTATUS3) == 24,
              "FDATE, FTIME and FILESTATUS3 have the platform's sizes");

typedef struct _EAOP2* PEAOP2;   // extended attributes: never used, always passed as 0

#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_WRITE_FAULT 29
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_FILENAME_EXCED_RANGE 206

#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001

#define FIL_STANDARD 1

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040

// DosOpen's action taken.
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

OS2EMU_API APIRET DosError(ULONG error);
OS2EMU_API APIRET DosQueryPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize);
OS2EMU_API APIRET DosSetPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize, ULONG options);
OS2EMU_API APIRET DosDelete(PCSZ fileName);
OS2EMU_API APIRET DosCreateDir(PCSZ dirName, PEAOP2 extendedAttributes);
// Renames or moves a file or directory within its drive; never replaces an existing name
// (ERROR_ACCESS_DENIED), ERROR_NOT_SAME_DEVICE across drives.
OS2EMU_API APIRET DosMove(PCSZ oldName, PCSZ newName);
// Fails with ERROR_OPEN_FAILED when the open flags refuse the file as it is (missing, or
// existing), with ERROR_ACCESS_DENIED for write access to a read-only file or for a directory.
OS2EMU_API APIRET DosOpen(PCSZ fileName, PHFILE file, PULONG action, ULONG fileSize, ULONG attribute, ULONG openFlags,
                          ULONG openMode, PEAOP2 extendedAttributes);
OS2EMU_API APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize);
OS2EMU_API APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, PVOID infoBuffer, ULONG infoBufferSize);
OS2EMU_API APIRET DosClose(HFILE file);
OS2EMU_API APIRET DosSetDefaultDisk(ULONG diskNumber);   // 1 is A:, 2 is B:, ...
OS2EMU_API APIRET DosQueryCurrentDisk(PULONG diskNumber, PULONG logicalDrives);
OS2EMU_API APIRET DosSetCurrentDir(PCSZ dirName);
// The current directory of a drive (0 the default drive) without drive and leading backslash.
OS2EMU_API APIRET DosQueryCurrentDir(ULONG diskNumber, PBYTE dirPath, PULONG dirPathLength);

// The C runtime's buffered streams, opened by OS/2 path ("rb", "w+b", ...). Null on failure.
OS2EMU_API FILE* os2_fopen(PCSZ os2Path, PCSZ mode);
// The C runtime's heap: zero-filled blocks (null when memory is short) and their release.
OS2EMU_API void* os2_calloc(size_t count, size_t size);
OS2EMU_API void os2_free(void* block);

// ---------------------------------------------------------------------------------------------
// Presentation Manager (PMWIN).
// ---------------------------------------------------------------------------------------------
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_PRESPARAMCHANGED 0x0036
#define WM_INITDLG 0x003B
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_CHAR 0x007A
#define WM_USER 0x1000

// WM_COMMAND sources (low half of the second parameter).
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// WM_SYSCOMMAND commands.
#define SC_MOVE 0x8001
#define SC_CLOSE 0x8004

// WM_CHAR: first parameter = flags (low 16 bits), repeat count, scan code; second = char, virtual key.
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040

#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F4 0x23
#define VK_F7 0x26
#define VK_F10 0x29

// Window styles.
#define WS_VISIBLE 0x80000000u
#define WS_DISABLED 0x40000000u
#define WS_CLIPCHILDREN 0x20000000u
#define WS_CLIPSIBLINGS 0x10000000u
#define WS_PARENTCLIP 0x08000000u
#define WS_SAVEBITS 0x04000000u
#define WS_SYNCPAINT 0x02000000u
#define WS_TABSTOP 0x00020000u
#define WS_GROUP 0x00010000u

// Class styles.
#define CS_SIZEREDRAW 0x00000004u

// Frame styles and frame-creation flags.
#define FS_DLGBORDER 0x00000080u
#define FS_BORDER 0x00000100u
#define FCF_TITLEBAR 0x00000001u
#define FCF_SYSMENU 0x00000002u
#define FCF_MENU 0x00000004u
#define FCF_DLGBORDER 0x00000100u
#define FCF_SHELLPOSITION 0x00000400u
#define FCF_TASKLIST 0x00000800u
#define FCF_ACCELTABLE 0x00008000u
static_assert((FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_DLGBORDER | FCF_SHELLPOSITION | FCF_TASKLIST |
               FCF_ACCELTABLE) == 0x8D07, "the main frame's creation flags");

// Frame control ids.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MENU 0x8005
#define FID_CLIENT 0x8008

// Built-in window classes.
#define WC_FRAME ((PCSZ) "#1")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_STATIC ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")
#define WC_MENU ((PCSZ) "#4")
#define WC_TITLEBAR ((PCSZ) "#9")

// Static control styles; text drawing flags.
#define SS_TEXT 0x0001
#define SS_ICON 0x0003
#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800

// Entry field styles and messages.
#define ES_LEFT 0x0000
#define ES_AUTOSCROLL 0x0004
#define ES_MARGIN 0x0008
#define EM_QUERYCHANGED 0x0140
#define EM_SETTEXTLIMIT 0x0143

// Button styles.
#define BS_PUSHBUTTON 0x0000
#define BS_DEFAULT 0x0400

// Menus.
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define MIS_BUTTONSEPARATOR 0x0200
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193
#define MIT_NONE 0xFFFF

// Accelerators.
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020

// Window positioning.
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_ACTIVATE 0x0080

// System values.
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CYTITLEBAR 30
#define SV_CYMENU 31
#define SV_CXDLGFRAME 32
#define SV_CYDLGFRAME 33

// Pointers.
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3

// Alarms.
#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2

// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_YESNO 0x0004
#define MB_WARNING 0x0020
#define MB_INFORMATION 0x0030
#define MB_ERROR 0x0040
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ERROR 0xFFFF

// Dialog results and ids.
#define DID_OK 1
#define DID_CANCEL 2

// Presentation parameters.
#define PP_FOREGROUNDCOLORINDEX 2
#define PP_BACKGROUNDCOLORINDEX 4
#define PP_FONTNAMESIZE 15

// Colour indexes.
#define CLR_WHITE (-2)
#define CLR_BLACK (-1)
#define CLR_BACKGROUND 0
#define CLR_BLUE 1
#define CLR_RED 2
#define CLR_PINK 3
#define CLR_GREEN 4
#define CLR_CYAN 5
#define CLR_YELLOW 6
#define CLR_NEUTRAL 7
#define CLR_DARKGRAY 8
#define CLR_DARKBLUE 9
#define CLR_DARKRED 10
#define CLR_DARKPINK 11
#define CLR_DARKGREEN 12
#define CLR_DARKCYAN 13
#define CLR_BROWN 14
#define CLR_PALEGRAY 15

OS2EMU_API HAB WinInitialize(ULONG options);
OS2EMU_API BOOL WinTerminate(HAB hab);
OS2EMU_API HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
OS2EMU_API BOOL WinDestroyMsgQueue(HMQ hmq);
OS2EMU_API BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowDataSize);
OS2EMU_API HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG frameCreateFlags, PCSZ clientClass, PCSZ title,
                                   ULONG clientStyle, HMODULE module, ULONG resourceId, PHWND client);
OS2EMU_API HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                                HWND owner, HWND insertBehind, ULONG id, PVOID controlData, PVOID presParams);
OS2EMU_API BOOL WinDestroyWindow(HWND hwnd);
OS2EMU_API BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
OS2EMU_API BOOL WinQueryWindowPos(HWND hwnd, PSWP swp);
OS2EMU_API LONG WinQuerySysValue(HWND desktop, LONG index);
OS2EMU_API HWND WinWindowFromID(HWND parent, ULONG id);
OS2EMU_API HWND WinQueryWindow(HWND hwnd, LONG relation);
OS2EMU_API BOOL WinIsWindow(HAB hab, HWND hwnd);

OS2EMU_API BOOL WinGetMsg(HAB hab, PQMSG msg, HWND filter, ULONG filterFirst, ULONG filterLast);
OS2EMU_API MRESULT WinDispatchMsg(HAB hab, PQMSG msg);
OS2EMU_API BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2EMU_API MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2EMU_API MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

OS2EMU_API BOOL WinSetWindowText(HWND hwnd, PCSZ text);
OS2EMU_API LONG WinQueryWindowText(HWND hwnd, LONG bufferMax, PCH buffer);
OS2EMU_API BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value);
OS2EMU_API BOOL WinSetFocus(HWND desktop, HWND focus);
OS2EMU_API HWND WinQueryFocus(HWND desktop);
OS2EMU_API HWND WinQueryActiveWindow(HWND desktop);
OS2EMU_API HAB WinQueryAnchorBlock(HWND hwnd);

OS2EMU_API HPS WinBeginPaint(HWND hwnd, HPS ps, PRECTL paintRect);
OS2EMU_API BOOL WinFillRect(HPS ps, PRECTL rect, LONG colour);
OS2EMU_API BOOL WinEndPaint(HPS ps);

OS2EMU_API LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG bufferMax, PSZ buffer);
OS2EMU_API ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style);
OS2EMU_API ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId,
                           PVOID createParams);
OS2EMU_API BOOL WinDismissDlg(HWND dialog, ULONG result);
OS2EMU_API MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

OS2EMU_API ULONG WinUpper(HAB hab, ULONG codePage, ULONG countryCode, PSZ text);
OS2EMU_API BOOL WinAlarm(HWND desktop, ULONG type);
OS2EMU_API HPOINTER WinQueryPointer(HWND desktop);
OS2EMU_API BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
OS2EMU_API HPOINTER WinQuerySysPointer(HWND desktop, LONG index, BOOL load);

// More of PMWIN, beside what the program calls: window relations, notifications, the rest of
// the message box styles and the window-state calls that the layer's own controls use.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

#define DT_WORDBREAK 0x4000

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EM_QUERYTEXTLIMIT 0x0144

#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ENTER 9
#define DID_ERROR 0xFFFF

// WM_CREATE's second parameter points to the window's creation arguments.
typedef struct _CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

OS2EMU_API BOOL WinEnableWindow(HWND hwnd, BOOL enable);
OS2EMU_API BOOL WinIsWindowEnabled(HWND hwnd);
OS2EMU_API BOOL WinShowWindow(HWND hwnd, BOOL show);
OS2EMU_API BOOL WinIsWindowVisible(HWND hwnd);
OS2EMU_API BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect);
OS2EMU_API BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL includeChildren);
// Gives the window a new procedure and returns the one it had (0 for an unknown window).
OS2EMU_API PFNWP WinSubclassWindow(HWND hwnd, PFNWP windowProc);

// ---------------------------------------------------------------------------------------------
// Profile (PMSHAPI) and desktop objects (PMWP).
// ---------------------------------------------------------------------------------------------
#define HINI_USERPROFILE ((HINI)-1)
#define HINI_SYSTEMPROFILE ((HINI)-2)

OS2EMU_API BOOL PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ value);
OS2EMU_API ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer, ULONG bufferMax);

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

OS2EMU_API HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG flags);

// ---------------------------------------------------------------------------------------------
// Errors of the PM calls. A failing call records why; WinGetLastError returns the last record
// and clears it. The low 16 bits (ERRORIDERROR) are the error, the high 16 bits its severity.
// ---------------------------------------------------------------------------------------------
typedef ULONG ERRORID;
#define ERRORIDERROR(id) ((USHORT)((id) & 0xFFFF))
#define PMERR_OK 0x0000
#define PMERR_INVALID_PARAMETER 0x1208     // a call was given an argument it cannot take
#define PMERR_STORE_FAILED 0x1209          // the machine could not read or write the record
#define WPERR_OBJECT_EXISTS 0x120A         // CO_FAILIFEXISTS met an object of that title there

OS2EMU_API ERRORID WinGetLastError(HAB hab);

// ---------------------------------------------------------------------------------------------
// Resources. A program's resources are plain records that it registers with the layer at start
// (a static initialiser in its resources); the PM calls then find them by module handle 0 and id.
// ---------------------------------------------------------------------------------------------
#define RT_POINTER 1
#define RT_MENU 3
#define RT_DIALOG 4
#define RT_STRING 5
#define RT_ACCELTABLE 8

// One menu item. Level 0 items form the action bar; level 1 items belong to the submenu of the
// level 0 item before them.
typedef struct _MENUITEMDEF {
    USHORT level;
    PCSZ text;
    USHORT id;
    USHORT style;
    USHORT attribute;
} MENUITEMDEF;

typedef struct _ACCEL {
    USHORT fs;    // AF_* flags
    USHORT key;   // character or VK_* code
    USHORT cmd;
} ACCEL;

// One dialog item in dialog units, origin at the dialog's lower left corner. The first item of a
// dialog template is its frame; `frameFlags` are its frame-creation flags. An SS_ICON item's text
// names its pointer resource as the byte 0xFF followed by the 16-bit id, low byte first.
typedef struct _DLGITEMDEF {
    PCSZ className;
    ULONG style;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    USHORT id;
    PCSZ text;
    ULONG frameFlags;
} DLGITEMDEF;

// One resource: a string (data is its NUL-terminated text), a menu (an array of MENUITEMDEF), an
// accelerator table (an array of ACCEL), a dialog template (an array of DLGITEMDEF) or a pointer
// (the bytes of a pointer file). `count` is the number of records, or of bytes for a pointer and
// of characters for a string.
typedef struct _RESOURCEDEF {
    ULONG type;
    ULONG id;
    const void* data;
    ULONG count;
} RESOURCEDEF;

// Registers the program's resources (module handle 0). Later registrations of the same type and
// id replace earlier ones.
OS2EMU_API BOOL Os2RegisterResources(const RESOURCEDEF* resources, ULONG count);
