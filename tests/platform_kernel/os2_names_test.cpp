// Names as OS/2 has them, through every kernel call that takes a path: device names are never
// host files or folders, and trailing dots and blanks are not part of a name.
#include <dirent.h>

#include <set>

#include "tests/support/temp_prefix.h"

namespace {

// Checks path calls against a real host folder: each test gives OS/2 spellings to the kernel
// calls, then looks at the host or at the return codes. The fixture puts two files on drive C:
// before each test, a settings file whose text is checked again later and a file in a folder that
// can serve as the source of a move. Listing the whole drive as a set of names catches a stray
// file or folder that a return code alone would not show. Some steps use what earlier ones made,
// so their order matters.
class Os2Names : public TempPrefix {
protected:
    void SetUp() override
    {
        TempPrefix::SetUp();
        WriteHost("DADIDED.SET", "user's own");
        WriteHost("OLD/KEEP.TXT", "k");
    }

    // Every name below drive C: on the host, folders with a trailing '/'.
    std::set<std::string> ScratchFolder(const std::string& below = "") const
    {
        std::set<std::string> names;
        DIR* dir = ::opendir(Host(below.empty() ? "." : below).c_str());
        if (dir == nullptr)
            return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Without this skip the recursion would go back into the same folder and its parent.
            if (name == "." || name == "..")
                continue;
            const std::string path = below.empty() ? name : below + "/" + name;
            if (S_ISDIR(HostMode(path))) {
                names.insert(path + "/");
                // The recursive call gets the whole path below C:, so its names come back
                // complete, as OLD/KEEP.TXT beside OLD/, and need no prefix here.
                for (const std::string& inner : ScratchFolder(path))
                    names.insert(inner);
            } else {
                names.insert(path);
            }
        }
        ::closedir(dir);
        return names;
    }
};

// Creates the file or replaces the one already there. The result is the code of the open, not of
// the close, and the handle is closed just when the open gave one.
APIRET CreateWithDosOpen(const std::string& path)
{
    HFILE file = 0;
    ULONG action = 0;
    const APIRET rc = DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL,
                              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                              OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
    if (rc == NO_ERROR)
        DosClose(file);
    return rc;
}

// Case, an extension, a folder in front and a trailing dot or blank make no difference to a device
// name. As the last part of a path it is refused with access denied; with more path behind it, as
// in CON\X, it counts as a folder that is not there.
TEST_F(Os2Names, ADeviceNameIsNeverAHostFileOrFolder)
{
    const struct {
        const char* name;   // below drive C:
        APIRET code;        // what each call fails with
    } cases[] = {
        {"CON", ERROR_ACCESS_DENIED},          {"con", ERROR_ACCESS_DENIED},
        {"Nul.Dat", ERROR_ACCESS_DENIED},      {"OLD\\LPT1.TXT", ERROR_ACCESS_DENIED},
        {"COM1", ERROR_ACCESS_DENIED},         {"com9.x.y", ERROR_ACCESS_DENIED},
        {"AUX.X", ERROR_ACCESS_DENIED},        {"prn", ERROR_ACCESS_DENIED},
        {"CLOCK$", ERROR_ACCESS_DENIED},       {"kbd$", ERROR_ACCESS_DENIED},
        {"MOUSE$.DAT", ERROR_ACCESS_DENIED},   {"POINTER$", ERROR_ACCESS_DENIED},
        {"SCREEN$", ERROR_ACCESS_DENIED},      {"AUX ", ERROR_ACCESS_DENIED},
        {"NUL.", ERROR_ACCESS_DENIED},         {"CON\\X", ERROR_PATH_NOT_FOUND},
        {"OLD\\AUX.TXT\\X", ERROR_PATH_NOT_FOUND},
    };
    const std::set<std::string> before = ScratchFolder();
    for (const auto& c : cases) {
        const std::string path = std::string("C:\\") + c.name;
        SCOPED_TRACE(path);
        FILESTATUS3 info{};
        EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info), c.code);
        EXPECT_EQ(DosSetPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info, 0), c.code);
        EXPECT_EQ(CreateWithDosOpen(path), c.code);
        EXPECT_EQ(DosCreateDir(path.c_str(), nullptr), c.code);
        EXPECT_EQ(DosDelete(path.c_str()), c.code);
        // The source exists, so the refusal has to come from the device name as the target.
        EXPECT_EQ(DosMove("C:\\OLD\\KEEP.TXT", path.c_str()), c.code);
        EXPECT_EQ(os2_fopen(path.c_str(), "w+b"), nullptr);
    }
    EXPECT_EQ(ScratchFolder(), before);
}

TEST_F(Os2Names, NamesLikeDevicesAreFiles)
{
    // Near misses of the device names: COM10 has a digit too many, COM has none, CLOCK lacks the
    // $, and XCON has a letter in front.
    for (const char* name : {"CONSOLE", "COM10", "LPT0", "NULL.TXT", "AUXX", "CLOCK", "XCON", "COM"}) {
        EXPECT_EQ(CreateWithDosOpen(std::string("C:\\") + name), NO_ERROR) << name;
        EXPECT_TRUE(HostExists(name)) << name;
    }
}

TEST_F(Os2Names, TrailingDotsAndBlanksAreNotPartOfTheName)
{
    const struct {
        const char* os2Path;
        const char* host;   // what the call made, below C:
    } made[] = {
        {"C:\\C.TXT.", "C.TXT"},       {"C:\\D.TXT ", "D.TXT"},          {"C:\\E. . ", "E"},
        {"C:\\DIR.\\F.TXT", "DIR/F.TXT"}, {"C:\\DIR \\G", "DIR/G"},       {"C:\\.\\DIR\\..\\H..", "H"},
    };
    // Must come before the loop, because three of its cases pass through this folder, two of them
    // under other spellings.
    ASSERT_EQ(DosCreateDir("C:\\DIR. ", nullptr), NO_ERROR);
    for (const auto& m : made) {
        SCOPED_TRACE(m.os2Path);
        FILE* stream = os2_fopen(m.os2Path, "w+b");
        ASSERT_NE(stream, nullptr);
        std::fclose(stream);
        EXPECT_TRUE(HostExists(m.host));
    }
    // The exact set shows that no second file or folder was made under an untrimmed spelling. H
    // lies at the top because the .. before it cancels DIR.
    EXPECT_EQ(ScratchFolder(), (std::set<std::string>{"C.TXT", "D.TXT", "E", "DIR/", "DIR/F.TXT", "DIR/G", "H",
                                                  "DADIDED.SET", "OLD/", "OLD/KEEP.TXT"}));

    // The settings file by those spellings is the settings file.
    for (const char* spelling : {"C:\\DADIDED.SET.", "C:\\dadided.set ", "C:\\DADIDED.SET. .."}) {
        SCOPED_TRACE(spelling);
        FILESTATUS3 info{};
        EXPECT_EQ(DosQueryPathInfo(spelling, FIL_STANDARD, &info, sizeof info), NO_ERROR);
        EXPECT_EQ(info.cbFile, 10u);
        HFILE file = 0;
        ULONG action = 0;
        // The action neither creates nor replaces, so a spelling taken for a new name would fail
        // here. The text is read back at the end of the test to show that opening for writing left
        // it alone.
        ASSERT_EQ(DosOpen(spelling, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr), NO_ERROR);
        DosClose(file);
    }
    EXPECT_EQ(DosCreateDir("C:\\NEW.", nullptr), NO_ERROR);
    EXPECT_TRUE(S_ISDIR(HostMode("NEW")));
    // Both ends of the move are trimmed: it takes the C.TXT that the loop made, and the delete
    // below then finds the result in another case.
    EXPECT_EQ(DosMove("C:\\C.TXT ", "C:\\NEW\\MOVED.TXT."), NO_ERROR);
    EXPECT_TRUE(HostExists("NEW/MOVED.TXT"));
    EXPECT_EQ(DosDelete("C:\\NEW\\moved.txt..."), NO_ERROR);
    EXPECT_FALSE(HostExists("NEW/MOVED.TXT"));
    EXPECT_EQ(ReadHost("DADIDED.SET"), "user's own");
}

TEST_F(Os2Names, ANameOfOnlyDotsOrBlanksIsInvalid)
{
    // Trimming would leave nothing of these parts. A blank after .. makes it such a name rather
    // than the parent folder, and a bad part in the middle is refused as well, even below a folder
    // that exists.
    for (const char* path : {"C:\\...", "C:\\ ", "C:\\OLD\\. .\\X", "C:\\.. "}) {
        FILESTATUS3 info{};
        EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info), ERROR_INVALID_NAME) << path;
        EXPECT_EQ(DosCreateDir(path, nullptr), ERROR_INVALID_NAME) << path;
    }
}

}  // namespace
