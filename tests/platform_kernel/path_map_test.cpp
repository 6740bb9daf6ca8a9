// OS/2 paths to host paths: any case, either slash, drive letters from the prefix's dosdevices,
// the default drive and each drive's current directory, code page 850 names, and back.
#include <unistd.h>

#include <algorithm>

#include "tests/support/temp_prefix.h"

namespace {

// Checks how OS/2 paths become host paths and how host paths come back, mostly by comparing whole
// strings. The tests change state that the layer keeps between calls, namely the default drive and
// a current directory for each drive, and later lookups in the same test rely on it. Drives are
// added or removed by editing the links in the prefix's dosdevices folder, which the layer then
// has to follow. The last test points the layer at other prefixes and resets it each time so that
// the new setting is taken up.
constexpr size_t MAX_PATH_BYTES = 260;

class PrefixPaths : public TempPrefix {
protected:
    void SetUp() override
    {
        TempPrefix::SetUp();
        WriteHost("Mira/Sub/File.TXT", "x");
        through = prefix + "/dosdevices/c:";
    }

    // Expected paths start with the dosdevices link itself, not with the drive_c folder it leads
    // to, since the results are compared as text.
    std::string through;   // drive C: as the layer reaches it
};

struct Case {
    const char* os2Path;
    const char* host;   // below drive C:
    bool exists;
};

// Parts that exist take the host's spelling and a missing last part keeps the caller's, so
// MIRA\NewName.Dat gives Mira/NewName.Dat with success and exists false. Doubled and trailing
// slashes drop out, and .. at the root stays at the root.
TEST_F(PrefixPaths, FindsEachComponentInAnyCaseAndKeepsNewNamesAsGiven)
{
    const Case cases[] = {
        {"C:\\Mira\\Sub\\File.TXT", "/Mira/Sub/File.TXT", true},
        {"C:\\MIRA\\SUB\\FILE.TXT", "/Mira/Sub/File.TXT", true},
        {"c:/mira/sub/file.txt", "/Mira/Sub/File.TXT", true},
        {"C:\\mira/SUB\\\\file.Txt", "/Mira/Sub/File.TXT", true},
        {"C:\\MIRA\\.\\SUB\\..\\SUB\\FILE.TXT", "/Mira/Sub/File.TXT", true},
        {"C:\\..\\MIRA\\SUB", "/Mira/Sub", true},
        {"C:MIRA\\SUB\\FILE.TXT", "/Mira/Sub/File.TXT", true},   // relative to C:'s current directory
        {"\\MIRA\\SUB", "/Mira/Sub", true},                      // on the default drive
        {"C:\\", "", true},
        {"C:", "", true},
        {"C:\\MIRA\\NewName.Dat", "/Mira/NewName.Dat", false},
        {"C:\\MIRA\\SUB\\", "/Mira/Sub", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string host;
        // Starts as the opposite of the expected value, so a call that forgets to set it fails the
        // check.
        bool exists = !cases[i].exists;
        ASSERT_EQ(Os2HostPathOf(cases[i].os2Path, host, exists), 0u) << "case " << i << ": " << cases[i].os2Path;
        EXPECT_EQ(host, through + cases[i].host) << "case " << i << ": " << cases[i].os2Path;
        EXPECT_EQ(exists, cases[i].exists) << "case " << i << ": " << cases[i].os2Path;
    }
}

// Length is judged before the folders are looked up: the last case names folders that do not
// exist, yet gets the length error. Its parts are 100, 100 and 60 characters, 265 with the drive
// and slashes, so there the whole path is too long. With 256 letters in one name the path has 259
// characters, and it is the single name that is too long.
TEST_F(PrefixPaths, RefusesPathsItCannotMapWithTheirOs2Codes)
{
    const struct {
        std::string os2Path;
        uint32_t error;
    } cases[] = {
        {"C:\\NOPE\\FILE", ERROR_PATH_NOT_FOUND},
        {"C:\\MIRA\\SUB\\FILE.TXT\\X", ERROR_PATH_NOT_FOUND},   // a file as a folder
        {"", ERROR_PATH_NOT_FOUND},
        {"Q:\\X", ERROR_INVALID_DRIVE},
        {"C:\\A<B", ERROR_INVALID_NAME},
        {"C:\\A\x01" "B", ERROR_INVALID_NAME},
        {"C:\\MIRA\\A:B", ERROR_INVALID_NAME},
        {"\\\\SERVER\\SHARE", ERROR_INVALID_NAME},
        {"C:\\" + std::string(256, 'A'), ERROR_FILENAME_EXCED_RANGE},
        {"C:\\" + std::string(100, 'A') + "\\" + std::string(100, 'B') + "\\" + std::string(60, 'C'),
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string host;
        bool exists;
        EXPECT_EQ(Os2HostPathOf(cases[i].os2Path.c_str(), host, exists), cases[i].error) << "case " << i;
    }
}

TEST_F(PrefixPaths, DrivesAreTheEntriesOfDosdevices)
{
    std::filesystem::create_directories(root + "/other/Data");
    std::filesystem::create_symlink(root + "/other", prefix + "/dosdevices/d:");
    // A link to a folder that does not exist: the drive is there but not ready, unlike Q:, which
    // has no entry and is an invalid drive.
    std::filesystem::create_symlink(root + "/missing", prefix + "/dosdevices/e:");
    std::string host;
    bool exists;
    ASSERT_EQ(Os2HostPathOf("d:\\DATA", host, exists), 0u);
    EXPECT_EQ(host, prefix + "/dosdevices/d:/Data");
    EXPECT_TRUE(exists);
    EXPECT_EQ(Os2HostPathOf("E:\\DATA", host, exists), static_cast<uint32_t>(ERROR_NOT_READY));

    // Drive numbers count from 1 for A:, so 4 is D:.
    EXPECT_EQ(DosSetDefaultDisk(4), 0u);   // D:
    ASSERT_EQ(Os2HostPathOf("\\DATA", host, exists), 0u);
    EXPECT_EQ(host, prefix + "/dosdevices/d:/Data");
    ULONG disk = 0, drives = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &drives), 0u);
    EXPECT_EQ(disk, 4u);
    // Bits count from 0 for A:, one less than the drive number, so D: is number 4 but bit 3. E: is
    // in the map although its target is missing.
    EXPECT_EQ(drives, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25));   // C: D: E: Z:

    EXPECT_EQ(DosSetDefaultDisk(17), static_cast<APIRET>(ERROR_INVALID_DRIVE));   // Q: has no entry
    // 0 and 27 lie just outside the range 1 to 26. Here 0 does not mean the default drive, as it
    // does for DosQueryCurrentDir.
    EXPECT_EQ(DosSetDefaultDisk(0), static_cast<APIRET>(ERROR_INVALID_DRIVE));
    EXPECT_EQ(DosSetDefaultDisk(27), static_cast<APIRET>(ERROR_INVALID_DRIVE));
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &drives), 0u);
    EXPECT_EQ(disk, 4u) << "a refused switch keeps the drive";

    // Drives come in letter order, and target is the text of the link as stored, so C: shows the
    // relative ../drive_c.
    const std::vector<Os2Drive> listed = Os2ListDrives();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].letter, 'C');
    EXPECT_EQ(listed[0].target, "../drive_c");
    EXPECT_TRUE(listed[1].ready);
    EXPECT_FALSE(listed[2].ready);
    EXPECT_EQ(listed[3].target, "/");
}

TEST_F(PrefixPaths, EachDriveKeepsItsOwnCurrentDirectory)
{
    std::filesystem::create_directories(root + "/other/Work");
    std::filesystem::create_symlink(root + "/other", prefix + "/dosdevices/d:");
    // Setting a directory on D: does not make D: the default drive; the lookup without a drive
    // letter below still starts in C:\MIRA.
    ASSERT_EQ(DosSetCurrentDir("C:\\MIRA"), 0u);
    ASSERT_EQ(DosSetCurrentDir("D:\\work"), 0u);
    // A refused change, whether to a missing folder or to a file, leaves the earlier directory in
    // force, as the next lookup shows.
    EXPECT_EQ(DosSetCurrentDir("C:\\MIRA\\NOPE"), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(DosSetCurrentDir("C:\\MIRA\\SUB\\FILE.TXT"), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));

    std::string host;
    bool exists;
    ASSERT_EQ(Os2HostPathOf("SUB\\FILE.TXT", host, exists), 0u);   // default drive C:
    EXPECT_EQ(host, through + "/Mira/Sub/File.TXT");
    ASSERT_EQ(DosSetDefaultDisk(4), 0u);
    ASSERT_EQ(Os2HostPathOf("C:SUB", host, exists), 0u);
    EXPECT_EQ(host, through + "/Mira/Sub");
    // Starts from D:\work: .. goes up to the root, WORK is matched to the host's Work, and NEW
    // does not exist and stays as given.
    ASSERT_EQ(Os2HostPathOf("..\\WORK\\NEW", host, exists), 0u);
    EXPECT_EQ(host, prefix + "/dosdevices/d:/Work/NEW");

    BYTE dir[MAX_PATH_BYTES] = {};
    ULONG length = sizeof dir;
    // The result has neither drive letter nor leading backslash, and keeps the spelling passed to
    // DosSetCurrentDir, MIRA and not the host's Mira.
    ASSERT_EQ(DosQueryCurrentDir(3, dir, &length), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(dir), "MIRA");
    // Two bytes are too few for the default drive's directory, so the call reports the size it
    // needs: four letters and the NUL make 5.
    length = 2;
    EXPECT_EQ(DosQueryCurrentDir(0, dir, &length), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(length, 5u);   // "work" and its NUL
}

TEST_F(PrefixPaths, NamesAreCodePage850InsideAndUtf8OnTheHost)
{
    WriteHost("Größe/Été.txt", "x");
    std::string host;
    bool exists;
    // Case folding has to cover accented letters too. The literal is split before E because E is a
    // hex digit and would otherwise become part of the escape.
    ASSERT_EQ(Os2HostPathOf("C:\\GR\x99\xE1" "E\\\x90T\x90.TXT", host, exists), 0u);   // upper-case forms
    EXPECT_EQ(host, through + "/Größe/Été.txt");
    EXPECT_TRUE(exists);
    ASSERT_EQ(DosCreateDir("C:\\Gr\x94\xE1" "e\\\x84rger", nullptr), 0u);
    EXPECT_TRUE(HostExists("Größe/ärger"));

    std::string os2Path;
    ASSERT_TRUE(Os2PathOfHost(driveC + "/Größe/Été.txt", os2Path));
    std::string expected;
    // Maps the drive's folder first, so the check does not depend on where the temporary folder
    // lies.
    ASSERT_TRUE(Os2PathOfHost(driveC, expected));
    EXPECT_EQ(os2Path, expected + "\\Gr\x94\xE1" "e\\\x90t\x82.txt");
}

TEST_F(PrefixPaths, HostPathsMapBackThroughZOrTheDriveThatHoldsThem)
{
    std::string os2Path;
    ASSERT_TRUE(Os2PathOfHost(driveC + "/Mira/Sub/File.TXT", os2Path));
    // The way back through Z: gives the path with its links resolved, so the expected text needs
    // the real path as well. The buffer comes from realpath and is freed below.
    char* real = ::realpath(driveC.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    std::string expected = std::string("Z:") + real + "/Mira/Sub/File.TXT";
    std::free(real);
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(os2Path, expected);
    std::string host;
    bool exists = false;
    ASSERT_EQ(Os2HostPathOf(os2Path.c_str(), host, exists), 0u);
    EXPECT_TRUE(exists);

    // With Z: gone, the same file comes back through C:, the drive whose folder holds it. The
    // folder above drive_c then has no OS/2 path at all.
    std::filesystem::remove(prefix + "/dosdevices/z:");
    ASSERT_TRUE(Os2PathOfHost(driveC + "/Mira/Sub/File.TXT", os2Path));
    EXPECT_EQ(os2Path, "C:\\Mira\\Sub\\File.TXT");
    EXPECT_FALSE(Os2PathOfHost(root, os2Path)) << "no drive reaches the prefix's folder";
}

TEST_F(PrefixPaths, ANewPrefixIsMadeOnFirstUseAndAnExistingOneIsLeftAlone)
{
    const std::string fresh = root + "/deep/er/prefix";
    ::setenv("OS2PREFIX", fresh.c_str(), 1);
    // Drops what the layer holds of the old prefix. Asking for the path is then the first use, and
    // that alone makes the folders and links.
    Os2ResetLayer();
    EXPECT_EQ(Os2PrefixPath(), fresh);
    EXPECT_TRUE(std::filesystem::is_directory(fresh + "/drive_c"));
    EXPECT_EQ(std::filesystem::read_symlink(fresh + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(std::filesystem::read_symlink(fresh + "/dosdevices/z:"), "/");

    std::filesystem::remove(fresh + "/dosdevices/z:");   // the user's choice stays
    Os2ResetLayer();
    EXPECT_EQ(Os2InitializeLayer(), 0u);
    // symlink_status looks at the link itself, so a link made again would be seen whatever it
    // points to.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fresh + "/dosdevices/z:")));

    WriteHost(root + "/afile", "");
    ::setenv("OS2PREFIX", (root + "/afile").c_str(), 1);
    // A prefix path that names a plain file cannot be set up; the test asks for an error but for
    // no particular code.
    Os2ResetLayer();
    EXPECT_NE(Os2InitializeLayer(), 0u);
}

}  // namespace
