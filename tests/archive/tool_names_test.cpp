// A name's control bytes reach no terminal: list, test and extract write them escaped in every
// line, messages on standard error included, while --json keeps them in JSON's own escapes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

TEST(ToolNames, EachControlByteOfANameIsEscapedByEveryCommand)
{
    const struct {
        char byte;
        const char* escape;
    } bytes[] = {
        {'\x01', "\\x01"}, {'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\v', "\\v"},
        {'\f', "\\f"},     {'\r', "\\r"}, {'\x1b', "\\x1b"}, {'\x7f', "\\x7f"},
    };
    for (const auto& b : bytes) {
        SCOPED_TRACE(b.escape);
        const std::string raw = std::string("A") + b.byte + "B.TXT";
        const std::string shown = std::string("A") + b.escape + "B.TXT";
        ScratchFolder folder;
        const Bytes archive = BuildArchive({StoredEntry(raw, "data"), StoredEntry("OK.TXT", "ok")});
        WriteFile(folder / "in.rar", std::string(archive.begin(), archive.end()));
        const std::vector<std::vector<std::string>> commands = {
            {"list", folder / "in.rar"},
            {"list", "-v", folder / "in.rar"},
            {"test", folder / "in.rar"},
            // A name with a control byte is not written by the installer, but it is shown.
            {"extract", folder / "in.rar", folder / "out"},
        };
        for (std::vector<std::string> arguments : commands) {
            SCOPED_TRACE(arguments[0]);
            arguments.insert(arguments.begin(), TOOL);
            const ProcessResult run = RunProcess(arguments, {{"OS2PREFIX", folder / "prefix"}}, folder.Root());
            const std::string all = run.out + run.err;
            EXPECT_NE(all.find(shown), std::string::npos) << all;
            EXPECT_EQ(all.find(raw), std::string::npos) << all;
        }
        // JSON keeps the name whole: a parser gets the raw bytes back.
        const ProcessResult json = RunProcess({TOOL, "list", "--json", folder / "in.rar"}, {}, folder.Root());
        EXPECT_EQ(json.exitCode, 0);
        WriteFile(folder / "list.json", json.out);
        const ProcessResult parsed = RunProcess(
            {"/usr/bin/python3", "-c",
             "import json, sys; sys.stdout.write(json.load(open(sys.argv[1]))['entries'][0]['name'])",
             folder / "list.json"},
            {}, folder.Root());
        EXPECT_EQ(parsed.out, raw) << parsed.err << json.out;
    }
}

// What the user typed comes back escaped too: a pattern that matches nothing, and the archive's
// own path.
TEST(ToolNames, ArgumentsInMessagesAreEscaped)
{
    ScratchFolder folder;
    const Bytes archive = BuildArchive({StoredEntry("OK.TXT", "ok")});
    WriteFile(folder / "in.rar", std::string(archive.begin(), archive.end()));
    for (const char* command : {"list", "test"}) {
        SCOPED_TRACE(command);
        const ProcessResult run =
            RunProcess({TOOL, command, folder / "in.rar", "\x1b[2J", "C1\xc2\x9b"}, {}, folder.Root());
        EXPECT_EQ(run.exitCode, 12);
        EXPECT_NE(run.err.find("mira-archive: \\x1b[2J: no entry of the archive matches it\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("mira-archive: C1\\u009b: no entry"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
    const ProcessResult missing = RunProcess({TOOL, "test", folder / "no\x07such.rar"}, {}, folder.Root());
    EXPECT_EQ(missing.exitCode, 66);
    EXPECT_NE(missing.err.find("no\\asuch.rar: cannot be read"), std::string::npos) << missing.err;
}

}  // namespace
