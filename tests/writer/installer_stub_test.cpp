// What create --sfx reads from the installer stub: a stub cut short is refused like any other
// file, the whole one gives its run path, and the sentence on where an installer of it runs names
// each folder as this machine has it.
#include <gtest/gtest.h>

#include "tests/support/host_files.h"
#include "tools/installer_stub.h"

namespace {

const std::string STUB = MIRA_INSTALL_STUB;
const std::string STUB_FOLDER = STUB.substr(0, STUB.rfind('/'));

}  // namespace

TEST(InstallerStub, TheWholeStubIsTakenAndAStubCutShortIsNot)
{
    ScratchFolder scratch;
    const Bytes stub = ReadFileBytes(STUB);
    ASSERT_GT(stub.size(), 1000u);
    StubFacts facts;
    std::string error;
    ASSERT_TRUE(InspectStub(STUB, facts, error)) << error;
    ASSERT_EQ(facts.runPath.size(), 2u);
    EXPECT_EQ(facts.runPath[0], STUB_FOLDER) << "the build tree's own library first";
    EXPECT_EQ(facts.runPath[1].substr(0, 1), "/");

    const struct {
        size_t bytes;
        const char* said;
    } cases[] = {
        {0, "not an ELF program"},
        {63, "not an ELF program"},   // less than the ELF header
        {64, "cut short"},            // the header, then nothing it names
        {1000, "cut short"},          // the headers and the mark, not the code
        {stub.size() / 2, "cut short"},
        {stub.size() - 1, "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = scratch / "part";
        WriteFile(path, std::string(stub.begin(), stub.begin() + static_cast<long>(c.bytes)));
        error.clear();
        EXPECT_FALSE(InspectStub(path, facts, error));
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(InstallerStub, SaysWhereAnInstallerOfItRuns)
{
    ScratchFolder scratch;
    WriteFile(scratch / "lib/mirrandel/libos2.so.1", "a library");
    const std::string installed = scratch / "lib/mirrandel";
    const std::string nowhere = scratch / "gone/lib/mirrandel";
    const std::string notHere = "; not on this machine until libos2.so.1 is installed in one of them";
    const struct {
        std::vector<std::string> runPath;
        std::string said;
    } cases[] = {
        {{}, "runs only where the system's loader finds libos2.so.1 by itself (the stub has no run path)"},
        {{STUB_FOLDER}, "runs where libos2.so.1 is found in " + STUB_FOLDER + " (a build tree's, on this machine)"},
        {{nowhere, installed},
         "runs where libos2.so.1 is found in " + nowhere + " (not on this machine), else in " + installed +
             " (installed on this machine)"},
        {{nowhere}, "runs where libos2.so.1 is found in " + nowhere + " (not on this machine)" + notHere},
        {{"$ORIGIN/../lib", ""},
         "runs where libos2.so.1 is found in \"$ORIGIN/../lib\" (relative: anyone's libos2.so.1 there is loaded), else in "
         "\"\" (relative: anyone's libos2.so.1 there is loaded)" + notHere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(DescribeWhereItRuns(StubFacts{c.runPath}), c.said);
    }
}
