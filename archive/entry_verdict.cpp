/*
 * Judges an archive's main header and its entries from the fields and name already held in the
 * context, answering each question with a code whose zero means accepted. EntryRefusal draws the
 * entry checks together: it reads the flags ReadNextHeader left, then asks NameRefusal and
 * DosTimeUsable, and the first reason found is the one returned. NameRefusal tests the name as a
 * whole before it walks the components between backslashes. Nothing here changes the context;
 * PassRestOfMainHeader alone moves the archive stream.
 */
#include "archive/entry_verdict.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "unpack/unpack_version.h"

namespace {

// No OS/2 name holds a control character or one of these (':' is refused as naming a drive).
constexpr unsigned char FIRST_NAME_CHARACTER = 0x20;
// Neither slash is listed: the backslash separates components, and ConvertFileHeader has already
// turned each '/' into one.
constexpr char NAME_FORBIDDEN[] = "*?|<>\"";

// DOS date and time fields: date in the high half, time in the low half.
constexpr uint32_t MONTHS = 12;
constexpr uint32_t HOURS = 24;
constexpr uint32_t MINUTES = 60;
constexpr uint32_t TWO_SECOND_STEPS = 30;

size_t ComponentLength(const char* component)
{
    const char* end = std::strchr(component, '\\');
    return end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
}

// Steps over one backslash at most, so a doubled one yields an empty component: "A\\B" gives
// lengths 1, 0, 1. Callers must accept length 0; the walk still advances and ends at the NUL.
const char* NextComponent(const char* component, size_t length)
{
    component += length;
    return *component == '\\' ? component + 1 : component;
}

bool IsDotComponent(const char* component, size_t length) { return length == 1 && component[0] == '.'; }
bool IsDotDotComponent(const char* component, size_t length)
{
    return length == 2 && component[0] == '.' && component[1] == '.';
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names OS/2 keeps for its devices, in every folder and whatever extension follows: CON, NUL, PRN,
// AUX, COM1-COM9, LPT1-LPT9, CLOCK$, KBD$, MOUSE$, POINTER$, SCREEN$. Told apart by length first,
// since every component of every entry is asked.
constexpr size_t LONGEST_DEVICE_NAME = 8;

bool IsDeviceStem(const char* upper, size_t length)
{
    // Compares exactly `length` bytes because `upper` has no NUL; each case may therefore name
    // only devices of its own length.
    auto is = [&](const char* device) { return std::memcmp(upper, device, length) == 0; };
    // The length test comes first, so upper[3] is not read for a shorter stem, where it was never
    // set.
    const bool numbered = length == 4 && upper[3] >= '1' && upper[3] <= '9';
    switch (length) {
    case 3: return is("CON") || is("NUL") || is("PRN") || is("AUX");
    case 4: return (numbered && (std::memcmp(upper, "COM", 3) == 0 || std::memcmp(upper, "LPT", 3) == 0)) || is("KBD$");
    case 6: return is("CLOCK$") || is("MOUSE$");
    case 7: return is("SCREEN$");
    case 8: return is("POINTER$");
    default: return false;
    }
}

bool LeadsOutside(const char* name)
{
    if (name[0] == '\0' || name[0] == '\\' || std::strchr(name, ':') != nullptr)
        return true;
    // Only a component that is exactly ".." counts: "A..B" passes, while "A\..\B" is refused even
    // though it would end up inside the target.
    for (const char* component = name; *component != '\0';) {
        const size_t length = ComponentLength(component);
        if (IsDotDotComponent(component, length))
            return true;
        component = NextComponent(component, length);
    }
    return false;
}

// The characters no name may hold, by byte.
struct NameCharacters {
    bool forbidden[256] = {};
    constexpr NameCharacters()
    {
        for (unsigned c = 0; c < FIRST_NAME_CHARACTER; c++)
            forbidden[c] = true;
        // The cast keeps the index within 0..255 where char is signed. Bytes from 0x80 up stay
        // allowed.
        for (const char* p = NAME_FORBIDDEN; *p != '\0'; p++)
            forbidden[static_cast<unsigned char>(*p)] = true;
    }
};
constexpr NameCharacters NAME_CHARACTERS;

// A file at its end, not a folder ("SUB\", ".", "SUB\."), and only characters a name may hold.
bool NamesAFile(const char* name)
{
    size_t length = 0;
    for (; name[length] != '\0'; length++) {
        if (NAME_CHARACTERS.forbidden[static_cast<unsigned char>(name[length])])
            return false;
    }
    // The empty test must come first, or name[length - 1] would read before the string.
    if (length == 0 || name[length - 1] == '\\')
        return false;
    const char* last = std::strrchr(name, '\\');
    last = last != nullptr ? last + 1 : name;
    return !IsDotComponent(last, std::strlen(last));
}

}  // namespace

int32_t MainHeaderRefusal(const ArchiveContext* context)
{
    // Tested before the size, since a header whose checksum fails vouches for no size either.
    if (context->mainHeaderBroken)
        return MAIN_CHECKSUM_FAILS;
    if (context->mainHeader.headSize < context->mainHeaderRead)
        return MAIN_SHORTER_THAN_READ;
    return MAIN_ACCEPTED;
}

const char* MainHeaderRefusalText(int32_t refusal)
{
    switch (refusal) {
    case MAIN_CHECKSUM_FAILS: return "its checksum fails";
    case MAIN_SHORTER_THAN_READ: return "its size is below the 13 bytes read";
    default: return "accepted";
    }
}

// The seek is relative, so this must run once, straight after OpenArchive and before the first
// ReadNextHeader. A header size of 20 with 13 bytes read skips 7; a size of 13 skips nothing.
void PassRestOfMainHeader(ArchiveContext* context)
{
    if (context->mainHeader.headSize > context->mainHeaderRead)
        std::fseek(context->archiveStream, context->mainHeader.headSize - context->mainHeaderRead, SEEK_CUR);
}

// Cuts at the first dot, then drops blanks before it: "con .txt" becomes "CON" and matches. A
// component starting with a dot has an empty stem and matches nothing.
bool IsDeviceName(const char* component, size_t length)
{
    const char* dot = static_cast<const char*>(std::memchr(component, '.', length));
    size_t stem = dot != nullptr ? static_cast<size_t>(dot - component) : length;
    while (stem > 0 && component[stem - 1] == ' ')
        stem--;
    // Also guards the copy below, which has room for just 8 characters.
    if (stem > LONGEST_DEVICE_NAME)
        return false;
    char upper[LONGEST_DEVICE_NAME];
    for (size_t i = 0; i < stem; i++)
        upper[i] = UpperAscii(component[i]);
    return IsDeviceStem(upper, stem);
}

bool EndsInDotOrBlank(const char* component, size_t length)
{
    // A "." inside a name, as in "SUB\.\A", is therefore let through by NameRefusal; "..." is not
    // exempt.
    if (length == 0 || IsDotComponent(component, length) || IsDotDotComponent(component, length))
        return false;
    return component[length - 1] == '.' || component[length - 1] == ' ';
}

int32_t NameRefusal(const char* name)
{
    if (LeadsOutside(name))
        return NAME_LEADS_OUTSIDE;
    if (!NamesAFile(name))
        return NAME_NOT_A_FILE;
    // Components are judged left to right, the device test first: "CON." is reported as a device,
    // but "A.\CON" as a trailing dot.
    for (const char* component = name; *component != '\0';) {
        const size_t length = ComponentLength(component);
        if (IsDeviceName(component, length))
            return NAME_DEVICE;
        if (EndsInDotOrBlank(component, length))
            return NAME_TRAILING_DOT;
        component = NextComponent(component, length);
    }
    return NAME_ACCEPTED;
}

const char* NameRefusalText(int32_t refusal)
{
    switch (refusal) {
    case NAME_LEADS_OUTSIDE: return "leads outside the target";
    case NAME_NOT_A_FILE: return "no OS/2 file can have it";
    case NAME_DEVICE: return "names an OS/2 device";
    case NAME_TRAILING_DOT: return "a part ends in a dot or blank";
    default: return "accepted";
    }
}

bool DosTimeUsable(uint32_t fileTime)
{
    // Needed ahead of the field tests, which would refuse zero for its month 0.
    if (fileTime == 0)
        return true;
    // For 0x28216000 the date half is 0x2821, giving month 1 and day 1, and the time half 0x6000
    // gives 12:00:00. The day needs no upper test because five bits hold at most 31; seconds count
    // in steps of two, so 29 means 58.
    const uint32_t date = fileTime >> 16;
    const uint32_t month = (date >> 5) & 0xF;
    const uint32_t day = date & 0x1F;
    const uint32_t hours = (fileTime >> 11) & 0x1F;
    const uint32_t minutes = (fileTime >> 5) & 0x3F;
    const uint32_t twoSeconds = fileTime & 0x1F;
    return month >= 1 && month <= MONTHS && day >= 1 && hours < HOURS && minutes < MINUTES &&
           twoSeconds < TWO_SECOND_STEPS;
}

bool IsPassedOver(const ArchiveContext* context)
{
    // These are MS-DOS bits, so MapFileAttributes must have run: a Unix mode such as 0x81ED has
    // bit 0x08 set and would pass for a volume label.
    return (context->fileHeader.fileAttr & (ATTR_VOLUME_LABEL | ATTR_DIRECTORY)) != 0;
}

int32_t EntryRefusal(const ArchiveContext* context, bool firstFile)
{
    const FileHeader& h = context->fileHeader;
    if (firstFile && (h.flags & LHD_SPLIT_BEFORE))
        return ENTRY_CONTINUES_VOLUME;
    if (context->fileHeaderBroken)
        return ENTRY_HEADER_BROKEN;
    if (!UnpackVersionKnown(h.unpVer))
        return ENTRY_BAD_VERSION;
    // Must stay ahead of the name and date tests, or a folder stored with an unusable date would
    // be refused instead of passed over.
    if (IsPassedOver(context))
        return ENTRY_ACCEPTED;
    if (NameRefusal(context->fileName) != NAME_ACCEPTED)
        return ENTRY_NAME_REFUSED;
    if (!DosTimeUsable(h.fileTime))
        return ENTRY_DATE_REFUSED;
    return ENTRY_ACCEPTED;
}
