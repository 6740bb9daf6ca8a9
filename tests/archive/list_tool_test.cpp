#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/archive_builder.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
};

ToolRun RunList(const std::string& path)
{
    const std::string command = std::string(MIRA_ARCHIVE_TOOL) + " list '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (pipe == nullptr)
        return run;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.out.append(chunk, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Bytes ReadFixture(const char* name)
{
    Bytes b;
    FILE* f = std::fopen((std::string(MIRA_FIXTURES) + "/" + name).c_str(), "rb");
    if (f == nullptr)
        return b;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return b;
}

TEST(ListTool, ListsAnInstallerLikeFile)
{
    Bytes installer = FakeImage(49872);
    Append(installer, ReadFixture("DARKX.RAR"));
    Append(installer, BlockBytes(0x79, 0x4000, 203));
    const ToolRun run = RunList(WriteTempFile(installer, ".exe"));
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* expected :
         {"Found at offset 49872 (kind 3: behind an executable image), format 2", "flags 0x0008 (solid)", "checksum holds",
          "TESTS\\ADDRESS.ASM", "1998-10-15 05:53:14", "C1F413CD", "dir,solid", "66 files, 2 directories, 1 other blocks",
          "[block 0x79, flags 0x4000, 203 header bytes", "End of archive"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
}

TEST(ListTool, ReportsDamageAndMissingArchives)
{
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
        const ToolRun run = RunList(path);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.what << "\n" << run.out;
    }
    const ToolRun missing = RunList("/nonexistent/archive.rar");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("/nonexistent/archive.rar: cannot be read"), std::string::npos) << missing.out;
}

}  // namespace
