// Host links at a name: the calls that delete, replace, create or change the attributes or dates
// of a file act on the link itself, never on what it points to; a folder link is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "temp_prefix.h"

namespace {

using HostLinks = TempPrefix;

// What a folder holds: each file's content, mode and last write, and each link's target.
using Snapshot = std::map<std::string, std::string>;

// Keys are full host paths, so an entry added, removed or renamed changes the map as surely as an
// altered one does, and two snapshots can be compared with ==.
Snapshot SnapshotOf(const std::string& folder)
{
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // lstat describes the entry itself; stat would follow a link and fail on a dangling one.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        // The nanoseconds make a rewrite within the same second show up even when the content and
        // mode are the same. The access time is left out, since reading a file for the snapshot
        // may itself move it.
        std::string what = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec) + " ";
        // Opening any other kind of entry is avoided, as a link would be read through to its
        // target.
        if (S_ISREG(status.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            what += std::string(std::istreambuf_iterator<char>(in), {});
        }
        snapshot[entry.path().string()] = what;
    }
    return snapshot;
}

// The year counts from 1980, so 21 with month 2 and day 3 is 3 February 2001. FILE_NORMAL has no
// read-only bit, so passing this record to a file that has one asks for it to be cleared.
FILESTATUS3 Writable2001()
{
    FILESTATUS3 info{};
    info.fdateLastWrite.year = 21;
    info.fdateLastWrite.month = 2;
    info.fdateLastWrite.day = 3;
    info.attrFile = FILE_NORMAL;
    return info;
}

// Nothing is written through the handle, so a file that this creates or replaces stays empty. A
// failed open returns its own code and leaves no handle to close.
APIRET OpenWith(const char* path, ULONG flags)
{
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, flags, OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY,
                        nullptr);
    return rc == NO_ERROR ? DosClose(file) : rc;
}

// Any open failure comes back as ERROR_OPEN_FAILED, whatever its cause.
APIRET StreamWith(const char* path, const char* mode)
{
    FILE* out = os2_fopen(path, mode);
    if (out == nullptr)
        return ERROR_OPEN_FAILED;
    std::fputs("new", out);
    // The few bytes from fputs normally wait in the stream's buffer, so fclose is where a failed
    // write shows.
    return std::fclose(out) == 0 ? NO_ERROR : ERROR_WRITE_FAULT;
}

// Each case gets a fresh outside folder and a fresh link C:\L, makes one call that must succeed,
// then checks two things: the outside folder is unchanged, and L is now what the case says.
TEST_F(HostLinks, CallsThatChangeAFileActOnTheLinkNeverOnItsTarget)
{
    const std::string outside = root + "/outside";
    // FILE here hides the stdio type of that name for the rest of this test, which is why stream
    // work is done in StreamWith. NOWHERE makes a dangling link.
    enum Target { READ_ONLY_FILE, FILE, NOWHERE };
    // What must stand at L itself after the call; the content is compared only for PLAIN_FILE.
    enum Left { NO_ENTRY, PLAIN_FILE, THE_LINK };
    const struct {
        const char* what;
        Target target;
        std::function<APIRET()> call;
        Left left;
        const char* content;   // of the plain file left
    } cases[] = {
        {"DosDelete of a link to a read-only file", READ_ONLY_FILE, [] { return DosDelete("C:\\L"); }, NO_ENTRY, ""},
        {"DosDelete of a dangling link", NOWHERE, [] { return DosDelete("C:\\L"); }, NO_ENTRY, ""},
        {"DosSetPathInfo clearing read-only and dating", READ_ONLY_FILE,
         [] {
             FILESTATUS3 info = Writable2001();
             return DosSetPathInfo("C:\\L", FIL_STANDARD, &info, sizeof info, 0);
         },
         THE_LINK, ""},
        {"DosSetFileInfo through a handle opened on the link", FILE,
         [] {
             HFILE file = 0;
             ULONG action = 0;
             APIRET rc = DosOpen("C:\\L", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                                 OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr);
             if (rc != NO_ERROR)
                 return rc;
             FILESTATUS3 info = Writable2001();
             // The target in this case is writable, so a read-only attribute that reached it would
             // change the mode in the snapshot. The DosSetPathInfo case above works the other way
             // round: read-only target, writable record.
             info.attrFile = FILE_READONLY;
             rc = DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info);
             // The result of the close is dropped so that rc still tells how DosSetFileInfo went.
             DosClose(file);
             return rc;
         },
         THE_LINK, ""},
        {"DosOpen replacing a link to a read-only file", READ_ONLY_FILE,
         [] { return OpenWith("C:\\L", OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW); }, PLAIN_FILE, ""},
        {"DosOpen creating over a dangling link", NOWHERE,
         [] { return OpenWith("C:\\L", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW); }, PLAIN_FILE, ""},
        {"os2_fopen w on a link to a read-only file", READ_ONLY_FILE, [] { return StreamWith("C:\\L", "w"); },
         PLAIN_FILE, "new"},
        {"os2_fopen w+b on a link to a file", FILE, [] { return StreamWith("C:\\L", "w+b"); }, PLAIN_FILE, "new"},
        {"os2_fopen w+b on a dangling link", NOWHERE, [] { return StreamWith("C:\\L", "w+b"); }, PLAIN_FILE, "new"},
        {"os2_fopen a on a link to a file", FILE, [] { return StreamWith("C:\\L", "a"); }, PLAIN_FILE, "outsidenew"},
        {"os2_fopen a on a dangling link", NOWHERE, [] { return StreamWith("C:\\L", "ab"); }, PLAIN_FILE, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside);
        WriteHost(outside + "/file", "outside");
        if (c.target == READ_ONLY_FILE)
            std::filesystem::permissions(outside + "/file", std::filesystem::perms::owner_read);
        // Removes the link or file left by the previous case, never a link's target; symlink would
        // fail on a name that is taken.
        std::filesystem::remove(Host("L"));
        const std::string target = c.target == NOWHERE ? outside + "/none" : outside + "/file";
        ASSERT_EQ(::symlink(target.c_str(), Host("L").c_str()), 0);
        // Taken after the permissions are set, so that only the call under test can make a
        // difference.
        const Snapshot before = SnapshotOf(outside);

        EXPECT_EQ(c.call(), 0u);
        // With a dangling link, a file created through it would appear as outside/none, a new key
        // in the map.
        EXPECT_EQ(SnapshotOf(outside), before) << "nothing outside changes";
        struct stat entry {};
        // lstat also counts a dangling link as present, which an exists() check would not.
        const bool there = ::lstat(Host("L").c_str(), &entry) == 0;
        EXPECT_EQ(there, c.left != NO_ENTRY);
        if (c.left == THE_LINK) {
            EXPECT_TRUE(S_ISLNK(entry.st_mode));
        }
        if (c.left == PLAIN_FILE) {
            EXPECT_TRUE(S_ISREG(entry.st_mode));
            // Append shows that the link is replaced by a copy: the target holds "outside", "new"
            // is added, and L reads "outsidenew" while the target still reads "outside".
            EXPECT_EQ(ReadHost("L"), c.content);
        }
        std::filesystem::permissions(outside + "/file", std::filesystem::perms::owner_all);
    }
    std::filesystem::remove(Host("L"));
}

TEST_F(HostLinks, AFolderLinkIsFollowedAsTheUsersOwnLayout)
{
    const std::string elsewhere = root + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), Host("Data").c_str()), 0);
    // DATA matches the host's "Data" without regard to case, while the new file takes its name
    // exactly as given.
    EXPECT_EQ(StreamWith("C:\\DATA\\NEW.TXT", "w"), 0u);
    EXPECT_EQ(ReadHost(elsewhere + "/NEW.TXT"), "new");
    EXPECT_EQ(DosCreateDir("C:\\DATA\\SUB", nullptr), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(elsewhere + "/SUB"));
    // The link is judged by the folder it leads to, so DosDelete refuses it as it would a folder,
    // and the link must survive.
    EXPECT_EQ(DosDelete("C:\\DATA"), static_cast<APIRET>(ERROR_ACCESS_DENIED)) << "a folder, through its link";
    EXPECT_TRUE(std::filesystem::is_symlink(Host("Data")));
}

}  // namespace

namespace {

// Swaps the file at `path` for a link to `target` just before the layer's first host call of
// that name: the moment between the layer's look-up and its call.
struct SwapAtCall {
    const char* call;
    std::string path;
    std::string target;
    // Limits the swap to the first matching call, and lets the test confirm that the moment came
    // at all.
    bool swapped = false;
};

// Runs before each host call of the layer, under that call's name. The unlink and symlink go
// straight to the host, so they do not come back into this hook. Their results are not checked
// here; the test's own look at the link afterwards shows a swap that failed.
Os2HostOutcome SwapBeforeCall(const char* callName, void* context)
{
    SwapAtCall& swap = *static_cast<SwapAtCall*>(context);
    if (!swap.swapped && std::strcmp(callName, swap.call) == 0) {
        swap.swapped = true;
        ::unlink(swap.path.c_str());
        ::symlink(swap.target.c_str(), swap.path.c_str());
    }
    return {0, -1};
}

// The driver's date step on a file: open if it exists, its status, the new date, close.
APIRET DateStep(const char* path)
{
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr);
    if (rc != NO_ERROR)
        return rc;
    FILESTATUS3 info{};
    // The current record is read first and only its last-write date replaced, so the attributes
    // and the time of day are handed back as they were.
    rc = DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info);
    if (rc == NO_ERROR) {
        info.fdateLastWrite = Writable2001().fdateLastWrite;
        rc = DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info);
    }
    // Reached whether the query or the set failed or not, so the handle is not leaked; rc keeps
    // the earlier result.
    DosClose(file);
    return rc;
}

}  // namespace

// A file swapped for a link to an outside file in the moment between the layer's look-up and its
// host call: the outside file keeps its content, mode and date, and the link stays. A call that
// would act through the link refuses; dates set by name go to the link itself.
TEST_F(HostLinks, AFileSwappedForALinkAtTheCallItselfIsNeverFollowed)
{
    const struct {
        const char* what;
        const char* call;   // the host call just before which the file becomes a link
        // The mode steers which host call is reached: Writable2001 on a 0444 file needs a chmod to
        // clear read-only, while a 0644 file is writable already and the swap can wait for
        // utimens.
        mode_t mode;        // of the file before it is swapped
        // Only zero or non-zero is compared, not which error a refusal gives.
        bool refused;
        std::function<APIRET()> run;
    } cases[] = {
        {"the date step's open", "host.open", 0644, true, [] { return DateStep("C:\\F.TXT"); }},
        {"DosSetPathInfo making it writable", "host.chmod", 0444, true,
         [] {
             FILESTATUS3 info = Writable2001();
             return DosSetPathInfo("C:\\F.TXT", FIL_STANDARD, &info, sizeof info, 0);
         }},
        {"DosSetPathInfo dating it", "host.utimens", 0644, false,
         [] {
             FILESTATUS3 info = Writable2001();
             return DosSetPathInfo("C:\\F.TXT", FIL_STANDARD, &info, sizeof info, 0);
         }},
        {"DosOpen replacing it", "host.open", 0644, true,
         [] { return OpenWith("C:\\F.TXT", OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW); }},
        {"os2_fopen r+b", "host.open", 0644, true, [] { return StreamWith("C:\\F.TXT", "r+b"); }},
        {"os2_fopen w+b", "host.open", 0644, true, [] { return StreamWith("C:\\F.TXT", "w+b"); }},
        {"os2_fopen ab", "host.open", 0644, true, [] { return StreamWith("C:\\F.TXT", "ab"); }},
        {"the date step just after a stream wrote it", "host.utimens", 0644, false,
         [] { return StreamWith("C:\\F.TXT", "w+b") == NO_ERROR ? DateStep("C:\\F.TXT") : ERROR_OPEN_FAILED; }},
    };
    const std::string outside = root + "/outside";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside);
        WriteHost(outside + "/file", "outside");
        std::filesystem::permissions(outside + "/file", std::filesystem::perms::owner_read);
        // After the first round this name is a link to the outside file. Unless it goes first,
        // writing "mine" would follow it.
        std::filesystem::remove(Host("F.TXT"));
        // Written before the chmod, since a 0444 file could not ordinarily be opened for writing.
        WriteHost("F.TXT", "mine");
        ::chmod(Host("F.TXT").c_str(), c.mode);
        const Snapshot before = SnapshotOf(outside);

        // The hook keeps the address of this local, so it must be taken off again before the round
        // ends.
        SwapAtCall swap{c.call, Host("F.TXT"), outside + "/file"};
        Os2SetHostHook(SwapBeforeCall, &swap);
        const APIRET rc = c.run();
        Os2SetHostHook(nullptr, nullptr);
        // Without this, a case whose named host call never happens would not have tested the swap.
        EXPECT_TRUE(swap.swapped);
        EXPECT_EQ(rc != 0, c.refused) << rc;
        EXPECT_EQ(SnapshotOf(outside), before) << "nothing outside changes";
        EXPECT_TRUE(std::filesystem::is_symlink(Host("F.TXT"))) << "the link stays";
        std::filesystem::permissions(outside + "/file", std::filesystem::perms::owner_all);
    }
    std::filesystem::remove(Host("F.TXT"));
}
