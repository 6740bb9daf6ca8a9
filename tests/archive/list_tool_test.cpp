#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/real_archives.h"
#include "tests/support/run_command.h"

namespace {

// The full table, -v.
CommandRun RunList(const std::string& path)
{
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
          "TESTS/ADDRESS.ASM", "1998-10-15 05:53:14", "C1F413CD", "dir,solid", "66 files, 2 directories, 1 other blocks",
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
        {"truncated", cut, 3, "DAMAGED: the block chain ends"},
        {"header checksum fails", BuildArchive({broken}), 3, "! marks a header whose checksum fails"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTempFile(c.file);
        const CommandRun run = RunList(path);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.what << "\n" << run.output;
    }
    const CommandRun missing = RunList("/nonexistent/archive.rar");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("/nonexistent/archive.rar: cannot be read: No such file or directory"),
              std::string::npos)
        << missing.output;
}

// The listing's verdict is the installer's: what the driver refuses is damage (3), and what it
// accepts is not.
TEST(ListTool, GivesTheInstallersVerdictOnHeaders)
{
    struct Case {
        const char* what;
        Bytes file;
        int status;
        std::vector<const char*> expected;
    };
    const TestEntry file = StoredEntry("A.TXT", "alpha");
    TestEntry directory = StoredEntry("DIR", "");
    directory.flags |= 0x00E0;
    directory.fileAttr = 0x10;
    directory.breakCrc = true;
    Bytes brokenMain = MarkerBytes();
    Append(brokenMain, MainHeaderBytes(0x0008, true));
    Append(brokenMain, EntryBytes(file));
    Bytes shortMain = MarkerBytes();
    Append(shortMain, MainHeaderBytes(0, false, 9));
    Append(shortMain, EntryBytes(file));
    const Case cases[] = {
        {"main header checksum fails", brokenMain, 3,
         {"checksum FAILS", "A.TXT", "DAMAGED: the main header is refused (its checksum fails)"}},
        {"main header shorter than read", shortMain, 3, {"DAMAGED: the main header is refused (its size is below"}},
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

}  // namespace
