// The ids of the string table, apart from the other resource ids, so that code that only shows
// messages (the extraction driver) needs no more of the resources.
#pragma once

#include "os2.h"

constexpr USHORT IDS_CLASSNAME = 1001;
constexpr USHORT IDS_NOREGISTER = 1002;
constexpr USHORT IDS_NOWINDOWS = 1003;
constexpr USHORT IDS_NOPATH = 1018;
constexpr USHORT IDS_NOCOPY = 1019;
constexpr USHORT IDS_NOOBJECT = 1020;    // the program object could not be put on the desktop
constexpr USHORT IDS_NOPROFILE = 1021;   // the target could not be remembered in the profile
// Why an entry could not be installed, where that is known; IDS_NOCOPY otherwise.
constexpr USHORT IDS_DISKFULL = 1022;
constexpr USHORT IDS_NOWRITE = 1023;
constexpr USHORT IDS_NAMETOOLONG = 1024;
