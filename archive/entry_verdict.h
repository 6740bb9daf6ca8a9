// The installer's verdict on an archive, decided from the archive alone: what makes it refuse a
// main header, stop at an entry or refuse to write one. The driver decides by these functions,
// and every tool that gives the installer's verdict asks the same ones.
#pragma once

#include <cstddef>
#include <cstdint>

struct ArchiveContext;

// Why a main header is refused: the installer then finds no archive (code 2).
constexpr int32_t MAIN_ACCEPTED = 0;
constexpr int32_t MAIN_CHECKSUM_FAILS = 1;
constexpr int32_t MAIN_SHORTER_THAN_READ = 2;   // its size is below the 13 bytes read

// Once OpenArchive found an archive. A refused header claims nothing about where the first block is.
int32_t MainHeaderRefusal(const ArchiveContext* context);
const char* MainHeaderRefusalText(int32_t refusal);
// The stream moved past what is left of the main header beyond the bytes read, to the first block.
void PassRestOfMainHeader(ArchiveContext* context);

// Why an entry's name is not joined to the target: decoded without writing (code 4).
constexpr int32_t NAME_ACCEPTED = 0;
constexpr int32_t NAME_LEADS_OUTSIDE = 1;    // empty, absolute, a drive, or a ".." component
constexpr int32_t NAME_NOT_A_FILE = 2;       // a character no name holds, or a folder at its end
constexpr int32_t NAME_DEVICE = 3;           // a component names an OS/2 device
constexpr int32_t NAME_TRAILING_DOT = 4;     // a component ends in a dot or blank, which OS/2 drops

// The name with backslashes, as ConvertFileHeader leaves it.
int32_t NameRefusal(const char* name);
const char* NameRefusalText(int32_t refusal);
// One component (no separator in it): CON, nul.txt, LPT1.A.B, ... in any case, with any extension.
bool IsDeviceName(const char* component, size_t length);
// One component other than "." and "..": OS/2 would take "A." and "A " for A.
bool EndsInDotOrBlank(const char* component, size_t length);

// The date step sets a file's date from the header; OS/2 refuses a date and time that name no
// moment (month 13, day 0, hour 24, ...). All zero asks for no change and is accepted.
bool DosTimeUsable(uint32_t fileTime);

// Why the installer stops at or refuses the file header just read, attributes mapped, in the
// order the driver tests them. A folder or volume label is only passed over, its name and date
// unused; its header and unpack version count like any other's.
constexpr int32_t ENTRY_ACCEPTED = 0;
constexpr int32_t ENTRY_CONTINUES_VOLUME = 1;   // the first one continues a volume: code 2
constexpr int32_t ENTRY_HEADER_BROKEN = 2;      // its header's checksum fails: code 3
constexpr int32_t ENTRY_BAD_VERSION = 3;        // unpack version outside 13-20: decoded, code 1
constexpr int32_t ENTRY_NAME_REFUSED = 4;       // NameRefusal: decoded without writing, code 4
constexpr int32_t ENTRY_DATE_REFUSED = 5;       // the date step fails: ERROR_INVALID_PARAMETER

int32_t EntryRefusal(const ArchiveContext* context, bool firstFile);
// True for a folder or volume label, which the installer passes over by its block's end.
bool IsPassedOver(const ArchiveContext* context);
