#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/real_archives.h"
#include "tests/support/run_command.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

// Nothing is escaped, so the text itself must not contain a single quote: it would end the shell's
// quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A folder, an entry in it stored with backslashes, one with a slash, and one at the top.
Bytes SmallArchive()
{
    // The flag bits and the attribute set here turn an empty stored entry into a folder; the
    // listing shows it as DOCS/ and the JSON gives it directory True.
    TestEntry folder = StoredEntry("DOCS", "");
    folder.flags |= 0x00E0;
    folder.fileAttr = 0x10;
    return BuildArchive({folder, StoredEntry("DOCS\\READ.ME", "read me first"),
                         StoredEntry("DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT", "how to install"),
                         StoredEntry("SETUP.EXE", "MZ setup program")});
}

// The full table, -v.
CommandRun RunList(const std::string& path)
{
    // Standard error is merged into the output, so a test can look for error messages and table
    // rows in the same string.
    return RunCommand(std::string(MIRA_ARCHIVE_TOOL) + " list -v '" + path + "' 2>&1");
}

TEST(ListTool, ListsAnInstallerLikeFile)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    Bytes installer = FakeImage(49872);
    Append(installer, ReadFixture("DARKX.RAR"));
    Append(installer, BlockBytes(0x79, 0x4000, 203));
    const CommandRun run = RunList(WriteTempFile(installer, ".exe"));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* expected :
         {"Found at offset 49872 (kind 3: behind an executable image), format 2", "flags 0x0008 (solid)", "checksum holds",
          "TESTS/ADDRESS.ASM", "1998-10-15 05:53:14", "C1F413CD", "dir,solid", "66 files, 2 directories, 1 other block\n",
          "[block 0x79, flags 0x4000, 203 header bytes", "End of archive"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

TEST(ListTool, ReportsDamageAndMissingArchives)
{
    SKIP_WITHOUT_REAL_ARCHIVES();
    struct Case {
        const char* what;
        Bytes file;
        int status;
        const char* expected;
    };
    TestEntry broken = StoredEntry("BROKEN.TXT", "data");
    broken.breakCrc = true;
    Bytes cut = ReadFixture("SOLID.RAR");
    cut.resize(cut.size() - 20);
    const Case cases[] = {
        {"no archive", FakeImage(5000), 2, "no archive found"},
        {"truncated", cut, 13, "DAMAGED: the block chain ends"},
        {"header checksum fails", BuildArchive({broken}), 3, "! marks a header whose checksum fails"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTempFile(c.file);
        const CommandRun run = RunList(path);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.what << "\n" << run.output;
    }
    const CommandRun missing = RunList("/nonexistent/archive.rar");
    EXPECT_EQ(missing.status, 66);
    EXPECT_NE(missing.output.find("/nonexistent/archive.rar: cannot be read: No such file or directory"),
              std::string::npos)
        << missing.output;
}

// The listing's verdict is the installer's: a main header it refuses is no archive (2), a file
// header it refuses damage (3), and what it accepts is neither.
TEST(ListTool, GivesTheInstallersVerdictOnHeaders)
{
    struct Case {
        const char* what;
        Bytes file;
        int status;
        std::vector<const char*> expected;
    };
    const TestEntry file = StoredEntry("A.TXT", "alpha");
    const TestEntry directory = BrokenDirectoryEntry("DIR");
    const Case cases[] = {
        {"main header checksum fails", ArchiveWithBrokenMainHeader(file), 2,
         {"checksum FAILS", "A.TXT", "DAMAGED: the main header is refused (its checksum fails)"}},
        {"main header shorter than read", ArchiveWithShortMainHeader(file), 2, {"DAMAGED: the main header is refused (its size is below"}},
        {"directory header checksum fails", BuildArchive({directory, file}), 3,
         {"!        0        0", "DIR\n", "! marks a header whose checksum fails"}},
        {"old format", BuildOldFormatInstaller({OldFormatStoredEntry("OLD.TXT", "old data")}), 0,
         {"format 1 (old format", "checksum none (old format)", "OLD.TXT", "End of archive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = RunList(WriteTempFile(c.file));
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const char* text : c.expected)
            EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\n" << run.output;
        if (c.status == 0) {
            EXPECT_EQ(run.output.find("FAILS"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("DAMAGED"), std::string::npos) << run.output;
        }
    }
}

// The default listing: one line per entry, size, packed, ratio, date (to the minute) and the
// name with '/', within 80 columns for names of up to 35 (the longest of the fixtures' names
// among them); none of -v's table.
TEST(ListTool, TheDefaultListingFitsEightyColumns)
{
    std::vector<std::string> files = {WriteTempFile(SmallArchive())};
    if (std::filesystem::is_directory(MIRA_FIXTURES))
        files.push_back(std::string(MIRA_FIXTURES) + "/DARKXSRC.RAR");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const CommandRun run = RunCommand(Quoted(TOOL) + " list " + Quoted(file) + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        size_t count = 0;
        for (std::string line; std::getline(lines, line); count++)
            EXPECT_LE(line.size(), 80u) << line;
        EXPECT_GT(count, 5u);
        EXPECT_EQ(run.output.find("Found at offset"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("CRC-32"), std::string::npos) << run.output;
    }
    const CommandRun run = RunCommand(Quoted(TOOL) + " list " + Quoted(files[0]));
    for (const char* expected :
         {"       Size     Packed Rat. Date             Name\n",
          "         13         13 100% 2001-04-14 11:33 DOCS/READ.ME\n", "DOCS/\n",
          "DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT\n", "3 files, 1 directory\n", "End of archive at offset"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

// --json: one document that a JSON parser takes whole, with every header field of each entry
// under its stable key, the archive's place and the walk's end.
TEST(ListTool, JsonParsesBackWithEveryHeaderField)
{
    Bytes installer = FakeImage(3000);
    Append(installer, SmallArchive());
    const std::string file = WriteTempFile(installer, ".exe");
    // No single quote in the script: the shell quotes it with them.
    const std::string script = R"(import json, sys
d = json.load(sys.stdin)
print(sorted(d))
print(d["offset"], d["kind"], d["format"], d["mainHeader"]["headSize"], d["mainHeader"]["checksumHolds"])
e = d["entries"][1]
print(sorted(e))
print(e["name"], e["offset"], e["unpSize"], e["packSize"], e["method"], e["fileAttr"], e["headerBroken"])
print([x["name"] for x in d["entries"]], d["entries"][0]["directory"])
print(d["end"]["offset"] == len(open(sys.argv[1], "rb").read()), d["end"]["clean"], d["damaged"])
)";
    const CommandRun run = RunCommand(Quoted(TOOL) + " list --json " + Quoted(file) + " | python3 -c " +
                                      Quoted(script) + " " + Quoted(file) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    // The second entry follows the image, the 7-byte marker, the 13-byte main header and the
    // folder's header of 32 bytes and its name of 4.
    const std::string expected =
        "['archive', 'damaged', 'end', 'entries', 'format', 'kind', 'kindText', 'mainHeader', 'offset', "
        "'otherBlocks', 'totals']\n"
        "3000 3 2 13 True\n"
        "['dataCrc', 'date', 'directory', 'fileAttr', 'fileTime', 'flags', 'headCrc', 'headSize', 'headType', "
        "'headerBroken', 'hostOs', 'installerRefuses', 'method', 'name', 'nameSize', 'offset', 'packSize', 'unpSize', 'unpVer']\n"
        "DOCS/READ.ME 3056 13 13 48 32 False\n"
        "['DOCS', 'DOCS/READ.ME', 'DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT', 'SETUP.EXE'] True\n"
        "True True False\n";
    EXPECT_EQ(run.output, expected);

    // Damage is in the document too, and the status is the listing's.
    Bytes cut = SmallArchive();
    cut.resize(cut.size() - 5);
    const CommandRun damaged = RunCommand(Quoted(TOOL) + " list --json " + Quoted(WriteTempFile(cut)) +
                                          " | python3 -c 'import json, sys; d = json.load(sys.stdin); "
                                          "print(d[\"end\"][\"clean\"], d[\"end\"][\"stop\"], d[\"damaged\"])'");
    EXPECT_EQ(damaged.output, "False last block runs past the end of the file True\n");
}

// NAME|GLOB arguments: a name, a folder and what lies in it, a glob that stays within one name,
// case ignored, either slash; an argument that matches nothing is an error, the rest still shown.
TEST(ListTool, SelectsEntriesByNameFolderOrGlob)
{
    const std::string file = WriteTempFile(SmallArchive());
    const struct {
        std::vector<const char*> arguments;
        int status;
        std::vector<const char*> shown;
        const char* error;
    } cases[] = {
        {{"SETUP.EXE"}, 0, {"SETUP.EXE"}, ""},
        {{"setup.exe"}, 0, {"SETUP.EXE"}, ""},
        {{"docs"}, 0, {"DOCS/", "DOCS/READ.ME", "DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT"}, ""},
        {{"DOCS\\GUIDE"}, 0, {"DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT"}, ""},
        {{"*.ME"}, 12, {}, "*.ME: no entry of the archive matches it"},   // '*' does not cross '/'
        {{"*/*.ME", "*.EXE"}, 0, {"DOCS/READ.ME", "SETUP.EXE"}, ""},
        {{"SETUP.EXE", "MISSING.TXT"}, 12, {"SETUP.EXE"}, "MISSING.TXT: no entry of the archive matches it"},
    };
    const std::vector<const char*> all = {"DOCS/\n", "DOCS/READ.ME\n", "DOCS/GUIDE/INSTALL/ORDERS-GUIDE.TXT\n",
                                          "SETUP.EXE\n"};
    for (const auto& c : cases) {
        std::string arguments;
        for (const char* argument : c.arguments) {
            arguments += ' ';
            arguments += Quoted(argument);
        }
        SCOPED_TRACE(arguments);
        const CommandRun run = RunCommand(Quoted(TOOL) + " list " + Quoted(file) + arguments + " 2>&1");
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const char* name : all) {
            const bool wanted = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* shown) {
                                    return std::string(shown) + "\n" == name;
                                }) != c.shown.end();
            EXPECT_EQ(run.output.find(std::string(" ") + name) != std::string::npos, wanted) << name << run.output;
        }
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    }
}

// --json on a file without an archive still writes a document, one that says so; the status and
// the message on standard error are the listing's.
TEST(ListTool, JsonSaysWhenThereIsNoArchive)
{
    const std::string file = WriteTempFile(FakeImage(4000));
    const CommandRun run = RunCommand(Quoted(TOOL) + " list --json " + Quoted(file) + " 2>/dev/null");
    EXPECT_EQ(run.status, 2);
    const std::string document = WriteTempFile(Bytes(run.output.begin(), run.output.end()), ".json");
    const std::string script = R"(import json, sys; d = json.load(open(sys.argv[1])); print(sorted(d), d["found"], d["reason"]))";
    const CommandRun parsed = RunCommand("python3 -c " + Quoted(script) + " " + Quoted(document) + " 2>&1");
    EXPECT_EQ(parsed.output, "['archive', 'found', 'reason'] False no archive found in this file\n");
    const CommandRun said = RunCommand(Quoted(TOOL) + " list --json " + Quoted(file) + " 2>&1 >/dev/null");
    EXPECT_NE(said.output.find("no archive found in this file"), std::string::npos) << said.output;
}

}  // namespace
