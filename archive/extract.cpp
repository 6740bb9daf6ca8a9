// The extraction driver: one forward walk over the archive's blocks, deciding per entry whether
// to write it, decode it without writing, or pass it over; then the checksum and the file date.
#include "archive/extract.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "frontend/app.h"
#include "os2.h"
#include "resources/resource_ids.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {

constexpr uint32_t PATH_OK = 0;
constexpr uint32_t PATH_NOT_MADE = 1;
constexpr uint32_t PATH_MISSING = 2;
constexpr size_t DRIVE_PREFIX = 2;   // "C:": a parent this short is a drive or nothing

// True when joining the name to the target stays inside the target: not absolute, no drive, no
// ".." component, not empty.
bool NameStaysInside(const char* name)
{
    if (name[0] == '\0' || name[0] == '\\' || std::strchr(name, ':') != nullptr)
        return false;
    for (const char* component = name; *component != '\0';) {
        const char* end = std::strchr(component, '\\');
        const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        component += length;
        if (*component == '\\')
            component++;
    }
    return true;
}

// Full path of the current entry: the target followed by the name. False when the entry is not
// to be joined (it would lead outside the target or not fit 260 bytes).
bool BuildFullPath(const ArchiveContext* context, char* fullPath)
{
    if (!NameStaysInside(context->fileName))
        return false;
    const size_t targetLength = std::strlen(context->targetDir);
    const size_t nameLength = std::strlen(context->fileName);
    if (targetLength + nameLength > MAX_NAME_LENGTH)
        return false;
    std::memcpy(fullPath, context->targetDir, targetLength);
    std::memcpy(fullPath + targetLength, context->fileName, nameLength + 1);
    return true;
}

// Creates the output of an entry that is to be written: its parent directories, the old file
// out of the way, the new file opened. None when it cannot be opened.
FILE* CreateOutput(const char* fullPath)
{
    const uint16_t k = NameStart(fullPath);
    if (k > 1 && fullPath[k - 1] == '\\') {
        char directory[NAME_BUFFER_SIZE];
        std::memcpy(directory, fullPath, k - 1);
        directory[k - 1] = '\0';
        MakePath(directory);
    }
    if (TestPath(fullPath) == PATH_OK)
        RemoveFile(fullPath);
    return os2_fopen(fullPath, "w+b");
}

// The date step: the archive's last-write date and time on the file. Returns 0 or the OS/2 code.
int32_t SetFileDate(const char* fullPath, uint32_t fileTime)
{
    HFILE file = 0;
    ULONG action = 0;
    DosError(FERR_DISABLEHARDERR);
    APIRET code = DosOpen(fullPath, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr);
    DosError(FERR_ENABLEHARDERR);
    if (code != NO_ERROR)
        return static_cast<int32_t>(code);

    FILESTATUS3 status = {};
    DosError(FERR_DISABLEHARDERR);
    code = DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status);
    DosError(FERR_ENABLEHARDERR);
    if (code == NO_ERROR) {
        // DOS and OS/2 share the encoding: date in the high half, time in the low half.
        const uint16_t date = static_cast<uint16_t>(fileTime >> 16);
        const uint16_t time = static_cast<uint16_t>(fileTime & 0xFFFF);
        std::memcpy(&status.fdateLastWrite, &date, sizeof date);
        std::memcpy(&status.ftimeLastWrite, &time, sizeof time);
        DosError(FERR_DISABLEHARDERR);
        code = DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status);
        DosError(FERR_ENABLEHARDERR);
    }
    DosClose(file);
    return static_cast<int32_t>(code);
}

void ShowEntryName(const ArchiveContext* context)
{
    WinSetWindowText(appGlobals->hwndTargetEntry, context->fileName);
}

bool ChecksumFails(const ArchiveContext* context)
{
    const uint32_t expected = context->fileHeader.dataCrc;
    return context->archiveFormat == 1 ? context->fileCrc != expected : context->fileCrc != ~expected;
}

void Seek(ArchiveContext* context, int64_t position)
{
    std::fseek(context->archiveStream, static_cast<long>(position), SEEK_SET);
}

}  // namespace

int32_t ExtractArchive(char* installerPath, char* targetDir)
{
    ArchiveContext* context = static_cast<ArchiveContext*>(AllocZeroed(sizeof(ArchiveContext)));
    if (context == nullptr)
        return EXTRACT_NO_MEMORY;   // never 0: nothing was installed
    context->archivePath = installerPath;
    context->targetDir = targetDir;
    AppendBackslash(targetDir);
    // The four channel tables are an array in the context, reached by channel number directly.
    InitCrcTable(context);
    const int32_t code = ExtractEntries(context);
    FreeAndClear(context);
    return code;
}

int32_t ExtractEntries(ArchiveContext* context)
{
    int32_t code = EXTRACT_OK;
    bool firstFile = true;
    bool unsafeNameMet = false;

    context->archiveStream = os2_fopen(context->archivePath, "rb");
    if (context->archiveStream == nullptr)
        return EXTRACT_NO_ARCHIVE;
    // A main header that fails its checksum, or claims to be shorter than what was read, is no
    // archive of ours.
    if (OpenArchive(context) == 0 || context->mainHeaderBroken ||
        context->mainHeader.headSize < context->mainHeaderRead) {
        std::fclose(context->archiveStream);
        context->archiveStream = nullptr;
        return EXTRACT_NO_ARCHIVE;
    }
    context->windowMemory = static_cast<uint8_t*>(AllocZeroed(WINDOW_SIZE));
    if (context->windowMemory == nullptr) {
        std::fclose(context->archiveStream);
        context->archiveStream = nullptr;
        return EXTRACT_NO_MEMORY;
    }
    std::fseek(context->archiveStream, context->mainHeader.headSize - context->mainHeaderRead, SEEK_CUR);

    char fullPath[NAME_BUFFER_SIZE];
    while (code == EXTRACT_OK) {
        if (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) <= 0) {
            // Only the end of the file is a clean end; anything else means entries are missing.
            if (context->walkStop != WALK_END_OF_FILE) {
                code = EXTRACT_DAMAGED;
                ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
            }
            break;
        }
        if (context->lastBlock.headType == BLOCK_SUB) {
            Seek(context, context->nextBlockPos);
            continue;
        }
        MapFileAttributes(context);
        const FileHeader& h = context->fileHeader;
        if ((h.flags & LHD_SPLIT_BEFORE) && firstFile) {
            code = EXTRACT_NO_ARCHIVE;
            break;
        }
        firstFile = false;
        // A damaged header could send intact data to a wrong name: the entry counts as broken.
        if (context->fileHeaderBroken) {
            code = EXTRACT_BROKEN;
            ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
            break;
        }
        Seek(context, static_cast<int64_t>(context->nextBlockPos) - h.packSize);

        const bool joinable = BuildFullPath(context, fullPath);
        bool write = joinable;
        if (write && std::strcmp(context->fileName, SETTINGS_FILE_NAME) == 0 && TestPath(fullPath) == PATH_OK)
            write = false;
        if (h.unpVer < UNPACK_VERSION_MIN || h.unpVer > UNPACK_VERSION_MAX) {
            write = false;
            code = EXTRACT_BAD_VERSION;
        }
        // Passed over at the next block, whatever packed data such an entry claims to carry.
        if (h.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) {
            Seek(context, context->nextBlockPos);
            continue;
        }
        FILE* output = write ? CreateOutput(fullPath) : nullptr;
        write = output != nullptr;

        context->testOnly = write ? 0 : 1;
        context->fileCrc = context->archiveFormat == 1 ? 0 : CRC32_START;
        context->packedLeft = h.packSize;
        context->unpackedLeft = h.unpSize;
        context->packedStream = context->archiveStream;
        context->outputStream = output;
        ShowEntryName(context);
        if (h.method == METHOD_STORED)
            UnpackStored(context);
        else
            UnpackFile(context, context->windowMemory, h.flags & LHD_SOLID);
        Seek(context, context->nextBlockPos);

        // The output stream buffers what it is given: a full disk may show only when the last
        // bytes are written out at the close, and such a file is as broken as a wrong checksum.
        const bool closeFailed = output != nullptr && std::fclose(output) != 0;
        const bool broken = write && (ChecksumFails(context) || closeFailed);
        context->outputStream = nullptr;
        if (broken) {
            code = EXTRACT_BROKEN;
            ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
            RemoveFile(fullPath);
            break;
        }
        if (!joinable) {
            // Decoded for the solid stream; the rest of the archive is still extracted.
            unsafeNameMet = true;
            continue;
        }
        // An entry the decoder may not understand: an old file of that name is not passed off
        // as installed by giving it the archive's date.
        if (code == EXTRACT_BAD_VERSION)
            break;
        code = context->dateStepCode = SetFileDate(fullPath, h.fileTime);
    }
    if (code == EXTRACT_OK && unsafeNameMet) {
        code = EXTRACT_UNSAFE_NAME;
        ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
    }

    FreeAndClear(context->windowMemory);
    std::fclose(context->archiveStream);
    context->archiveStream = nullptr;
    return code;
}

uint32_t MakePath(const char* path)
{
    FILESTATUS3 status;
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR)
        return PATH_OK;
    if (DosCreateDir(path, nullptr) == NO_ERROR)
        return PATH_OK;
    const size_t length = std::strlen(path);
    if (length > MAX_NAME_LENGTH)
        return PATH_NOT_MADE;
    char parent[NAME_BUFFER_SIZE];
    std::memcpy(parent, path, length + 1);
    CutAtLastBackslash(parent);
    if (std::strlen(parent) <= DRIVE_PREFIX)
        return PATH_NOT_MADE;
    uint32_t result = MakePath(parent);
    if (result == PATH_OK && DosCreateDir(path, nullptr) != NO_ERROR)
        result = PATH_NOT_MADE;
    return result;
}

uint32_t TestPath(const char* path)
{
    FILESTATUS3 status;
    DosError(FERR_DISABLEHARDERR);
    const APIRET code = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
    DosError(FERR_ENABLEHARDERR);
    return code == NO_ERROR ? PATH_OK : PATH_MISSING;
}

uint32_t MakeWritable(const char* path)
{
    FILESTATUS3 status;
    DosError(FERR_DISABLEHARDERR);
    APIRET code = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
    if (code == NO_ERROR) {
        status.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
        code = DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
    }
    DosError(FERR_ENABLEHARDERR);
    return code == NO_ERROR ? PATH_OK : PATH_MISSING;
}

uint32_t RemoveFile(const char* path)
{
    MakeWritable(path);
    DosError(FERR_DISABLEHARDERR);
    const APIRET code = DosDelete(path);
    DosError(FERR_ENABLEHARDERR);
    return code;
}

uint16_t NameStart(const char* path)
{
    uint16_t start = 0;
    for (uint16_t i = 0; path[i] != '\0'; i++) {
        if (IsPathSeparator(path[i]))
            start = static_cast<uint16_t>(i + 1);
    }
    return start;
}

void AppendBackslash(char* text)
{
    const size_t length = std::strlen(text);
    if (length > 0 && length < MAX_NAME_LENGTH && text[length - 1] != '\\') {
        text[length] = '\\';
        text[length + 1] = '\0';
    }
}

void CutAtLastBackslash(char* text)
{
    char* last = std::strrchr(text, '\\');
    if (last != nullptr)
        *last = '\0';
    else
        text[0] = '\0';
}

void* AllocZeroed(size_t size) { return os2_calloc(1, size); }
