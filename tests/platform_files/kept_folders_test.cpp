// Kept folder listings: whatever another program (or the host directly, behind the layer's back)
// does to a name, a folder link or a drive is seen by the next call; and what keeping buys: a
// new name in a folder already seen costs no listing, a path that exists one host call.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "temp_prefix.h"

namespace {

using KeptFolders = TempPrefix;

APIRET Query(const char* path)
{
    FILESTATUS3 info{};
    return DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info);
}

// The host path a path resolves to, from its first component on ("" when it does not exist).
std::string Found(const char* path)
{
    std::string host;
    bool exists = false;
    if (Os2HostPathOf(path, host, exists) != 0 || !exists)
        return "";
    const size_t root = host.find(":/");   // the drive's entry, "c:/"
    return root == std::string::npos ? host : host.substr(root + 2);
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

void Relink(const std::string& target, const std::string& link)
{
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Each change is made on the host after the layer has seen (and kept) the folder, then looked at
// through the layer; with the host's change notices, without them, and on a file system that
// is not known to give them (as a network share).
TEST_F(KeptFolders, ChangesBehindTheLayersBackAreSeenByTheNextCall)
{
    for (const char* faults : {"", "host.inotify_init", "host.statfs"}) {
        SCOPED_TRACE(faults);
        std::filesystem::remove_all(driveC);
        std::filesystem::create_directories(Host("Dir"));
        Os2ResetLayer();
        Os2SetFaults(faults);

        EXPECT_EQ(Query("C:\\DIR\\NEW.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
        Touch(Host("Dir/new.txt"));
        EXPECT_EQ(Found("C:\\DIR\\NEW.TXT"), "Dir/new.txt");
        Touch(Host("Dir/NEW.TXT"));   // sorts first, so it now stands for the name in any other case
        EXPECT_EQ(Found("C:\\DIR\\New.Txt"), "Dir/NEW.TXT");
        EXPECT_EQ(Found("C:\\DIR\\new.txt"), "Dir/new.txt") << "the name as given wins";
        ::unlink(Host("Dir/NEW.TXT").c_str());
        EXPECT_EQ(Found("C:\\DIR\\New.Txt"), "Dir/new.txt");
        ::unlink(Host("Dir/new.txt").c_str());
        EXPECT_EQ(Query("C:\\DIR\\NEW.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));

        Touch(Host("Dir/keep.txt"));
        EXPECT_EQ(Found("C:\\DIR\\KEEP.TXT"), "Dir/keep.txt");
        std::filesystem::rename(Host("Dir"), Host("Other"));
        EXPECT_EQ(Query("C:\\DIR\\KEEP.TXT"), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(Found("C:\\OTHER\\KEEP.TXT"), "Other/keep.txt");
        std::filesystem::create_directories(Host("dir"));   // a new folder where the old one was
        EXPECT_EQ(Query("C:\\DIR\\KEEP.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));

        // A folder link re-pointed, and a drive's entry re-pointed, removed and left dangling.
        std::filesystem::create_directories(root + "/a");
        std::filesystem::create_directories(root + "/b");
        Touch(root + "/a/only_a");
        Touch(root + "/b/only_b");
        Relink(root + "/a", Host("Link"));
        EXPECT_EQ(Found("C:\\LINK\\ONLY_A"), "Link/only_a");
        Relink(root + "/b", Host("Link"));
        EXPECT_EQ(Found("C:\\LINK\\ONLY_A"), "");
        EXPECT_EQ(Found("C:\\LINK\\ONLY_B"), "Link/only_b");
        const std::string drive = prefix + "/dosdevices/d:";
        Relink(root + "/a", drive);
        EXPECT_EQ(Query("D:\\ONLY_A"), 0u);
        Relink(root + "/b", drive);
        EXPECT_EQ(Query("D:\\ONLY_A"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(Query("D:\\ONLY_B"), 0u);
        Relink(root + "/missing", drive);
        EXPECT_EQ(Query("D:\\ONLY_B"), static_cast<APIRET>(ERROR_NOT_READY));
        ::unlink(drive.c_str());
        EXPECT_EQ(Query("D:\\ONLY_B"), static_cast<APIRET>(ERROR_INVALID_DRIVE));
        std::filesystem::remove_all(root + "/a");
        std::filesystem::remove_all(root + "/b");
    }
}

// Another program on the same machine: a child of fork, which must not share the parent's
// notices, changes a folder both have seen; each then sees the other's change.
TEST_F(KeptFolders, AnotherProgramsChangesAreSeenAndItSeesOurs)
{
    std::filesystem::create_directories(Host("Shared"));
    EXPECT_EQ(Query("C:\\SHARED\\CHILD.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Query("C:\\SHARED\\PARENT.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status: 0 all seen, else the step that failed.
        char go;
        int status = 0;
        FILE* made = os2_fopen("C:\\SHARED\\CHILD.TXT", "w");
        if (made == nullptr || std::fclose(made) != 0)
            status = 1;
        else if (Query("C:\\SHARED\\CHILD.TXT") != 0)
            status = 2;
        if (::write(toParent[1], "c", 1) != 1 || ::read(toChild[0], &go, 1) != 1)
            status = 3;
        else if (Query("C:\\SHARED\\PARENT.TXT") != 0)
            status = 4;
        ::_exit(status);
    }
    char done;
    ASSERT_EQ(::read(toParent[0], &done, 1), 1);
    EXPECT_EQ(Query("C:\\SHARED\\CHILD.TXT"), 0u);
    FILE* made = os2_fopen("C:\\SHARED\\PARENT.TXT", "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    ASSERT_EQ(::write(toChild[1], "p", 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

struct CallCount {
    std::map<std::string, int> calls;
};

Os2HostOutcome CountCalls(const char* callName, void* context)
{
    static_cast<CallCount*>(context)->calls[callName]++;
    return {0, -1};
}

int Total(const CallCount& count)
{
    int total = 0;
    for (const auto& [call, n] : count.calls)
        total += n;
    return total;
}

TEST_F(KeptFolders, ANewNameInAFolderSeenCostsNoListingAndAnExistingPathOneCall)
{
    constexpr int FILES = 300;
    ASSERT_EQ(DosCreateDir("C:\\MANY", nullptr), 0u);
    CallCount count;
    Os2SetHostHook(CountCalls, &count);
    for (int i = 0; i < FILES; ++i) {
        const std::string name = "C:\\MANY\\FILE" + std::to_string(i) + ".TXT";
        ASSERT_EQ(Query(name.c_str()), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
        FILE* out = os2_fopen(name.c_str(), "w+b");
        ASSERT_NE(out, nullptr);
        std::fclose(out);
    }
    Os2SetHostHook(nullptr, nullptr);
    EXPECT_EQ(count.calls["host.opendir"], 0) << "the folder made by the layer is never listed again";
    EXPECT_EQ(Total(count), FILES * 4) << "a notice read for each look-up, an open and a close for each file";

    CallCount existing;
    Os2SetHostHook(CountCalls, &existing);
    EXPECT_EQ(Query("C:\\MANY\\FILE7.TXT"), 0u);
    Os2SetHostHook(nullptr, nullptr);
    EXPECT_EQ(Total(existing), 1) << "one status call";
    EXPECT_EQ(existing.calls["host.lstat"], 1);
}

}  // namespace

namespace {

// What the layer makes itself is in the kept listing at once: the look-up right after it (the
// date step's, an install's next call) needs no notice read. That costs no freshness: a removal
// by another program just after is seen by the next call, for a file and for a folder alike.
TEST_F(KeptFolders, ANameTheLayerMadeIsFoundWithoutANoticeReadAndItsRemovalIsSeen)
{
    ASSERT_EQ(DosCreateDir("C:\\MADE", nullptr), 0u);
    ASSERT_EQ(Query("C:\\MADE\\FIRST.TXT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));   // kept from here
    struct Case {
        const char* os2;
        const char* host;
        bool folder;
    };
    for (const Case& c : {Case{"C:\\MADE\\NEW.TXT", "MADE/NEW.TXT", false}, Case{"C:\\MADE\\SUB", "MADE/SUB", true}}) {
        SCOPED_TRACE(c.os2);
        if (c.folder) {
            ASSERT_EQ(DosCreateDir(c.os2, nullptr), 0u);
        } else {
            FILE* out = os2_fopen(c.os2, "wb");
            ASSERT_NE(out, nullptr);
            std::fclose(out);
        }
        CallCount count;
        Os2SetHostHook(CountCalls, &count);
        EXPECT_EQ(Query(c.os2), 0u);
        Os2SetHostHook(nullptr, nullptr);
        EXPECT_EQ(count.calls["host.inotify_read"], 0) << "no notice read for the layer's own change";
        EXPECT_EQ(Total(count), 1) << "one status call";

        std::filesystem::remove(Host(c.host));   // another program, just after
        EXPECT_EQ(Query(c.os2), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(Found(c.os2), "");
    }
}

}  // namespace

namespace {

// The processes a program's end leaves, the program's own included: a child that runs `run` and
// then exit(), under a process that adopts what it leaves behind. Each one's exit status, in the
// order they ended; the program's is the first.
std::vector<int> EndsOfAProgram(void (*run)())
{
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        ::close(report[0]);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const pid_t program = ::fork();
        if (program == 0) {
            run();
            std::exit(0);   // the atexit handlers run, as at any program's end
        }
        int status = 0;
        std::vector<int> ends;
        for (pid_t ended; (ended = ::waitpid(-1, &status, 0)) > 0;) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            ends.insert(ended == program ? ends.begin() : ends.end(), code);
        }
        const ssize_t size = static_cast<ssize_t>(ends.size() * sizeof(int));
        ::_exit(::write(report[1], ends.data(), static_cast<size_t>(size)) == size ? 0 : 1);
    }
    ::close(report[1]);
    std::vector<int> ends;
    int code;
    while (::read(report[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code))
        ends.push_back(code);
    ::close(report[0]);
    ::waitpid(watcher, nullptr, 0);
    return ends;
}

// A program that kept folders leaves the last close of its notices (and the kernel's wait for
// the watches to go) to a child of its own, which ends on its own; one that never had notices
// leaves nothing behind.
TEST_F(KeptFolders, AProgramThatKeptFoldersLeavesTheNoticesLastCloseToAChild)
{
    std::filesystem::create_directories(Host("Dir"));
    struct Case {
        const char* what;
        void (*run)();
        std::vector<int> ends;
    };
    const Case cases[] = {
        {"folders kept", [] { Query("C:\\DIR\\NEW.TXT"); }, {0, 0}},
        {"no notices to be had",
         [] {
             Os2ResetLayer();
             Os2SetFaults("host.inotify_init");
             Query("C:\\DIR\\NEW.TXT");
         },
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EndsOfAProgram(c.run), c.ends);
    }
}

}  // namespace
