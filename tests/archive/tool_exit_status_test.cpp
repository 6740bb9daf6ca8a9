// The one table of mira-archive's exit statuses: each row met by a command doing what the row
// says, and the README's and the man page's tables the same as the code's.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tools/exit_status.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What makes a command end with a row's status.
struct StatusCase {
    int status;
    std::vector<std::string> arguments;            // after the tool; IN, OUT and DIR stand for the case's files
    Bytes input;                                   // written as IN, when not empty
    std::map<std::string, std::string> env = {};
    const char* prepare = "";                      // "file at DIR": a file stands where DIR is named
    const char* redirect = "";                     // of standard output
};

std::vector<StatusCase> Cases()
{
    TestEntry newer = StoredEntry("NEW.TXT", "newer");
    newer.unpVer = 29;
    TestEntry wrongCrc = StoredEntry("B.TXT", "second");
    wrongCrc.dataCrc ^= 1;
    Bytes cut = BuildArchive({StoredEntry("A.TXT", "first"), StoredEntry("B.TXT", "second")});
    cut.resize(cut.size() - 30);   // into the second entry's header
    const Bytes good = BuildArchive({StoredEntry("A.TXT", "first"), StoredEntry("SUB/B.TXT", "second")});
    TestEntry badDate = StoredEntry("D.TXT", "d");
    badDate.fileTime = 0x5C21;   // a time on no date: OS/2 refuses to set it
    TestEntry brokenHeader = StoredEntry("A.TXT", "first");
    brokenHeader.breakCrc = true;
    // READER stands for each of list, test and extract (which takes DIR after the archive): a
    // status they share means the same from each.
    const std::vector<StatusCase> shared = {
        {0, {"READER", "IN"}, good},
        {0, {"create", "-o", "OUT", "."}, {}},
        {1, {"test", "IN"}, BuildArchive({newer})},
        {1, {"extract", "IN", "DIR"}, BuildArchive({newer})},
        {2, {"READER", "IN"}, FakeImage(3000)},
        {3, {"READER", "IN"}, BuildArchive({brokenHeader})},
        {3, {"test", "IN"}, BuildArchive({StoredEntry("A.TXT", "first"), wrongCrc})},
        {4, {"test", "IN"}, BuildArchive({StoredEntry("SUB\\LPT1.TXT", "x")})},
        {4, {"extract", "IN", "DIR"}, BuildArchive({StoredEntry("../OUT.TXT", "x")})},
        {9, {"extract", "IN", "DIR"}, good, {{"OS2FAULT", "os2_calloc"}}},
        {10, {"test", "IN"}, BuildArchive({badDate})},
        {10, {"extract", "IN", "DIR"}, good, {{"OS2FAULT", "DosSetFileInfo"}}},
        {11, {"extract", "IN", "DIR"}, good, {}, "file at DIR"},
        {12, {"READER", "IN", "NONE.TXT"}, good},
        {13, {"READER", "IN"}, cut},
        {64, {"READER"}, {}},
        {64, {"create"}, {}},
        {65, {"create", "-o", "OUT", "../outside"}, {}},
        {66, {"READER", "MISSING"}, {}},
        {66, {"create", "-o", "OUT", "--files-from", "MISSING"}, {}},
        {69, {"extract", "IN", "DIR"}, good, {{"OS2FAULT", "WinInitialize"}}},
        {71, {"extract", "IN", "DIR"}, good, {{"OS2PREFIX", "FILE_PREFIX"}}},
        {73, {"create", "-o", "MISSING/OUT", "."}, {}},
        {73, {"test", "IN"}, BuildArchive({StoredEntry("A", "a"), StoredEntry("A\\B", "b")})},   // A is a file
        {73, {"extract", "IN", "DIR"}, BuildArchive({StoredEntry("A", "a"), StoredEntry("A\\B", "b")})},
        {73, {"READER", "-"}, {}, {{"TMPDIR", "MISSING"}}, "", "</dev/null"},   // no folder for the spool
        {74, {"READER", "IN"}, good, {}, "", ">/dev/full"},
        {74, {"create", "-o", "OUT", "."}, {}, {}, "", ">/dev/full"},
    };
    std::vector<StatusCase> cases;
    for (const StatusCase& c : shared) {
        if (c.arguments[0] != "READER") {
            cases.push_back(c);
            continue;
        }
        for (const char* command : {"list", "test", "extract"}) {
            StatusCase each = c;
            each.arguments[0] = command;
            if (std::string(command) == "extract" && each.arguments.size() >= 2)
                each.arguments.insert(each.arguments.begin() + 2, "DIR");
            cases.push_back(each);
        }
    }
    return cases;
}

// What no case can bring about from outside: a code the driver never returns today (the status
// guards against one added later), and memory that list and test take from the C library, which
// no fault reaches.
const std::set<std::pair<int, std::string>> UNREACHABLE_FROM_OUTSIDE = {
    {STATUS_UNKNOWN_CODE, "extract"}, {STATUS_NO_MEMORY, "list"}, {STATUS_NO_MEMORY, "test"}};
constexpr const char* COMMAND_OF_BIT[] = {"list", "test", "extract", "create"};

std::string Replaced(const std::string& argument, const ScratchFolder& folder)
{
    if (argument == "IN")
        return folder / "in.rar";
    if (argument == "FILE_PREFIX")
        return folder / "in.rar/prefix";   // below a file: it cannot be made
    for (const char* name : {"OUT", "DIR", "MISSING"}) {
        if (argument.rfind(name, 0) == 0)
            return folder / argument;
    }
    return argument;
}

TEST(ToolExitStatus, EachRowIsWhatACommandEndsWith)
{
    std::set<std::pair<int, std::string>> met;   // status and command
    for (const StatusCase& c : Cases()) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " from " + c.arguments[0]);
        ScratchFolder folder;
        WriteFile(folder / "src/A.TXT", "a");
        WriteFile(folder / "in.rar", c.input.empty() ? "" : Text(c.input));
        if (std::string(c.prepare) == "file at DIR")
            WriteFile(folder / "DIR", "a file");
        std::string line = "'" + TOOL + "'";
        for (const std::string& argument : c.arguments)
            line += " '" + Replaced(argument, folder) + "'";
        std::map<std::string, std::string> env = {{"OS2PREFIX", folder / "prefix"}};
        for (const auto& [name, value] : c.env)
            env[name] = Replaced(value, folder);
        std::string assignments;
        for (const auto& [name, value] : env)
            assignments += name + "='" + value + "' ";
        const CommandRun run =
            RunCommand("cd '" + folder / "src" + "' && " + assignments + line + " " + c.redirect + " 2>&1");
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.output;
        met.insert({c.status, c.arguments[0]});
    }
    // Every command a row names ends with it, and no command ends with a status its row does not name.
    size_t named = 0;
    for (const ExitStatusRow& row : ExitStatusTable()) {
        for (size_t bit = 0; bit < std::size(COMMAND_OF_BIT); bit++) {
            if ((row.commands & (1u << bit)) == 0)
                continue;
            named++;
            const std::pair<int, std::string> pair = {row.code, COMMAND_OF_BIT[bit]};
            EXPECT_TRUE(met.count(pair) == 1 || UNREACHABLE_FROM_OUTSIDE.count(pair) == 1)
                << "no case for status " << row.code << " from " << COMMAND_OF_BIT[bit];
        }
    }
    EXPECT_EQ(met.size() + UNREACHABLE_FROM_OUTSIDE.size(), named);
}

// Arguments that do not parse are the same status whatever the command.
TEST(ToolExitStatus, BadArgumentsAreOneStatusForEveryCommand)
{
    for (const char* arguments : {"list --frobnicate x", "test", "extract only-one", "create x", "lst", ""}) {
        SCOPED_TRACE(arguments);
        const CommandRun run = RunCommand("'" + TOOL + "' " + arguments + " 2>&1");
        EXPECT_EQ(run.status, STATUS_USAGE) << run.output;
    }
}

// The README's table, written from this one.
std::string MarkdownTable()
{
    std::ostringstream table;
    table << "| Status | Meaning | Commands |\n| --- | --- | --- |\n";
    for (const ExitStatusRow& row : ExitStatusTable()) {
        std::string meaning;
        for (const char c : std::string(row.meaning))
            meaning += c == '|' ? "\\|" : std::string(1, c);   // a bar would end the cell
        table << "| " << row.code << " | " << meaning << " | " << ExitStatusCommands(row.commands) << " |\n";
    }
    table << "\n";
    return table.str();
}

// The man page's list (scdoc), written from this one.
std::string ManPageList()
{
    std::ostringstream list;
    for (const ExitStatusRow& row : ExitStatusTable())
        list << "*" << row.code << "*\n\t" << row.meaning << " (" << ExitStatusCommands(row.commands) << ")\n\n";
    return list.str();
}

TEST(ToolExitStatus, TheReadmeAndTheManPageShowTheCodesTable)
{
    const std::string readme = ReadFile(std::string(MIRA_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find(MarkdownTable()), std::string::npos) << "the README's table should be:\n" << MarkdownTable();
    const std::string page = ReadFile(std::string(MIRA_SOURCE_DIR) + "/docs/man/mira-archive.1.scd");
    EXPECT_NE(page.find("# EXIT STATUS\n\n" + ManPageList()), std::string::npos)
        << "the man page's list should be:\n" << ManPageList();
    // Each command's --help has its own rows of the same table.
    for (const auto& [command, bit] : {std::pair{"list", FOR_LIST}, {"test", FOR_TEST}, {"extract", FOR_EXTRACT},
                                       {"create", FOR_CREATE}}) {
        const CommandRun help = RunCommand("'" + TOOL + "' " + command + " --help");
        EXPECT_NE(help.output.find(ExitStatusHelp(bit)), std::string::npos) << command << "\n" << help.output;
    }
}

}  // namespace
