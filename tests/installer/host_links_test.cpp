// Host links inside the target, met by a real install as a new user would leave them: a file
// link is never written through (the outside file keeps its content, mode and dates), a folder
// link is followed as the user's own layout.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/installer/installer_run.h"

namespace {

// The cases in the test below depend on README.TXT, DADIDED.SET, DATA and MIRA.EXE being among
// these. A backslash separates folders here, while the checks look for the same file on the host
// as DATA/DICT.DAT.
const char* const NAMES[] = {"MIRA.EXE", "DADIDED.SET", "README.TXT", "DATA\\DICT.DAT", "DATA\\F5.DAT", "F6.TXT"};

// The name is part of the content, so a file written under another entry's name fails the
// comparison, as does the text first put in the outside file.
std::string ContentOf(const std::string& name) { return "content of " + name + std::string(300, '.'); }

std::vector<TestEntry> Payload()
{
    std::vector<TestEntry> entries;
    for (const char* name : NAMES) {
        TestEntry e = StoredEntry(name, ContentOf(name));
        e.fileTime = 0x2A8E5C20;
        entries.push_back(e);
    }
    return entries;
}

// Each entry below a folder: its mode, last write (to the nanosecond) and content or target.
std::map<std::string, std::string> SnapshotOf(const std::string& folder)
{
    // Keys are paths relative to the folder and keep their leading slash, as in "/data/F5.DAT";
    // the folder itself gets no entry.
    std::map<std::string, std::string> snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // lstat describes a link itself, so a file replaced by a link shows up as a changed mode.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string what = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode))
            what.append(" ").append(ReadFile(entry.path()));
        snapshot[entry.path().string().substr(folder.size())] = what;
    }
    return snapshot;
}

// True for a dangling link too, as lstat does not follow it; false when nothing has that name.
bool IsLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A link to a regular file gives false here, which tells a replaced link from one still in place.
bool IsPlainFile(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

TEST(InstallerHostLinks, FileLinksAreNeverWrittenThroughAndFolderLinksAreFollowed)
{
    enum Kind { READ_ONLY_FILE, SETTINGS_FILE, DANGLING, FOLDER };
    const struct {
        const char* what;
        const char* name;   // in the target
        Kind kind;
    } cases[] = {
        {"README.TXT a link to a read-only file outside", "README.TXT", READ_ONLY_FILE},
        {"DADIDED.SET a link to a settings file outside", "DADIDED.SET", SETTINGS_FILE},
        {"README.TXT a link that points nowhere", "README.TXT", DANGLING},
        {"DATA a link to a folder outside", "DATA", FOLDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder tree;
        const std::string installer = MakeInstaller(tree, BuildArchive(Payload()));
        const std::string outside = tree / "outside";
        std::filesystem::create_directories(outside + "/data");
        WriteFile(outside + "/file", "the user's own");
        if (c.kind == READ_ONLY_FILE)
            ::chmod((outside + "/file").c_str(), 0444);
        std::string target;
        {
            // The machine is needed only to learn the host path of C:\MIRA; the block ends it
            // before the installer runs.
            Machine m(tree);
            target = m.Host("C:\\MIRA");
        }
        std::filesystem::create_directories(target);
        // Nothing creates "/none", so a write through the dangling link would add a new key to the
        // second snapshot.
        const std::string pointsTo = c.kind == FOLDER ? outside + "/data" : c.kind == DANGLING ? outside + "/none"
                                                                                            : outside + "/file";
        ASSERT_EQ(::symlink(pointsTo.c_str(), (target + "/" + c.name).c_str()), 0);
        // Taken after the chmod, so the read-only mode is part of what must survive the run.
        const auto before = SnapshotOf(outside);

        const InstallerRun run = RunInstaller(tree, installer, "key Enter\n");
        EXPECT_EQ(run.exitCode, 0) << run.transcript << run.err;

        auto after = SnapshotOf(outside);
        if (c.kind == FOLDER) {
            // The user's own layout: the folder's entries land where the link leads.
            EXPECT_EQ(ReadFile(outside + "/data/DICT.DAT"), ContentOf("DATA\\DICT.DAT"));
            EXPECT_EQ(ReadFile(outside + "/data/F5.DAT"), ContentOf("DATA\\F5.DAT"));
            after.erase("/data/DICT.DAT");
            after.erase("/data/F5.DAT");
            // New files in the folder change its last write, so its own entry is dropped from both
            // sides; only "/file" is left to compare.
            after.erase("/data");
            auto expected = before;
            expected.erase("/data");
            EXPECT_EQ(after, expected) << "nothing else outside changes";
            EXPECT_TRUE(IsLink(target + "/DATA"));
        } else {
            EXPECT_EQ(after, before) << "nothing outside changes";
        }
        if (c.kind == SETTINGS_FILE) {
            EXPECT_TRUE(IsLink(target + "/DADIDED.SET")) << "the user's settings are kept, link and all";
        } else if (c.kind != FOLDER) {
            // The link has given way to a file of the target's own, for the read-only and the
            // dangling case alike.
            EXPECT_TRUE(IsPlainFile(target + "/README.TXT"));
            EXPECT_EQ(ReadFile(target + "/README.TXT"), ContentOf("README.TXT"));
        }
        EXPECT_EQ(ReadFile(target + "/MIRA.EXE"), ContentOf("MIRA.EXE"));
    }
}

}  // namespace
