// The extraction driver: extracts every entry of the archive appended to the installer file into
// a target directory, with the small file helpers it and the install sequence use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os2.h"
#include "unpack/unpack_version.h"

struct ArchiveContext;

// The settings file that an install never replaces: an entry that lands on it at the top of the
// target, in any case, keeps an existing one.
constexpr char SETTINGS_FILE_NAME[] = "DADIDED.SET";

// Result codes of ExtractEntries and ExtractArchive. Any other value is the OS/2 error code of
// the date step (DosOpen, DosQueryFileInfo, DosSetFileInfo).
constexpr int32_t EXTRACT_OK = 0;             // every entry was processed, up to the end of the file
constexpr int32_t EXTRACT_BAD_VERSION = 1;    // an entry needs an unpack version outside 13..20
constexpr int32_t EXTRACT_NO_ARCHIVE = 2;     // file unreadable, no archive, a damaged main header, or
                                              // the first entry continues a previous volume
constexpr int32_t EXTRACT_BROKEN = 3;         // a written entry's checksum failed (or its header's):
                                              // the message was shown and nothing of it kept
constexpr int32_t EXTRACT_UNSAFE_NAME = 4;    // NameRefusal refuses an entry's name (outside the target,
                                              // no OS/2 file can have it, a device, a trailing dot or
                                              // blank), or it does not fit a path: decoded without
                                              // writing, the entries after it extracted
constexpr int32_t EXTRACT_NO_MEMORY = 9;      // the context or the window cannot be allocated
constexpr int32_t EXTRACT_DAMAGED = 13;       // the block chain ends on damage before the end of the
                                              // file, or the file cannot be read or positioned on
                                              // the way (ERROR_INVALID_DATA)

// `targetDir` is a 260-byte buffer; a backslash is appended to it in place. Every failure it
// returns has been shown to the user, in one message box: the cause where it is known (a full
// disk, a target that cannot be written, a name too long for it), else IDS_NOCOPY.
int32_t ExtractArchive(char* installerPath, char* targetDir);
int32_t ExtractEntries(ArchiveContext* context);
// ExtractArchive's set-up of a zero-filled context before its walk: the paths, the target's
// backslash appended in the caller's text, the checksum table. For a caller that keeps the context.
void PrepareExtraction(ArchiveContext* context, char* installerPath, char* targetDir);

uint32_t MakePath(const char* path);     // 0 when the directory exists or was made, else 1
uint32_t TestPath(const char* path);     // 0 when a file or directory of that path exists, else 2
uint32_t MakeWritable(const char* path); // 0 when the read-only attribute was cleared, else 2
uint32_t RemoveFile(const char* path);   // DosDelete's result
uint16_t NameStart(const char* path);    // index just past the last backslash or slash, or 0
void AppendBackslash(char* text);        // text in a 260-byte buffer
void CutAtLastBackslash(char* text);

// Zero-filled blocks from the platform's heap, and their release with the owner's pointer cleared.
void* AllocZeroed(size_t size);
template <typename T>
void FreeAndClear(T*& pointer)
{
    os2_free(pointer);
    pointer = nullptr;
}
