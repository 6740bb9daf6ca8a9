// The extraction driver: one forward walk over the archive's blocks, deciding per entry whether
// to write it, decode it without writing, or pass it over; then the checksum and the file date.
#include "archive/extract.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "frontend/driver_seam.h"
#include "os2.h"
#include "resources/string_ids.h"
#include "unpack/lz_decoder.h"
#include "unpack/stored_copy.h"

namespace {

constexpr uint32_t PATH_OK = 0;
constexpr uint32_t PATH_NOT_MADE = 1;
constexpr uint32_t PATH_MISSING = 2;
constexpr size_t DRIVE_PREFIX = 2;   // "C:": a parent this short is a drive or nothing
// No OS/2 name holds a control character or one of these (':' is refused as naming a drive).
constexpr unsigned char FIRST_NAME_CHARACTER = 0x20;
constexpr char NAME_FORBIDDEN[] = "*?|<>\"";
// The settings file is written under this name beside its own and moved into place only once its
// checksum holds, so an install cut short never leaves a part of it that later installs keep.
constexpr char SETTINGS_TEMP_NAME[] = "DADIDED.$$$";
static_assert(sizeof SETTINGS_TEMP_NAME == sizeof SETTINGS_FILE_NAME, "the temporary name fits where the name fits");

// The length of the name component that starts at `component`: up to the next backslash.
size_t ComponentLength(const char* component)
{
    const char* end = std::strchr(component, '\\');
    return end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
}

// The start of the component after the one of that length.
const char* NextComponent(const char* component, size_t length)
{
    component += length;
    return *component == '\\' ? component + 1 : component;
}

bool IsDotComponent(const char* component, size_t length) { return length == 1 && component[0] == '.'; }

// True when joining the name to the target stays inside the target: not absolute, no drive, no
// ".." component, not empty.
bool NameStaysInside(const char* name)
{
    if (name[0] == '\0' || name[0] == '\\' || std::strchr(name, ':') != nullptr)
        return false;
    for (const char* component = name; *component != '\0';) {
        const size_t length = ComponentLength(component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        component = NextComponent(component, length);
    }
    return true;
}

// True when an OS/2 file can have the name: no character the file system refuses, and a file at
// its end, not a folder ("SUB\", ".", "SUB\.").
bool NameIsPossible(const char* name)
{
    for (const char* p = name; *p != '\0'; p++) {
        if (static_cast<unsigned char>(*p) < FIRST_NAME_CHARACTER || std::strchr(NAME_FORBIDDEN, *p) != nullptr)
            return false;
    }
    const size_t length = std::strlen(name);
    if (length == 0 || name[length - 1] == '\\')
        return false;
    const char* last = std::strrchr(name, '\\');
    last = last != nullptr ? last + 1 : name;
    return !IsDotComponent(last, std::strlen(last));
}

// Full path of the current entry: the target followed by the name's components, less "." and
// empty ones, which name nothing of their own. False when the entry is not to be joined (it
// would lead outside the target, no file can have its name, or it does not fit 260 bytes).
// `nameStart` is where the name begins in the full path.
bool BuildFullPath(const ArchiveContext* context, char* fullPath, size_t& nameStart)
{
    if (!NameStaysInside(context->fileName) || !NameIsPossible(context->fileName))
        return false;
    size_t length = std::strlen(context->targetDir);
    if (length > MAX_NAME_LENGTH)
        return false;
    std::memcpy(fullPath, context->targetDir, length);
    nameStart = length;
    for (const char* component = context->fileName; *component != '\0';) {
        const size_t componentLength = ComponentLength(component);
        if (componentLength > 0 && !IsDotComponent(component, componentLength)) {
            const size_t separator = length > nameStart ? 1 : 0;
            if (length + separator + componentLength > MAX_NAME_LENGTH)
                return false;
            if (separator != 0)
                fullPath[length++] = '\\';
            std::memcpy(fullPath + length, component, componentLength);
            length += componentLength;
        }
        component = NextComponent(component, componentLength);
    }
    fullPath[length] = '\0';
    return length > nameStart;
}

// True when the joined name is the settings file at the top of the target, compared as OS/2
// compares names: without regard to case, in the process's code page.
bool IsSettingsFile(const char* joinedName)
{
    if (std::strlen(joinedName) != std::strlen(SETTINGS_FILE_NAME))
        return false;
    char upper[sizeof SETTINGS_FILE_NAME];
    std::memcpy(upper, joinedName, sizeof upper);
    WinUpper(WinQueryAnchorBlock(TargetEntryWindow()), 0, 0, upper);
    return std::strcmp(upper, SETTINGS_FILE_NAME) == 0;
}

// The settings file's temporary name, in the same folder: the target.
void BuildTempPath(const char* fullPath, size_t nameStart, char* tempPath)
{
    std::memcpy(tempPath, fullPath, nameStart);
    std::memcpy(tempPath + nameStart, SETTINGS_TEMP_NAME, sizeof SETTINGS_TEMP_NAME);
}

// Moves the finished settings file into place. When that fails (a file of the name appeared
// meanwhile, the disk refuses) the temporary file goes; the date step then finds what is there.
void PutInPlace(const char* tempPath, const char* fullPath)
{
    DosError(FERR_DISABLEHARDERR);
    const APIRET moved = DosMove(tempPath, fullPath);
    DosError(FERR_ENABLEHARDERR);
    if (moved != NO_ERROR)
        RemoveFile(tempPath);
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

void ShowEntryName(const ArchiveContext* context) { WinSetWindowText(TargetEntryWindow(), context->fileName); }

// The message of a failed install, at most once per walk.
void Announce(bool& announced)
{
    if (!announced)
        ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
    announced = true;
}

// False when the installer's own file cannot be positioned.
bool Seek(ArchiveContext* context, int64_t position)
{
    return std::fseek(context->archiveStream, static_cast<long>(position), SEEK_SET) == 0;
}

// The walk of ExtractEntries; `announced` is set once a message was shown.
int32_t WalkArchive(ArchiveContext* context, bool& announced)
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
    char tempPath[NAME_BUFFER_SIZE];
    while (code == EXTRACT_OK) {
        if (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) <= 0) {
            // Only the end of the file is a clean end; anything else means entries are missing.
            if (context->walkStop != WALK_END_OF_FILE)
                code = EXTRACT_DAMAGED;
            break;
        }
        if (context->lastBlock.headType == BLOCK_SUB) {
            if (!Seek(context, context->nextBlockPos))
                code = EXTRACT_DAMAGED;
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
            break;
        }
        if (!Seek(context, static_cast<int64_t>(context->nextBlockPos) - h.packSize)) {
            code = EXTRACT_DAMAGED;
            break;
        }

        size_t nameStart = 0;
        const bool joinable = BuildFullPath(context, fullPath, nameStart);
        const bool settings = joinable && IsSettingsFile(fullPath + nameStart);
        bool write = joinable;
        const bool settingsKept = settings && TestPath(fullPath) == PATH_OK;
        if (settingsKept)
            write = false;
        if (!UnpackVersionKnown(h.unpVer)) {
            write = false;
            code = EXTRACT_BAD_VERSION;
        }
        // Passed over at the next block, whatever packed data such an entry claims to carry.
        if (h.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) {
            if (!Seek(context, context->nextBlockPos))
                code = EXTRACT_DAMAGED;
            continue;
        }
        // Left out of a tool's selection: decoded for the solid stream, nothing written or dated.
        const bool selected = context->entrySelected == nullptr || context->entrySelected(context);
        if (!selected)
            write = false;
        if (settings)
            BuildTempPath(fullPath, nameStart, tempPath);
        // A temporary settings file that an install cut short left beside the kept one goes (as
        // a second name of it, the move's end takes only that name).
        if (settingsKept && TestPath(tempPath) == PATH_OK)
            PutInPlace(tempPath, fullPath);
        const char* outputPath = settings ? tempPath : fullPath;
        FILE* output = write ? CreateOutput(outputPath) : nullptr;
        write = output != nullptr;

        context->testOnly = write ? 0 : 1;
        context->fileCrc = InitialDataChecksum(context);
        context->packedLeft = h.packSize;
        context->unpackedLeft = h.unpSize;
        context->packedStream = context->archiveStream;
        context->outputStream = output;
        ShowEntryName(context);
        if (h.method == METHOD_STORED)
            UnpackStored(context);
        else
            UnpackFile(context, context->windowMemory, h.flags & LHD_SOLID);
        // A read that failed looks like the end of the data to the decoder; the stream tells.
        const bool readFailed = std::ferror(context->archiveStream) != 0 || !Seek(context, context->nextBlockPos);

        // The output stream buffers what it is given: a full disk may show only when the last
        // bytes are written out at the close, and such a file is as broken as a wrong checksum.
        const bool closeFailed = output != nullptr && std::fclose(output) != 0;
        const bool broken = write && (!DataChecksumHolds(context) || closeFailed);
        context->outputStream = nullptr;
        if (broken) {
            code = EXTRACT_BROKEN;
            Announce(announced);
            RemoveFile(outputPath);
            break;
        }
        if (write && settings)
            PutInPlace(tempPath, fullPath);
        // A written entry whose checksum holds is whole; the entries after it cannot be reached.
        if (readFailed) {
            code = EXTRACT_DAMAGED;
            break;
        }
        if (!selected && code == EXTRACT_OK)
            continue;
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
    // A failed read also ends the walk as if at the end of the file.
    if (code == EXTRACT_OK && std::ferror(context->archiveStream) != 0)
        code = EXTRACT_DAMAGED;
    if (code == EXTRACT_OK && unsafeNameMet)
        code = EXTRACT_UNSAFE_NAME;

    FreeAndClear(context->windowMemory);
    std::fclose(context->archiveStream);
    context->archiveStream = nullptr;
    return code;
}

}  // namespace

int32_t ExtractArchive(char* installerPath, char* targetDir)
{
    ArchiveContext* context = static_cast<ArchiveContext*>(AllocZeroed(sizeof(ArchiveContext)));
    if (context == nullptr) {
        // Never 0: nothing was installed.
        ShowMessage(IDS_NOCOPY, MB_OK | MB_ERROR);
        return EXTRACT_NO_MEMORY;
    }
    PrepareExtraction(context, installerPath, targetDir);
    const int32_t code = ExtractEntries(context);
    FreeAndClear(context);
    return code;
}

void PrepareExtraction(ArchiveContext* context, char* installerPath, char* targetDir)
{
    context->archivePath = installerPath;
    context->targetDir = targetDir;
    AppendBackslash(targetDir);
    // The four channel tables are an array in the context, reached by channel number directly.
    InitCrcTable(context);
}

int32_t ExtractEntries(ArchiveContext* context)
{
    bool announced = false;
    const int32_t code = WalkArchive(context, announced);
    // Whatever ended it, a walk that failed tells the user so, once: the install is not whole.
    if (code != EXTRACT_OK)
        Announce(announced);
    return code;
}

namespace {

// The folder made now, or by another program since it was found missing.
bool MadeDir(const char* path)
{
    FILESTATUS3 status;
    return DosCreateDir(path, nullptr) == NO_ERROR ||
           DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

}  // namespace

uint32_t MakePath(const char* path)
{
    FILESTATUS3 status;
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR)
        return PATH_OK;
    if (MadeDir(path))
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
    if (result == PATH_OK && !MadeDir(path))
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
