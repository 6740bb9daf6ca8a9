// The exit statuses of every mira-archive command: one table, one meaning per number. The
// extraction's own result codes (1, 2, 3, 4, 9, 13) keep their numbers; the tool's own statuses
// agree across commands. --help, the man page and the README are rendered from this table.
#pragma once

#include <span>
#include <string>

#include "archive/extract.h"
#include "os2emu_files.h"
#include "tools/output_status.h"

// The commands a status can end, as bits of ExitStatusRow::commands.
constexpr unsigned FOR_LIST = 1;
constexpr unsigned FOR_TEST = 2;
constexpr unsigned FOR_EXTRACT = 4;
constexpr unsigned FOR_CREATE = 8;
constexpr unsigned FOR_READERS = FOR_LIST | FOR_TEST | FOR_EXTRACT;
constexpr unsigned FOR_ALL = FOR_READERS | FOR_CREATE;

constexpr int STATUS_OK = 0;
constexpr int STATUS_UNSUPPORTED_VERSION = EXTRACT_BAD_VERSION;   // 1
constexpr int STATUS_NO_ARCHIVE = EXTRACT_NO_ARCHIVE;             // 2
constexpr int STATUS_ENTRY_FAILED = EXTRACT_BROKEN;               // 3
constexpr int STATUS_UNSAFE_NAME = EXTRACT_UNSAFE_NAME;           // 4
constexpr int STATUS_NO_MEMORY = EXTRACT_NO_MEMORY;               // 9
constexpr int STATUS_DATE_STEP = 10;
constexpr int STATUS_NO_DIRECTORY = 11;
constexpr int STATUS_NOTHING_SELECTED = 12;
constexpr int STATUS_DAMAGED = EXTRACT_DAMAGED;                   // 13
constexpr int STATUS_USAGE = 64;
constexpr int STATUS_REFUSED = 65;
constexpr int STATUS_UNREADABLE = 66;
constexpr int STATUS_NO_DISPLAY = 69;
constexpr int STATUS_UNKNOWN_CODE = 70;
constexpr int STATUS_NO_PREFIX = OS2_EXIT_NO_PREFIX;              // 71
constexpr int STATUS_WRITE_FAILED = 73;
constexpr int STATUS_OUTPUT_ERROR = OUTPUT_ERROR_STATUS;          // 74

struct ExitStatusRow {
    int code;
    unsigned commands;     // FOR_* bits
    const char* meaning;   // one line, lower case, no full stop
};

std::span<const ExitStatusRow> ExitStatusTable();

// The rows of `commands` as --help shows them: "  CODE  MEANING" a line, under a heading.
std::string ExitStatusHelp(unsigned commands);
// The commands a row is for, as words: "list, test, extract" or "every command".
std::string ExitStatusCommands(unsigned commands);
