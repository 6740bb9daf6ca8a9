#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/real_archives.h"
#include "tests/support/run_command.h"

namespace {

CommandRun RunList(const std::string& path)
{
    return RunCommand(std::string(MIRA_ARCHIVE_TOOL) + " list '" + path + "' 2>&1");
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
          "TESTS\\ADDRESS.ASM", "1998-10-15 05:53:14", "C1F413CD", "dir,solid", "66 files, 2 directories, 1 other blocks",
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
    EXPECT_NE(missing.output.find("/nonexistent/archive.rar: cannot be read"), std::string::npos) << missing.output;
}

}  // namespace
