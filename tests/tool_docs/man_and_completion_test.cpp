// The tools' man pages render without a warning and name every option the tools take; the bash
// completions complete the commands and every option of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

// The pages come from the build tree, the completions from the source tree.
const std::string MAN_DIR = std::string(MIRA_BINARY_DIR) + "/docs/man/";
const std::string COMPLETIONS = std::string(MIRA_SOURCE_DIR) + "/tools/completions/";

// Single quotes keep spaces and $ literal for the shell. The text must hold no single quote
// itself, since that would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The options --help lists, each spelling ("-q", "--quiet"), in its table of options.
std::set<std::string> HelpOptions(const std::string& tool, const std::string& command)
{
    const CommandRun help = RunCommand(Quoted(tool) + " " + command + " --help");
    std::set<std::string> options;
    // From "  -q,--quiet  text" this captures "-q,--quiet", which is then split at the comma into
    // two spellings.
    const std::regex row(R"(^  +(-[-\w]+(?:,-[-\w]+)*))");
    size_t start = help.output.find("Options:");
    // A blank line ends the table; without one, end is npos and substr runs to the end of the
    // text. Help without "Options:" makes substr throw, so the test fails instead of passing with
    // nothing to check.
    const size_t end = help.output.find("\n\n", start);
    std::istringstream lines(help.output.substr(start, end - start));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        std::istringstream names(match[1].str());
        for (std::string name; std::getline(names, name, ',');)
            options.insert(name);
    }
    return options;
}

// What the completion offers for the words of a command line, the last one being completed.
std::vector<std::string> Complete(const std::string& script, const std::string& function,
                                  const std::vector<std::string>& words)
{
    std::string array;
    for (const std::string& word : words) {
        array += ' ';
        array += Quoted(word);
    }
    // Sets by hand what bash sets before it calls a completion function: {"os2ctl", "in"} gives
    // COMP_WORDS=( 'os2ctl' 'in') and COMP_CWORD=1. The function leaves its offers in COMPREPLY,
    // printed one to a line. `words` must not be empty, or the index would wrap.
    const std::string line = "source " + Quoted(COMPLETIONS + script) + "; COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
                             "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ScratchFolder scratch;
    // Bash by name, because arrays and `source` are not part of every sh. Standard error is kept
    // apart from the offers, so a message from the script fails the test even when bash exits with
    // 0.
    const ProcessResult run = RunProcess({"/bin/bash", "-c", line}, {}, scratch.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> offered;
    std::istringstream lines(run.out);
    for (std::string word; std::getline(lines, word);) {
        // For an empty COMPREPLY printf still prints one empty line, which must not count as an
        // offer.
        if (!word.empty())
            offered.push_back(word);
    }
    return offered;
}

TEST(ToolDocs, ManPagesRenderWithoutWarnings)
{
    for (const char* page : {"mira-archive.1", "os2ctl.1", "os2emu.7"}) {
        SCOPED_TRACE(page);
        // The order of the redirections matters: standard error joins the captured output first,
        // then the rendered page is thrown away. The other way round the warnings would be lost
        // too.
        const CommandRun warnings = RunCommand("groff -man -Tutf8 -ww " + Quoted(MAN_DIR + page) + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings.status, 0);
        EXPECT_EQ(warnings.output, "");
        const CommandRun shown = RunCommand("MANWIDTH=100 man -l " + Quoted(MAN_DIR + page) + " 2>&1");
        EXPECT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find("NAME"), std::string::npos) << shown.output;
    }
    const CommandRun environment = RunCommand("MANWIDTH=100 man -l " + Quoted(MAN_DIR + "os2emu.7"));
    for (const char* variable : {"OS2PREFIX", "OS2DISPLAY", "OS2INPUT", "OS2TRANSCRIPT", "OS2SCREEN", "OS2FAULT"})
        EXPECT_NE(environment.output.find(variable), std::string::npos) << variable;
}

// Every option of every command, as --help lists it, is in the man page and is completed.
TEST(ToolDocs, PagesAndCompletionsKnowEveryOption)
{
    // The commands are listed by hand, so a new one is checked only once it is added here; the
    // options are read from --help.
    const struct {
        const char* tool;
        const char* page;
        const char* script;
        const char* function;
        std::vector<std::string> commands;
    } tools[] = {
        {MIRA_ARCHIVE_TOOL, "mira-archive.1", "mira-archive.bash", "_mira_archive", {"list", "test", "extract", "create"}},
        {OS2CTL_TOOL, "os2ctl.1", "os2ctl.bash", "_os2ctl", {"init", "profile", "desktop", "drives", "path"}},
    };
    for (const auto& t : tools) {
        // man renders '-' as a hyphen in some encodings: read it in ASCII.
        const std::string page = RunCommand("MANWIDTH=200 LC_ALL=C man -l " + Quoted(MAN_DIR + t.page)).output;
        const std::string name = std::string(t.page).substr(0, std::string(t.page).find('.'));
        for (const std::string& command : t.commands) {
            SCOPED_TRACE(name + " " + command);
            EXPECT_NE(page.find(command), std::string::npos);
            // Two letters, such as "ex" for extract, must bring the command among the offers;
            // others may come with it.
            const std::vector<std::string> commands = Complete(t.script, t.function, {name, command.substr(0, 2)});
            EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end());
            // Every spelling HelpOptions returns starts with a dash, so one completion of "-"
            // serves for all of them.
            const std::vector<std::string> options = Complete(t.script, t.function, {name, command, "-"});
            for (const std::string& option : HelpOptions(t.tool, command)) {
                EXPECT_NE(page.find(option), std::string::npos) << option;
                EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
            }
        }
    }
}

// os2ctl's exit statuses, as its --help renders its table, are the man page's list.
TEST(ToolDocs, Os2ctlsManPageListsItsExitStatuses)
{
    const std::string help = RunCommand(Quoted(OS2CTL_TOOL) + " --help").output;
    const std::string page = ReadFile(std::string(MIRA_SOURCE_DIR) + "/docs/man/os2ctl.1.scd");
    // Each row: its code and its meaning, the lines of a wrapped meaning joined again.
    std::vector<std::pair<std::string, std::string>> rows;
    const std::regex row(R"(^  (\d+) +(.*)$)");
    std::istringstream lines(help.substr(help.find("Exit status:\n")));
    // "  3  no such" followed by "      drive" becomes the row {"3", "no such drive"}: a line
    // indented by six spaces or more continues the row before it, its indent replaced by one
    // space.
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row))
            rows.emplace_back(match[1].str(), match[2].str());
        else if (!rows.empty() && line.rfind("      ", 0) == 0)
            rows.back().second.append(" ").append(line, line.find_first_not_of(' '));
    }
    // Rebuilds the list in the markup of the page's source. Matched together with the headings on
    // both sides, it leaves no room for a missing, extra or reordered status.
    std::string list;
    for (const auto& [code, meaning] : rows)
        list += "*" + code + "*\n\t" + meaning + "\n\n";
    EXPECT_GT(list.size(), 100u) << help;
    EXPECT_NE(page.find("# EXIT STATUS\n\n" + list + "# SEE ALSO"), std::string::npos) << "the page's list should be:\n"
                                                                                         << list;
}

TEST(ToolDocs, CompletionsCompleteACommandAndAnOption)
{
    // The --prefix case has an option and its value ahead of the command, which must still be
    // completed as a command.
    const struct {
        const char* script;
        const char* function;
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } cases[] = {
        {"mira-archive.bash", "_mira_archive", {"mira-archive", "ex"}, {"extract"}},
        {"mira-archive.bash", "_mira_archive", {"mira-archive", "create", "--follow"}, {"--follow-links"}},
        {"mira-archive.bash", "_mira_archive", {"mira-archive", "list", "--j"}, {"--json"}},
        {"os2ctl.bash", "_os2ctl", {"os2ctl", "--prefix", "/tmp", "in"}, {"init"}},
        {"os2ctl.bash", "_os2ctl", {"os2ctl", "init", "--f"}, {"--force"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        // The whole list is compared, so an extra offer fails as well as a missing one.
        EXPECT_EQ(Complete(c.script, c.function, c.words), c.offered);
    }
}

}  // namespace
