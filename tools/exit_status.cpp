/*
 * Renders a single table of exit statuses as help text, filtered by command. Each row carries a
 * bit mask of the commands it applies to. ExitStatusHelp keeps the rows that share a bit with the
 * caller's mask, and for the view of all commands it has ExitStatusCommands turn a row's mask into
 * words.
 */
#include "tools/exit_status.h"

#include <iterator>

#include "tools/status_lines.h"

namespace {

// Help prints the rows in this order, so a new status belongs at its place by number. A status
// constant without a row here appears in no help text.
constexpr ExitStatusRow EXIT_STATUSES[] = {
    {STATUS_OK, FOR_ALL, "success"},
    {STATUS_UNSUPPORTED_VERSION, FOR_TEST | FOR_EXTRACT, "an entry needs an unpack version outside 13-20"},
    {STATUS_NO_ARCHIVE, FOR_READERS,
     "no archive the installer accepts: none found, its main header refused, or its first entry continues "
     "a previous volume"},
    {STATUS_ENTRY_FAILED, FOR_READERS, "an entry's checksum or its header's fails (extract: or the disk filled up)"},
    {STATUS_UNSAFE_NAME, FOR_TEST | FOR_EXTRACT,
     "an entry's name cannot be written under the target (outside it, a device, a part ending in a dot or "
     "blank, too long): decoded without writing, the entries after it extracted"},
    {STATUS_NO_MEMORY, FOR_READERS, "out of memory"},
    {STATUS_DATE_STEP, FOR_TEST | FOR_EXTRACT,
     "a file's date cannot be set (DosOpen, DosQueryFileInfo, DosSetFileInfo; test: a date that names no moment)"},
    {STATUS_NO_DIRECTORY, FOR_EXTRACT, "DIR cannot be made, or is a file"},
    {STATUS_NOTHING_SELECTED, FOR_READERS, "a NAME|GLOB matches no entry"},
    {STATUS_DAMAGED, FOR_READERS, "the archive is damaged before its end: the block chain breaks off"},
    {STATUS_USAGE, FOR_ALL, "bad arguments or environment, or a path the installer's paths cannot hold"},
    {STATUS_REFUSED, FOR_CREATE,
     "refused: a PATH missing, or one that cannot be stored (its name, a link, a special file), or the stub; "
     "nothing written"},
    {STATUS_UNREADABLE, FOR_ALL, "an input cannot be read: ARCHIVE, standard input or --files-from"},
    {STATUS_NO_DISPLAY, FOR_EXTRACT, "the headless display cannot be started"},
    {STATUS_UNKNOWN_CODE, FOR_EXTRACT, "the extraction ended with a code this tool does not know"},
    {STATUS_NO_PREFIX, FOR_EXTRACT, "the emulated machine's prefix cannot be made"},
    {STATUS_WRITE_FAILED, FOR_ALL,
     "a file cannot be written: create's OUT (or a file cannot be read while it is written), an entry's file "
     "under the target (test: its folder is a file, or a folder has its name), or the spool of an input read "
     "from a pipe"},
    {STATUS_OUTPUT_ERROR, FOR_ALL, "standard output cannot be written"},
};

// Indexed by bit number: entry i names the command whose FOR_* value is 1 << i, so "create" at
// index 3 stands for 8. Reordering the names or the bits alone would mislabel rows.
constexpr const char* COMMAND_NAMES[] = {"list", "test", "extract", "create"};
}  // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const ExitStatusRow> ExitStatusTable() { return EXIT_STATUSES; }

std::string ExitStatusHelp(unsigned commands)
{
    std::string text = StatusHeading();
    for (const ExitStatusRow& row : EXIT_STATUSES) {
        // One shared bit is enough. For FOR_CREATE (8), a row for test and extract (2 | 4 = 6)
        // gives 0 and is left out, while a FOR_ALL row (15) stays.
        if ((row.commands & commands) == 0)
            continue;
        std::string meaning = row.meaning;
        // The command list is added only where rows of different commands stand together; help for
        // a single command would gain nothing from it, and a row for all commands needs no label.
        if (commands == FOR_ALL && row.commands != FOR_ALL)
            meaning += " [" + ExitStatusCommands(row.commands) + "]";
        text += StatusLine(row.code, meaning);
    }
    return text;
}

// Mask 6 gives "test, extract": bits 1 and 2 are set, and the comma goes in only once `words`
// holds something. A mask of 0 gives an empty string.
std::string ExitStatusCommands(unsigned commands)
{
    if (commands == FOR_ALL)
        return "every command";
    std::string words;
    for (size_t i = 0; i < std::size(COMMAND_NAMES); i++) {
        if (commands & (1u << i))
            words += (words.empty() ? "" : ", ") + std::string(COMMAND_NAMES[i]);
    }
    return words;
}
