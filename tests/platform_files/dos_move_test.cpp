// DosMove: renames and moves within a drive, never onto an existing name (a host link of that
// name included, whether or not it leads anywhere), and the OS/2 code of each refusal.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "temp_prefix.h"

namespace {

using DosMoveCalls = TempPrefix;

// The names below drive C: on the host, with the content of each file ("/" for a folder).
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    // The iterator does not descend into linked folders by default, so what lies behind a link is
    // not listed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        // Links are asked for first because is_directory follows them: a link to a folder would be
        // listed as a folder, and one that leads nowhere would be read as an empty file.
        if (entry.is_symlink())
            tree[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[name] = "/";
        else {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            tree[name] = content.str();
        }
    }
    return tree;
}

TEST_F(DosMoveCalls, MovesWithinTheDriveAndRefusesEveryExistingName)
{
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* what;
        const char* from;
        const char* to;
        APIRET rc;
        Files after;   // besides the untouched "OTHER.TXT", "SUB" and "SUB/IN.TXT"
    } cases[] = {
        {"renamed in its folder", "C:\\A.TXT", "C:\\B.TXT", NO_ERROR, {{"B.TXT", "a"}}},
        {"moved to another folder", "C:\\A.TXT", "C:\\SUB\\A.TXT", NO_ERROR, {{"SUB/A.TXT", "a"}}},
        {"found in any case", "c:\\a.txt", "C:\\sub\\New.Txt", NO_ERROR, {{"SUB/New.Txt", "a"}}},
        {"a change of case only", "C:\\A.TXT", "C:\\a.txt", NO_ERROR, {{"a.txt", "a"}}},
        {"a folder", "C:\\SUB", "C:\\MOVED", NO_ERROR, {{"A.TXT", "a"}, {"MOVED", "/"}, {"MOVED/IN.TXT", "in"}}},
        {"onto an existing file", "C:\\A.TXT", "C:\\OTHER.TXT", ERROR_ACCESS_DENIED, {{"A.TXT", "a"}}},
        {"onto one in another case", "C:\\A.TXT", "C:\\other.txt", ERROR_ACCESS_DENIED, {{"A.TXT", "a"}}},
        {"onto a folder", "C:\\A.TXT", "C:\\SUB", ERROR_ACCESS_DENIED, {{"A.TXT", "a"}}},
        {"a folder into itself", "C:\\SUB", "C:\\SUB\\DEEPER", ERROR_ACCESS_DENIED, {{"A.TXT", "a"}}},
        {"no such file", "C:\\NONE.TXT", "C:\\B.TXT", ERROR_FILE_NOT_FOUND, {{"A.TXT", "a"}}},
        {"no such folder to move to", "C:\\A.TXT", "C:\\NONE\\B.TXT", ERROR_PATH_NOT_FOUND, {{"A.TXT", "a"}}},
        {"a name no file can have", "C:\\A.TXT", "C:\\B*.TXT", ERROR_INVALID_NAME, {{"A.TXT", "a"}}},
        {"a drive's root", "C:\\", "C:\\SUB\\ROOT", ERROR_ACCESS_DENIED, {{"A.TXT", "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same three files, because a successful move changes the tree.
        std::filesystem::remove_all(driveC);
        WriteHost("A.TXT", "a");
        WriteHost("OTHER.TXT", "other");
        WriteHost("SUB/IN.TXT", "in");
        EXPECT_EQ(DosMove(c.from, c.to), c.rc);
        Files expected = c.after;
        expected["OTHER.TXT"] = "other";
        // Only the folder move takes SUB away, and its row lists MOVED and its content itself. The
        // first row, for example, expects four entries: B.TXT, OTHER.TXT, SUB and SUB/IN.TXT.
        if (expected.count("MOVED") == 0) {
            expected["SUB"] = "/";
            expected["SUB/IN.TXT"] = "in";
        }
        // Comparing the whole tree catches a source left behind by a move and any side effect of a
        // refusal. Keys are case-sensitive, so C:\sub\New.Txt must land in the existing SUB under
        // the name New.Txt, and the change of case must leave a.txt alone.
        EXPECT_EQ(Tree(driveC), expected);
    }
}

// A host link at the destination is a name that exists: it is neither replaced nor written
// through, whether it leads to a file outside the machine or nowhere.
TEST_F(DosMoveCalls, NeverWritesThroughALinkAtTheDestination)
{
    const std::string outside = root + "/outside.txt";
    const struct {
        const char* what;
        std::string linkTarget;
    } cases[] = {{"a link to a file outside", outside}, {"a link that leads nowhere", root + "/nowhere.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(driveC);
        // Clearing drive C: does not reach these two host files, so they are reset separately;
        // removing one that is absent is no error.
        std::filesystem::remove(outside);
        std::filesystem::remove(root + "/nowhere.txt");
        WriteHost(outside, "outside");
        WriteHost("A.TXT", "a");
        // symlink does not check its target, which is what allows the link that leads nowhere.
        ASSERT_EQ(::symlink(c.linkTarget.c_str(), Host("LINK.TXT").c_str()), 0);
        EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\LINK.TXT"), static_cast<APIRET>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(ReadHost("A.TXT"), "a");
        // The link itself must survive with its target unchanged. The last check of the loop looks
        // for nowhere.txt, the file that a write through the dangling link would create.
        EXPECT_EQ(std::filesystem::read_symlink(Host("LINK.TXT")).string(), c.linkTarget);
        EXPECT_EQ(ReadHost(outside), "outside");
        EXPECT_FALSE(std::filesystem::exists(root + "/nowhere.txt"));
    }
}

TEST_F(DosMoveCalls, RefusesAnotherDriveAndFailsOnDemand)
{
    WriteHost("A.TXT", "a");
    std::string zPath;
    ASSERT_TRUE(Os2PathOfHost(root, zPath));
    ASSERT_NE(zPath[0], 'C');
    EXPECT_EQ(DosMove("C:\\A.TXT", (zPath + "\\A.TXT").c_str()), static_cast<APIRET>(ERROR_NOT_SAME_DEVICE));
    Os2SetFaults("DosMove");
    EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\B.TXT"), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    Os2SetFaults("host.rename");
    EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\B.TXT"), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    Os2SetFaults("");
    EXPECT_EQ(ReadHost("A.TXT"), "a");
    EXPECT_FALSE(HostExists("B.TXT"));
}

}  // namespace

namespace {

// Fails the named host calls, each at its first use only, with the errno value given.
struct FailFirst {
    std::map<std::string, int> errors;
    std::vector<std::string> calls;
};

Os2HostOutcome FailFirstUse(const char* callName, void* context)
{
    FailFirst& fail = *static_cast<FailFirst*>(context);
    fail.calls.push_back(callName);
    const auto it = fail.errors.find(callName);
    if (it == fail.errors.end())
        return {0, -1};
    const int error = it->second;
    fail.errors.erase(it);
    return {error, -1};
}

// One step where the file system can: the file never has two names. Where it cannot (EINVAL),
// the second name comes before the first goes, and a first name that cannot go fails the move
// with the file under its old name alone.
TEST_F(DosMoveCalls, AMoveIsOneStepOrItsTwoStepsFailAsOne)
{
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* what;
        std::map<std::string, int> errors;
        APIRET rc;
        Files after;
        bool linked;   // the second name was made
    } cases[] = {
        {"in one step", {}, NO_ERROR, {{"B.TXT", "a"}}, false},
        {"without a one-step rename", {{"host.rename", EINVAL}}, NO_ERROR, {{"B.TXT", "a"}}, true},
        {"without one, the old name staying", {{"host.rename", ENOSYS}, {"host.unlink", EACCES}}, ERROR_ACCESS_DENIED,
         {{"A.TXT", "a"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(driveC);
        WriteHost("A.TXT", "a");
        FailFirst fail{c.errors, {}};
        Os2SetHostHook(FailFirstUse, &fail);
        EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\B.TXT"), c.rc);
        Os2SetHostHook(nullptr, nullptr);
        EXPECT_EQ(Tree(driveC), c.after);
        EXPECT_EQ(std::count(fail.calls.begin(), fail.calls.end(), "host.link") == 1, c.linked);
        struct stat status {};
        ASSERT_EQ(::stat(Host(c.after.begin()->first).c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, 1u);
    }
}

// A file already under both names (a two-step move cut short) keeps only the new one; the same
// entry reached through a folder link is the entry itself, renamed, never removed.
TEST_F(DosMoveCalls, AFileUnderBothNamesKeepsTheNewOne)
{
    WriteHost("DADIDED.SET", "settings");
    ASSERT_EQ(::link(Host("DADIDED.SET").c_str(), Host("DADIDED.$$$").c_str()), 0);
    EXPECT_EQ(DosMove("C:\\DADIDED.$$$", "C:\\DADIDED.SET"), NO_ERROR);
    EXPECT_EQ(Tree(driveC), (std::map<std::string, std::string>{{"DADIDED.SET", "settings"}}));

    WriteHost("SUB/IN.TXT", "in");
    ASSERT_EQ(::symlink("SUB", Host("ALIAS").c_str()), 0);
    EXPECT_EQ(DosMove("C:\\ALIAS\\IN.TXT", "C:\\SUB\\in.txt"), NO_ERROR);
    EXPECT_EQ(ReadHost("SUB/in.txt"), "in");
    EXPECT_FALSE(HostExists("SUB/IN.TXT"));
}

}  // namespace
