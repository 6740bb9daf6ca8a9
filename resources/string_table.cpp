// The string table: the class name (also the frame's title) and the texts of the error boxes.
#include "resources/resources.h"

const StringDef STRING_TABLE[] = {
    {IDS_CLASSNAME, "Install"},
    {IDS_NOREGISTER, "Window class could not be registered."},
    {IDS_NOWINDOWS, "The standard windows could not be created."},
    {IDS_NOPATH, "I can't make the new path."},
    {IDS_NOCOPY, "I can't copy the program file."},
    {IDS_NOOBJECT, "I can't put the program on the desktop."},
    {IDS_NOPROFILE, "I can't remember the new path."},
    {IDS_DISKFULL, "The disk is full."},
    {IDS_NOWRITE, "The target cannot be written."},
    {IDS_NAMETOOLONG, "A name in the archive is too long for this target."},
};
const ULONG STRING_TABLE_COUNT = sizeof STRING_TABLE / sizeof STRING_TABLE[0];
