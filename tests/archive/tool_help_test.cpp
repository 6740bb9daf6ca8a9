// What the tools say of themselves: --version, help whose placeholders say what goes there,
// every compression level described, and an unknown command answered with the commands.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/run_command.h"

namespace {

// A std::string, not the bare macro, so that the tests can build command lines with +; each of
// them puts it in single quotes for the shell.
const std::string TOOL = MIRA_ARCHIVE_TOOL;

TEST(ToolHelp, VersionOnBothTools)
{
    const struct {
        const char* program;
        const char* name;
    } tools[] = {{MIRA_ARCHIVE_TOOL, "mira-archive"}, {OS2CTL_TOOL, "os2ctl"}};
    for (const auto& tool : tools) {
        // Standard error is folded in, so the exact comparison below also fails on a stray warning
        // from either tool.
        const CommandRun run = RunCommand(std::string("'") + tool.program + "' --version 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, std::string(tool.name) + " " + MIRA_VERSION + "\n");
    }
}

TEST(ToolHelp, PlaceholdersSayWhatGoesThere)
{
    const struct {
        const char* command;
        // Substrings of the help as printed; pairing an option with its value, as in "--sfx STUB",
        // ties the word to that option.
        std::vector<const char*> placeholders;
    } cases[] = {
        {"list", {"ARCHIVE REQUIRED", "NAME|GLOB ..."}},
        {"test", {"ARCHIVE REQUIRED", "NAME|GLOB ..."}},
        {"extract", {"ARCHIVE REQUIRED", "DIR REQUIRED", "NAME|GLOB ..."}},
        {"create", {"-o,--output OUT", "-C,--root ROOT", "--sfx STUB", "PATH ...", "--files-from FILE", "--exclude PATTERN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandRun run = RunCommand("'" + TOOL + "' " + c.command + " --help");
        EXPECT_EQ(run.status, 0);
        // The usage, positionals and options, before the command's own text.
        const size_t options = run.output.find("Options:");
        // The search for a blank line starts at "Options:", so the ones between earlier sections
        // do not end the table. Without that heading both searches give npos and the whole output
        // is kept.
        const std::string table = run.output.substr(0, run.output.find("\n\n", options));
        EXPECT_EQ(table.find("TEXT"), std::string::npos) << table;
        for (const char* placeholder : c.placeholders)
            EXPECT_NE(run.output.find(placeholder), std::string::npos) << placeholder << "\n" << run.output;
    }
}

TEST(ToolHelp, EachLevelIsDescribed)
{
    const CommandRun run = RunCommand("'" + TOOL + "' create --help");
    std::set<std::string> texts;
    for (int level = 1; level <= 5; level++) {
        // For level 3 this is "  -3 ": the spaces around it keep a longer flag or a mention in
        // running text from matching.
        const std::string flag = "  -" + std::to_string(level) + " ";
        const size_t at = run.output.find(flag);
        ASSERT_NE(at, std::string::npos) << flag << run.output;
        const size_t end = run.output.find('\n', at);
        // With the flag (5 characters) at 100 and the line's end at 140, this takes 35 characters
        // from 105. On a last line without a newline, substr stops at the end of the output.
        std::string text = run.output.substr(at + flag.size(), end - at - flag.size());
        // A description of blanks alone becomes empty here and fails the length check.
        text.erase(0, text.find_first_not_of(' '));
        EXPECT_GT(text.size(), 10u) << flag;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 5u) << run.output;   // no two levels share a text
}

TEST(ToolHelp, AnUnknownOrMissingCommandListsTheCommands)
{
    // Each string brings its own leading space; the empty one runs the tool with no arguments at
    // all.
    for (const char* arguments : {" frobnicate", " lst ARCHIVE", ""}) {
        SCOPED_TRACE(arguments);
        const CommandRun run = RunCommand("'" + TOOL + "'" + arguments + " 2>&1");
        EXPECT_EQ(run.status, 64) << run.output;
        EXPECT_NE(run.output.find("list, test, extract, create"), std::string::npos) << run.output;
    }
}

}  // namespace
