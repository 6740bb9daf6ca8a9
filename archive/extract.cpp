// The extraction driver: one forward walk over the archive's blocks, deciding per entry whether
// to write it, decode it without writing, or pass it over; then the checksum and the file date.
#include "archive/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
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
// The settings file is written under a temporary name beside its own and moved into place only
// once its checksum holds, so an install cut short never leaves a part of it that later installs
// keep. A name that is taken is passed over for the next; what it holds goes only when it is a
// first part of the settings file, the leftover of an install cut short, and stays otherwise.
constexpr char SETTINGS_TEMP_NAME[] = "DADIDED.$$$";
constexpr size_t TEMP_NAME_LAST = sizeof SETTINGS_TEMP_NAME - 2;
constexpr char TEMP_NAME_ALTERNATES[] = "$123456789";
constexpr size_t TEMP_NAME_CHOICES = sizeof TEMP_NAME_ALTERNATES - 1;
static_assert(sizeof SETTINGS_TEMP_NAME == sizeof SETTINGS_FILE_NAME, "the temporary name fits where the name fits");
constexpr size_t COMPARE_CHUNK = 4096;

// What one walk carries from entry to entry.
struct Walk {
    bool firstFile = true;
    bool announced = false;        // the message of a failed install was shown
    bool unsafeNameMet = false;
    ULONG refusedNameMessage = IDS_NOCOPY;   // the message for the names refused (code 4)
    ULONG message = IDS_NOCOPY;              // the message should the current entry end the walk
    char fullPath[NAME_BUFFER_SIZE];
    char tempPath[NAME_BUFFER_SIZE];
    size_t nameStart = 0;          // where the name begins in fullPath
    size_t tempChoice = 0;         // the temporary name taken: an index of TEMP_NAME_ALTERNATES
};

// The message that names why a file could not be made or written, from the C runtime's errno;
// IDS_NOCOPY when the cause is none of these.
ULONG CauseMessage(int error)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return IDS_DISKFULL;
    case EACCES:
    case EPERM:
    case EROFS: return IDS_NOWRITE;
    case ENAMETOOLONG: return IDS_NAMETOOLONG;
    default: return IDS_NOCOPY;
    }
}

// The length of the name component that starts at `component`: up to the next backslash.
size_t ComponentLength(const char* component)
{
    const char* end = std::strchr(component, '\\');
    return end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
}

// Full path of the current entry: the target followed by the name's components, less "." and
// empty ones, which name nothing of their own. False when the entry is not to be joined: its name
// is refused, or the path does not fit 260 bytes (then `tooLong`).
bool BuildFullPath(const ArchiveContext* context, Walk& walk, bool& tooLong)
{
    tooLong = false;
    if (NameRefusal(context->fileName) != NAME_ACCEPTED)
        return false;
    char* fullPath = walk.fullPath;
    size_t length = std::strlen(context->targetDir);
    tooLong = length > MAX_NAME_LENGTH;
    if (tooLong)
        return false;
    std::memcpy(fullPath, context->targetDir, length);
    walk.nameStart = length;
    for (const char* component = context->fileName; *component != '\0';) {
        const size_t componentLength = ComponentLength(component);
        if (componentLength > 0 && !(componentLength == 1 && component[0] == '.')) {
            const size_t separator = length > walk.nameStart ? 1 : 0;
            tooLong = length + separator + componentLength > MAX_NAME_LENGTH;
            if (tooLong)
                return false;
            if (separator != 0)
                fullPath[length++] = '\\';
            std::memcpy(fullPath + length, component, componentLength);
            length += componentLength;
        }
        component += componentLength;
        if (*component == '\\')
            component++;
    }
    fullPath[length] = '\0';
    return length > walk.nameStart;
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

// The settings file's temporary name of that choice, in the same folder: the target.
void BuildTempPath(const Walk& walk, size_t choice, char* tempPath)
{
    std::memcpy(tempPath, walk.fullPath, walk.nameStart);
    std::memcpy(tempPath + walk.nameStart, SETTINGS_TEMP_NAME, sizeof SETTINGS_TEMP_NAME);
    tempPath[walk.nameStart + TEMP_NAME_LAST] = TEMP_NAME_ALTERNATES[choice];
}

// The first temporary name that names nothing; false when every one is taken.
bool ChooseTempPath(Walk& walk)
{
    for (walk.tempChoice = 0; walk.tempChoice < TEMP_NAME_CHOICES; walk.tempChoice++) {
        BuildTempPath(walk, walk.tempChoice, walk.tempPath);
        if (TestPath(walk.tempPath) != PATH_OK)
            return true;
    }
    return false;
}

// True when the file at `path` holds the first bytes of `whole` and no more: what an install cut
// short while it wrote the settings file leaves under a temporary name (or a second name of it,
// when the move was cut short). An empty one is such a leftover without a look inside: the
// stream keeps a small file's bytes until its close, so that is what a killed install leaves
// most often, and nothing of the user's is in it.
bool IsLeftoverOf(const char* path, const char* whole)
{
    FILESTATUS3 partStatus;
    FILESTATUS3 wholeStatus;
    DosError(FERR_DISABLEHARDERR);
    const bool known = DosQueryPathInfo(path, FIL_STANDARD, &partStatus, sizeof partStatus) == NO_ERROR &&
                       DosQueryPathInfo(whole, FIL_STANDARD, &wholeStatus, sizeof wholeStatus) == NO_ERROR;
    DosError(FERR_ENABLEHARDERR);
    if (!known || (partStatus.attrFile & FILE_DIRECTORY) != 0 || partStatus.cbFile > wholeStatus.cbFile)
        return false;
    if (partStatus.cbFile == 0)
        return true;
    FILE* part = os2_fopen(path, "rb");
    FILE* full = part != nullptr ? os2_fopen(whole, "rb") : nullptr;
    bool prefix = full != nullptr;
    char a[COMPARE_CHUNK];
    char b[COMPARE_CHUNK];
    while (prefix) {
        const size_t n = std::fread(a, 1, sizeof a, part);
        if (n == 0) {
            prefix = std::ferror(part) == 0;
            break;
        }
        prefix = std::fread(b, 1, n, full) == n && std::memcmp(a, b, n) == 0;
    }
    if (full != nullptr)
        std::fclose(full);
    if (part != nullptr)
        std::fclose(part);
    return prefix;
}

// The temporary names before `upTo` that hold a part of the settings file in place: leftovers of
// installs cut short, which go. Anything else there is the user's and stays.
void RemoveLeftovers(const Walk& walk, size_t upTo)
{
    char passedOver[NAME_BUFFER_SIZE];
    for (size_t choice = 0; choice < upTo; choice++) {
        BuildTempPath(walk, choice, passedOver);
        if (TestPath(passedOver) == PATH_OK && IsLeftoverOf(passedOver, walk.fullPath))
            RemoveFile(passedOver);
    }
}

// Moves the finished settings file into place. When that fails (a file of the name appeared
// meanwhile, the disk refuses) the temporary file goes; the date step then finds what is there.
void PutInPlace(const Walk& walk)
{
    DosError(FERR_DISABLEHARDERR);
    const APIRET moved = DosMove(walk.tempPath, walk.fullPath);
    DosError(FERR_ENABLEHARDERR);
    if (moved != NO_ERROR)
        RemoveFile(walk.tempPath);
    else
        RemoveLeftovers(walk, walk.tempChoice);
}

// Creates the output of an entry that is to be written: its parent directories, the old file
// out of the way, the new file opened. None when it cannot be opened; the walk's message then
// names why, where the runtime tells.
FILE* CreateOutput(const char* fullPath, Walk& walk)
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
    errno = 0;
    FILE* output = os2_fopen(fullPath, "w+b");
    if (output == nullptr)
        walk.message = CauseMessage(errno);
    return output;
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
void Announce(Walk& walk, ULONG message)
{
    if (!walk.announced)
        ShowMessage(message, MB_OK | MB_ERROR);
    walk.announced = true;
}

// False when the installer's own file cannot be positioned.
bool Seek(ArchiveContext* context, int64_t position)
{
    return std::fseek(context->archiveStream, static_cast<long>(position), SEEK_SET) == 0;
}

// The installer's file opened at its first block, the window allocated: EXTRACT_OK, or why not.
int32_t StartWalk(ArchiveContext* context)
{
    context->archiveStream = os2_fopen(context->archivePath, "rb");
    if (context->archiveStream == nullptr)
        return EXTRACT_NO_ARCHIVE;
    if (OpenArchive(context) == 0 || MainHeaderRefusal(context) != MAIN_ACCEPTED)
        return EXTRACT_NO_ARCHIVE;
    context->windowMemory = static_cast<uint8_t*>(AllocZeroed(WINDOW_SIZE));
    if (context->windowMemory == nullptr)
        return EXTRACT_NO_MEMORY;
    PassRestOfMainHeader(context);
    return EXTRACT_OK;
}

// One file header, just read: decided, decoded or passed over, written and dated. EXTRACT_OK to
// go on with the next block, else the code that ends the walk.
int32_t TakeEntry(ArchiveContext* context, Walk& walk)
{
    MapFileAttributes(context);
    const FileHeader& h = context->fileHeader;
    const int32_t refusal = EntryRefusal(context, walk.firstFile);
    if (refusal == ENTRY_CONTINUES_VOLUME)
        return EXTRACT_NO_ARCHIVE;
    walk.firstFile = false;
    // A damaged header could send intact data to a wrong name: the entry counts as broken.
    if (refusal == ENTRY_HEADER_BROKEN)
        return EXTRACT_BROKEN;
    if (!Seek(context, static_cast<int64_t>(context->nextBlockPos) - h.packSize))
        return EXTRACT_DAMAGED;

    bool nameTooLong = false;
    const bool joinable = BuildFullPath(context, walk, nameTooLong);
    const bool settings = joinable && IsSettingsFile(walk.fullPath + walk.nameStart);
    bool write = joinable;
    const bool settingsKept = settings && TestPath(walk.fullPath) == PATH_OK;
    if (settingsKept) {
        write = false;
        // A second name of the kept file, left by a move cut short, goes with the rest.
        RemoveLeftovers(walk, TEMP_NAME_CHOICES);
    }
    int32_t code = EXTRACT_OK;
    if (refusal == ENTRY_BAD_VERSION) {
        write = false;
        code = EXTRACT_BAD_VERSION;
    }
    // Passed over at the next block, whatever packed data such an entry claims to carry.
    if (IsPassedOver(context))
        return Seek(context, context->nextBlockPos) ? code : EXTRACT_DAMAGED;
    // Left out of a tool's selection: decoded for the solid stream, nothing written or dated.
    const bool selected = context->entrySelected == nullptr || context->entrySelected(context);
    if (!selected)
        write = false;
    if (write && settings && !ChooseTempPath(walk))
        write = false;
    const char* outputPath = write && settings ? walk.tempPath : walk.fullPath;
    FILE* output = write ? CreateOutput(outputPath, walk) : nullptr;
    context->createError = write && output == nullptr ? (errno != 0 ? errno : EIO) : 0;
    write = output != nullptr;

    context->testOnly = write ? 0 : 1;
    context->fileCrc = InitialDataChecksum(context);
    context->packedLeft = h.packSize;
    context->unpackedLeft = h.unpSize;
    context->packedStream = context->archiveStream;
    context->outputStream = output;
    ShowEntryName(context);
    errno = 0;
    if (h.method == METHOD_STORED)
        UnpackStored(context);
    else
        UnpackFile(context, context->windowMemory, h.flags & LHD_SOLID);
    // A read that failed looks like the end of the data to the decoder; the stream tells.
    const bool readFailed = std::ferror(context->archiveStream) != 0 || !Seek(context, context->nextBlockPos);

    // The output stream buffers what it is given: a full disk may show only when the last
    // bytes are written out at the close, and such a file is as broken as a wrong checksum.
    const int writeError = errno;   // a failed write's, the decoder's last call of the runtime
    const bool writeFailed = output != nullptr && std::ferror(output) != 0;
    errno = 0;
    const bool closeFailed = output != nullptr && std::fclose(output) != 0;
    context->outputStream = nullptr;
    if (write && (writeFailed || closeFailed))
        walk.message = CauseMessage(closeFailed && errno != 0 ? errno : writeError);
    if (write && (!DataChecksumHolds(context) || writeFailed || closeFailed)) {
        Announce(walk, walk.message);
        RemoveFile(outputPath);
        return EXTRACT_BROKEN;
    }
    if (write && settings)
        PutInPlace(walk);
    // A written entry whose checksum holds is whole; the entries after it cannot be reached.
    if (readFailed) {
        walk.message = IDS_NOCOPY;
        return EXTRACT_DAMAGED;
    }
    if (!selected)
        return code;
    if (!joinable) {
        // Decoded for the solid stream; the rest of the archive is still extracted.
        walk.unsafeNameMet = true;
        if (nameTooLong)
            walk.refusedNameMessage = IDS_NAMETOOLONG;
        return code;
    }
    // An entry the decoder may not understand: an old file of that name is not passed off
    // as installed by giving it the archive's date.
    if (code == EXTRACT_BAD_VERSION)
        return code;
    return context->dateStepCode = SetFileDate(walk.fullPath, h.fileTime);
}

// The walk of ExtractEntries over every block; the file and the window are released at its end.
int32_t WalkArchive(ArchiveContext* context, Walk& walk)
{
    int32_t code = StartWalk(context);
    while (code == EXTRACT_OK) {
        walk.message = IDS_NOCOPY;   // until a cause is known
        if (ReadNextHeader(context, REQUEST_FILES_AND_SUBBLOCKS) <= 0) {
            // Only the end of the file is a clean end; anything else means entries are missing.
            if (context->walkStop != WALK_END_OF_FILE)
                code = EXTRACT_DAMAGED;
            break;
        }
        if (context->lastBlock.headType == BLOCK_SUB)
            code = Seek(context, context->nextBlockPos) ? EXTRACT_OK : EXTRACT_DAMAGED;
        else
            code = TakeEntry(context, walk);
    }
    // A failed read also ends the walk as if at the end of the file.
    if (code == EXTRACT_OK && std::ferror(context->archiveStream) != 0)
        code = EXTRACT_DAMAGED;
    if (code == EXTRACT_OK && walk.unsafeNameMet) {
        code = EXTRACT_UNSAFE_NAME;
        walk.message = walk.refusedNameMessage;
    }
    FreeAndClear(context->windowMemory);
    if (context->archiveStream != nullptr)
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
    Walk walk;
    const int32_t code = WalkArchive(context, walk);
    // Whatever ended it, a walk that failed tells the user so, once: the install is not whole.
    if (code != EXTRACT_OK)
        Announce(walk, walk.message);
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
