// mira-archive extract on archives the writer made: the sample payload comes back byte for byte
// with its dates, the names are printed as the installer shows them, and a damaged archive ends
// with the driver's code and its message.
#include <gtest/gtest.h>

#include "tests/installer/host_tree.h"
#include "tests/installer/process.h"

namespace {

const std::string TOOL = MIRA_ARCHIVE_TOOL;

TEST(ExtractTool, ReproducesTheSamplePayloadWithItsDates)
{
    HostTree tree;
    const auto dates = StageSample(tree / "payload");
    for (const char* mode : {"--solid", "--no-solid"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> create = {TOOL, "create", "-q", "-o", tree / "sample.rar", "-C", tree / "payload", "."};
        if (std::string(mode) == "--no-solid")
            create.insert(create.begin() + 2, mode);
        ASSERT_EQ(RunProcess(create, {}, tree.Root()).exitCode, 0);
        std::filesystem::remove_all(tree / "out");
        const ProcessResult run = RunProcess({TOOL, "extract", tree / "sample.rar", tree / "out/new"}, {}, tree.Root());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesUnder(tree / "out/new"), FilesUnder(tree / "payload"));
        for (const auto& [name, when] : dates)
            EXPECT_EQ(ModificationTime(tree / "out/new/" + name), when) << name;
        EXPECT_NE(run.out.find("DATA\\DICT.DAT\n"), std::string::npos);
        EXPECT_NE(run.out.find("MIRA.EXE\n"), std::string::npos);
    }
}

TEST(ExtractTool, AFlippedByteEndsWithTheChecksumCodeAndTheMessage)
{
    HostTree tree;
    StageSample(tree / "payload");
    ASSERT_EQ(RunProcess({TOOL, "create", "-q", "-o", tree / "sample.rar", "-C", tree / "payload", "."}, {},
                         tree.Root())
                  .exitCode,
              0);
    std::string bytes = ReadFile(tree / "sample.rar");
    bytes[bytes.size() / 2] ^= 0x40;
    WriteFile(tree / "damaged.rar", bytes);
    const ProcessResult run = RunProcess({TOOL, "extract", tree / "damaged.rar", tree / "out"}, {}, tree.Root());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("message: I can't copy the program file."), std::string::npos) << run.err;
    EXPECT_LT(FilesUnder(tree / "out").size(), 28u);
}

}  // namespace
