// The kernel's file calls as the extraction relies on them: file dates through a handle, the
// read-only attribute, deleting, making folders, the open flags and their error codes.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "temp_prefix.h"

namespace {

// A missing file is an error with these flags and is never created, so a date step on a wrong path
// leaves nothing behind.
constexpr ULONG DATE_STEP_FLAGS = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG DATE_STEP_MODE = OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY;

using KernelFiles = TempPrefix;

// Plain calendar values: the full year, and months and days counted from 1. Nothing is checked
// here, so that a test can also hold impossible values such as month 13.
struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The year is stored as an offset from 1980 in seven bits, so 2021 becomes 41 and 2107 becomes
// 127, the largest that fits. Other fields are copied as they are, impossible values included.
FDATE DateOf(const LocalTime& t)
{
    FDATE d{};
    d.year = static_cast<USHORT>(t.year - 1980);
    d.month = static_cast<USHORT>(t.month);
    d.day = static_cast<USHORT>(t.day);
    return d;
}

FTIME TimeOf(const LocalTime& t)
{
    FTIME f{};
    f.hours = static_cast<USHORT>(t.hour);
    f.minutes = static_cast<USHORT>(t.minute);
    // Seconds are kept in steps of two: 10 becomes 5, and an odd second would lose one. The tests
    // that compare with the host's time use even seconds for that reason.
    f.twosecs = static_cast<USHORT>(t.second / 2);
    return f;
}

// The reference value for the tests: the C library's own reading of the local time in the current
// zone. Here years count from 1900 and months from 0, so July 2021 is 121 and 6.
time_t HostTimeOf(const LocalTime& t)
{
    tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    // A negative value makes mktime work out for itself whether daylight saving applies. A fixed 0
    // or 1 would shift the result by the saving on part of the year's dates.
    local.tm_isdst = -1;
    return mktime(&local);
}

// The date step of an extraction: open for writing, query, set the last write, close.
APIRET SetLastWrite(const char* path, FDATE date, FTIME time)
{
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS, DATE_STEP_MODE, nullptr);
    if (rc != NO_ERROR)
        return rc;
    FILESTATUS3 info{};
    // The query fills the whole structure first, so the set below hands back the other dates and
    // the attributes as they were and changes the last write alone.
    rc = DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info);
    if (rc == NO_ERROR) {
        info.fdateLastWrite = date;
        info.ftimeLastWrite = time;
        rc = DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info);
    }
    // Once the open has succeeded the handle is closed on every path, also after a failed query or
    // set. The first error is the one returned; the close's own code counts only when all before
    // it went well.
    const APIRET closed = DosClose(file);
    return rc != NO_ERROR ? rc : closed;
}

// Clears FILE_READONLY as an installer does before it replaces a file.
APIRET MakeWritable(const char* path)
{
    FILESTATUS3 info{};
    APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info);
    if (rc == NO_ERROR) {
        // Only this bit is cleared in the attributes just queried. The other attributes and the
        // dates go back with the values the query gave.
        info.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
        rc = DosSetPathInfo(path, FIL_STANDARD, &info, sizeof info, 0);
    }
    return rc;
}

// The counterpart of MakeWritable, with the same query before the set, so that nothing but the
// read-only bit differs in what is written back.
APIRET SetReadOnly(const char* path)
{
    FILESTATUS3 info{};
    APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info);
    if (rc == NO_ERROR) {
        info.attrFile |= FILE_READONLY;
        rc = DosSetPathInfo(path, FIL_STANDARD, &info, sizeof info, 0);
    }
    return rc;
}

TEST_F(KernelFiles, LastWriteDateAndTimeRoundTripThroughTheHostsModificationTime)
{
    // The first and last dates the format can hold, a leap day, and dates in summer and winter.
    // All seconds are even, so no rounding blurs the comparison.
    const LocalTime cases[] = {
        {1980, 1, 1, 0, 0, 0},    {1996, 2, 29, 23, 59, 58}, {2021, 7, 15, 12, 30, 10},
        {2026, 12, 22, 13, 45, 6}, {2107, 12, 31, 23, 59, 58},
    };
    WriteHost("Dated.BIN", "content");
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(SetLastWrite("C:\\DATED.BIN", DateOf(cases[i]), TimeOf(cases[i])), 0u) << "case " << i;
        struct stat status {};
        ASSERT_EQ(::stat(Host("Dated.BIN").c_str(), &status), 0);
        // This checks the stored host time against mktime, independently of the layer's way back.
        // The query below then checks that reading returns the same fields, through a path with
        // another case and forward slashes.
        EXPECT_EQ(status.st_mtim.tv_sec, HostTimeOf(cases[i])) << "case " << i;
        FILESTATUS3 info{};
        ASSERT_EQ(DosQueryPathInfo("c:/dated.bin", FIL_STANDARD, &info, sizeof info), 0u);
        const FDATE date = DateOf(cases[i]);
        const FTIME time = TimeOf(cases[i]);
        EXPECT_EQ(info.fdateLastWrite.year, date.year) << "case " << i;
        EXPECT_EQ(info.fdateLastWrite.month, date.month) << "case " << i;
        EXPECT_EQ(info.fdateLastWrite.day, date.day) << "case " << i;
        EXPECT_EQ(info.ftimeLastWrite.hours, time.hours) << "case " << i;
        EXPECT_EQ(info.ftimeLastWrite.minutes, time.minutes) << "case " << i;
        EXPECT_EQ(info.ftimeLastWrite.twosecs, time.twosecs) << "case " << i;
        EXPECT_EQ(info.cbFile, 7u);
        EXPECT_EQ(info.attrFile, static_cast<ULONG>(FILE_NORMAL));
    }
    EXPECT_EQ(ReadHost("Dated.BIN"), "content");
}

// The zone is read once: each local time still gives what mktime gives, on the days clocks go
// forward and back (by an hour, and by half an hour), and for a day past the month's end.
TEST_F(KernelFiles, LocalTimesAcrossDaylightSavingGiveWhatMktimeGives)
{
    const struct {
        const char* zone;
        LocalTime days[2];   // clocks forward, clocks back
    } zones[] = {
        {"Europe/Berlin", {{2021, 3, 28, 0, 0, 0}, {2021, 10, 31, 0, 0, 0}}},
        {"America/New_York", {{2021, 3, 14, 0, 0, 0}, {2021, 11, 7, 0, 0, 0}}},
        {"Australia/Lord_Howe", {{2021, 10, 3, 0, 0, 0}, {2021, 4, 4, 0, 0, 0}}},
    };
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // run. After that the pointer itself serves only to tell whether TZ was set.
    const char* const oldZone = std::getenv("TZ");
    const std::string saved = oldZone != nullptr ? oldZone : "";
    WriteHost("Dated.BIN", "content");
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        ::setenv("TZ", z.zone, 1);
        ::tzset();
        for (const LocalTime& day : z.days) {
            // Steps of 15 minutes give 96 times a day and land inside a shift of half an hour as
            // well as of an hour. They include times the clocks skip, such as 02:30 in Berlin on
            // 28 March, and times that occur twice.
            for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
                const LocalTime t{day.year, day.month, day.day, minutes / 60, minutes % 60, 0};
                ASSERT_EQ(SetLastWrite("C:\\DATED.BIN", DateOf(t), TimeOf(t)), 0u);
                struct stat status {};
                ::stat(Host("Dated.BIN").c_str(), &status);
                EXPECT_EQ(status.st_mtim.tv_sec, HostTimeOf(t)) << t.month << "-" << t.day << " " << t.hour << ":"
                                                                  << t.minute;
            }
        }
        // Day 31 is accepted in any month, and the excess runs on into the next: 31 February 2021
        // becomes 3 March, as mktime has it.
        const LocalTime pastTheEnd{2021, 2, 31, 12, 0, 0};
        ASSERT_EQ(SetLastWrite("C:\\DATED.BIN", DateOf(pastTheEnd), TimeOf(pastTheEnd)), 0u);
        struct stat status {};
        ::stat(Host("Dated.BIN").c_str(), &status);
        EXPECT_EQ(status.st_mtim.tv_sec, HostTimeOf(pastTheEnd));
    }
    // A TZ that was not set before is removed again rather than set to something, since the two
    // can select different zones for the tests that follow.
    if (oldZone != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

struct CallCount {
    int calls = 0;
    std::string last;
};

// Counts each host call and keeps the last name. The 0 as first value means no error is forced, so
// the real call goes ahead.
Os2HostOutcome CountCalls(const char* callName, void* context)
{
    CallCount* count = static_cast<CallCount*>(context);
    count->calls++;
    count->last = callName;
    return {0, -1};
}

TEST_F(KernelFiles, SettingTheDateThroughAQueriedHandleIsOneHostCall)
{
    WriteHost("File", "abc");
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\FILE", &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS, DATE_STEP_MODE, nullptr), 0u);
    FILESTATUS3 info{};
    ASSERT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    const LocalTime when{2001, 2, 3, 4, 5, 6};
    info.fdateLastWrite = DateOf(when);
    info.ftimeLastWrite = TimeOf(when);
    CallCount count;
    // The hook goes in after the open and the query, so that only the host calls of the one set
    // are counted.
    Os2SetHostHook(CountCalls, &count);
    EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    // The hook holds a pointer to the local count, so it is taken off before the further sets,
    // which would add to the number checked below.
    Os2SetHostHook(nullptr, nullptr);
    // A single call means that the set does not ask the host for the file's status again after the
    // query on the same handle.
    EXPECT_EQ(count.calls, 1);
    EXPECT_EQ(count.last, "host.futimens");
    // Set back to what the handle showed before: the handle's status is no longer that one.
    const LocalTime other{2002, 3, 4, 5, 6, 8};
    info.fdateLastWrite = DateOf(other);
    info.ftimeLastWrite = TimeOf(other);
    EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    // The sets run 2001, 2002, 2001. If a set were skipped because its date matched a status
    // remembered from earlier, the host would be left at 2002 and the last check would fail.
    info.fdateLastWrite = DateOf(when);
    info.ftimeLastWrite = TimeOf(when);
    EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    EXPECT_EQ(DosClose(file), 0u);
    struct stat status {};
    ::stat(Host("File").c_str(), &status);
    EXPECT_EQ(status.st_mtim.tv_sec, HostTimeOf(when));
}

TEST_F(KernelFiles, SettingRefusesImpossibleDatesAndChangesNothing)
{
    WriteHost("File", "");
    struct stat before {};
    ::stat(Host("File").c_str(), &before);
    const struct {
        LocalTime t;
        const char* what;
    } cases[] = {{{2020, 13, 1, 0, 0, 0}, "month 13"}, {{2020, 0, 1, 0, 0, 0}, "month 0"},
                 {{2020, 5, 0, 0, 0, 0}, "day 0"},     {{2020, 5, 1, 24, 0, 0}, "hour 24"},
                 {{2020, 5, 1, 0, 60, 0}, "minute 60"}, {{2020, 5, 1, 0, 0, 60}, "second 60"}};
    // Each bad value still fits its packed field: 13 in four bits, 24 in five, 60 minutes in six,
    // and 60 seconds as 30 in five. They therefore reach the set call unwrapped and are refused
    // there.
    for (const auto& c : cases)
        EXPECT_EQ(SetLastWrite("C:\\FILE", DateOf(c.t), TimeOf(c.t)), static_cast<APIRET>(ERROR_INVALID_PARAMETER))
            << c.what;
    struct stat after {};
    ::stat(Host("File").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds are compared too, since a date written back in two-second steps could match
    // in seconds and still have touched the file.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(KernelFiles, ReadOnlyIsTheOwnersWritePermissionAndBlocksDeleteAndWrite)
{
    WriteHost("Prog/Old.EXE", "old");
    struct stat before {};
    ::stat(Host("Prog/Old.EXE").c_str(), &before);
    ASSERT_EQ(SetReadOnly("C:\\PROG\\OLD.EXE"), 0u);
    // Setting the attribute takes away the write permission of group and others as well as the
    // owner's.
    EXPECT_EQ(HostMode("Prog/Old.EXE") & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    FILESTATUS3 info{};
    ASSERT_EQ(DosQueryPathInfo("C:\\PROG\\OLD.EXE", FIL_STANDARD, &info, sizeof info), 0u);
    EXPECT_EQ(info.attrFile, static_cast<ULONG>(FILE_READONLY));

    // On the host, deleting depends on the permissions of the folder and not of the file, so this
    // refusal has to come from DosDelete's own look at the attribute.
    EXPECT_EQ(DosDelete("C:\\PROG\\OLD.EXE"), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    HFILE file;
    ULONG action;
    EXPECT_EQ(DosOpen("C:\\PROG\\OLD.EXE", &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS, DATE_STEP_MODE, nullptr),
              static_cast<APIRET>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(os2_fopen("C:\\PROG\\OLD.EXE", "w+b"), nullptr);
    // The same flags with read access succeed: the attribute blocks writing, not opening.
    ASSERT_EQ(DosOpen("C:\\PROG\\OLD.EXE", &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr), 0u);
    EXPECT_EQ(DosClose(file), 0u);
    EXPECT_EQ(ReadHost("Prog/Old.EXE"), "old");

    ASSERT_EQ(MakeWritable("C:\\PROG\\OLD.EXE"), 0u);
    EXPECT_NE(HostMode("Prog/Old.EXE") & S_IWUSR, 0u);
    struct stat after {};
    ::stat(Host("Prog/Old.EXE").c_str(), &after);
    // The format has no room for nanoseconds, so setting the queried date again would lose them.
    // Their survival shows that the date was not written.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "an attribute change leaves the dates alone";
    EXPECT_EQ(DosDelete("C:\\PROG\\OLD.EXE"), 0u);
    EXPECT_FALSE(HostExists("Prog/Old.EXE"));

    // The attribute is now set through an open handle instead of a path, and must reach the host's
    // permissions in the same way.
    WriteHost("Prog/ByHandle", "");
    ASSERT_EQ(DosOpen("C:\\PROG\\BYHANDLE", &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS, DATE_STEP_MODE, nullptr), 0u);
    ASSERT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    info.attrFile |= FILE_READONLY;
    EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    EXPECT_EQ(DosClose(file), 0u);
    EXPECT_EQ(HostMode("Prog/ByHandle") & S_IWUSR, 0u);
}

// The rows run in order on one tree and build on each other. The first delete makes the second
// fail, and the folder NEW made by one row is the existing name in the next and the parent of
// Deeper in the last.
TEST_F(KernelFiles, DeleteAndCreateDirGiveTheOs2Codes)
{
    WriteHost("Dir/File", "");
    const struct {
        const char* call;
        const char* path;
        APIRET error;
    } cases[] = {
        {"delete", "C:\\DIR\\FILE", NO_ERROR},
        {"delete", "C:\\DIR\\FILE", ERROR_FILE_NOT_FOUND},
        {"delete", "C:\\NOPE\\FILE", ERROR_PATH_NOT_FOUND},
        {"delete", "C:\\DIR", ERROR_ACCESS_DENIED},
        {"delete", "Q:\\FILE", ERROR_INVALID_DRIVE},
        {"mkdir", "C:\\DIR\\NEW", NO_ERROR},
        {"mkdir", "c:\\dir\\new", ERROR_ACCESS_DENIED},   // exists
        {"mkdir", "C:\\DIR", ERROR_ACCESS_DENIED},
        {"mkdir", "C:\\", ERROR_ACCESS_DENIED},
        {"mkdir", "C:\\MISSING\\NEW", ERROR_PATH_NOT_FOUND},
        {"mkdir", "Q:\\NEW", ERROR_INVALID_DRIVE},
        {"mkdir", "", ERROR_PATH_NOT_FOUND},
        {"mkdir", "C:\\DIR\\NEW\\Deeper", NO_ERROR},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The text is compared as a std::string, because comparing two char pointers would compare
        // addresses.
        const bool remove = std::string(cases[i].call) == "delete";
        const APIRET rc = remove ? DosDelete(cases[i].path) : DosCreateDir(cases[i].path, nullptr);
        EXPECT_EQ(rc, cases[i].error) << "case " << i << ": " << cases[i].call << " " << cases[i].path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(Host("Dir/NEW/Deeper")));
}

// The order of the rows matters: the row that replaces EXISTS empties the file, and the row that
// creates NEW needs the name to be free. The last two rows fail on their flags or access mode
// although the file is there.
TEST_F(KernelFiles, OpenFollowsItsFlagsAndAccessMode)
{
    WriteHost("Exists", "12345");
    std::filesystem::create_directories(Host("Folder"));
    const struct {
        const char* path;
        ULONG flags;
        ULONG mode;
        APIRET error;
        ULONG action;
    } cases[] = {
        {"C:\\MISSING", DATE_STEP_FLAGS, DATE_STEP_MODE, ERROR_OPEN_FAILED, 0},
        {"C:\\NODIR\\MISSING", DATE_STEP_FLAGS, DATE_STEP_MODE, ERROR_PATH_NOT_FOUND, 0},
        {"C:\\EXISTS", DATE_STEP_FLAGS, DATE_STEP_MODE, NO_ERROR, FILE_EXISTED},
        {"C:\\EXISTS", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, DATE_STEP_MODE, ERROR_OPEN_FAILED, 0},
        {"C:\\FOLDER", DATE_STEP_FLAGS, OPEN_ACCESS_READONLY, ERROR_ACCESS_DENIED, 0},
        {"C:\\NEW", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_READWRITE, NO_ERROR,
         FILE_CREATED},
        {"C:\\EXISTS", OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, OPEN_ACCESS_WRITEONLY, NO_ERROR,
         FILE_TRUNCATED},
        {"C:\\EXISTS", 0, OPEN_ACCESS_READONLY, ERROR_INVALID_PARAMETER, 0},
        {"C:\\EXISTS", DATE_STEP_FLAGS, 3, ERROR_INVALID_PARAMETER, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        HFILE file = 0;
        ULONG action = 0;
        const APIRET rc = DosOpen(cases[i].path, &file, &action, 0, FILE_NORMAL, cases[i].flags, cases[i].mode, nullptr);
        EXPECT_EQ(rc, cases[i].error) << "case " << i;
        // The action is checked only for a successful open, so its 0 in the failing rows is a
        // filler and not an expected result.
        if (rc == NO_ERROR) {
            EXPECT_EQ(action, cases[i].action) << "case " << i;
            EXPECT_EQ(DosClose(file), 0u) << "case " << i;
        }
    }
    EXPECT_TRUE(HostExists("NEW"));
    EXPECT_EQ(ReadHost("Exists"), "") << "replaced";
}

// Swaps the file at `path` for a FIFO just before the first host open.
Os2HostOutcome FifoAtOpen(const char* callName, void* context)
{
    // Clearing the path after the swap makes it happen once. An empty path turns the hook into one
    // that does nothing, which lets the test install it for every kind of entry.
    std::string& path = *static_cast<std::string*>(context);
    if (!path.empty() && std::string(callName) == "host.open") {
        ::unlink(path.c_str());
        ::mkfifo(path.c_str(), 0644);
        path.clear();
    }
    return {0, -1};
}

// A FIFO, or a device reached through a link, is never opened as a file, so nothing waits on it:
// found at the look-up or put there just before the open, every open refuses it at once.
TEST_F(KernelFiles, AFifoOrADeviceAtAFilesNameIsRefusedAtOnce)
{
    enum Entry { FIFO, DEVICE_LINK, FIFO_AT_THE_OPEN };
    const struct {
        const char* what;
        const char* how;   // a DosOpen kind, or an os2_fopen mode
    } calls[] = {
        {"the date step", "date"}, {"DosOpen to read", "read"}, {"DosOpen replacing", "replace"},
        {"os2_fopen rb", "rb"},   {"os2_fopen r+b", "r+b"},   {"os2_fopen ab", "ab"},
        {"os2_fopen w+b", "w+b"},
    };
    // Three kinds of entry times seven ways to open give 21 cases. Two of them succeed, the two
    // that replace a file where the name is a link to the device; the other 19 must be refused.
    for (Entry entry : {FIFO, DEVICE_LINK, FIFO_AT_THE_OPEN}) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(c.what) + (entry == FIFO ? ", a FIFO" : entry == DEVICE_LINK ? ", /dev/null" : ", a FIFO at the open"));
            Os2ResetLayer();   // a layer that has written no file yet: every case opens by name
            // This removes a link itself and not what it leads to, so /dev/null is left alone, and
            // a name that does not exist yet is no error.
            std::filesystem::remove(Host("PIPE"));
            if (entry == FIFO)
                ASSERT_EQ(::mkfifo(Host("PIPE").c_str(), 0644), 0);
            else if (entry == DEVICE_LINK)
                ASSERT_EQ(::symlink("/dev/null", Host("PIPE").c_str()), 0);
            else
                WriteHost("PIPE", "a file at the look-up");
            std::string swap = entry == FIFO_AT_THE_OPEN ? Host("PIPE") : "";
            // The hook keeps a pointer to swap, which lives for one pass of the loop. It is
            // therefore removed right after the open, before the string goes away.
            Os2SetHostHook(FifoAtOpen, &swap);
            const std::string how = c.how;
            APIRET rc = NO_ERROR;
            if (how == "date" || how == "read" || how == "replace") {
                const ULONG flags = how == "replace" ? OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW : DATE_STEP_FLAGS;
                const ULONG mode = how == "read" ? OPEN_ACCESS_READONLY : DATE_STEP_MODE;
                HFILE file = 0;
                ULONG action = 0;
                rc = DosOpen("C:\\PIPE", &file, &action, 0, FILE_NORMAL, flags, mode, nullptr);
                if (rc == NO_ERROR)
                    DosClose(file);
            } else {
                FILE* stream = os2_fopen("C:\\PIPE", c.how);
                // os2_fopen reports failure only as a null stream. It is turned into the code
                // expected of DosOpen so that one check below serves both.
                rc = stream == nullptr ? ERROR_ACCESS_DENIED : NO_ERROR;
                if (stream != nullptr)
                    std::fclose(stream);
            }
            Os2SetHostHook(nullptr, nullptr);
            // A link at the name is replaced by a file of its own when the file is to be replaced.
            const bool linkReplaced = entry == DEVICE_LINK && (how == "replace" || how == "w+b");
            EXPECT_EQ(rc, linkReplaced ? NO_ERROR : static_cast<APIRET>(ERROR_ACCESS_DENIED));
            if (linkReplaced) {
                // symlink_status looks at the name itself, so a link that was still in place would
                // not count as a regular file here.
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Host("PIPE"))));
            }
        }
    }
    std::filesystem::remove(Host("PIPE"));
}

TEST_F(KernelFiles, HandlesAndInformationBuffersAreChecked)
{
    WriteHost("File", "abc");
    std::filesystem::create_directories(Host("Folder"));
    FILESTATUS3 info{};
    ASSERT_EQ(DosQueryPathInfo("C:\\FOLDER", FIL_STANDARD, &info, sizeof info), 0u);
    EXPECT_EQ(info.attrFile & FILE_DIRECTORY, static_cast<ULONG>(FILE_DIRECTORY));
    // One byte less than the structure needs is already refused, so the size must be passed in
    // full.
    EXPECT_EQ(DosQueryPathInfo("C:\\FILE", FIL_STANDARD, &info, sizeof info - 1), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(DosQueryPathInfo("C:\\FILE", 2, &info, sizeof info), static_cast<APIRET>(ERROR_INVALID_LEVEL));
    EXPECT_EQ(DosQueryPathInfo("C:\\NOFILE", FIL_STANDARD, &info, sizeof info), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));

    HFILE file;
    ULONG action;
    ASSERT_EQ(DosOpen("C:\\FILE", &file, &action, 0, FILE_NORMAL, DATE_STEP_FLAGS, OPEN_ACCESS_READONLY, nullptr), 0u);
    ASSERT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info), 0u);
    EXPECT_EQ(info.cbFile, 3u);
    // The query on this handle has just worked, so the refusal is due to its read-only access and
    // not to the handle or the buffer.
    EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &info, sizeof info), static_cast<APIRET>(ERROR_ACCESS_DENIED))
        << "setting needs write access";
    EXPECT_EQ(DosClose(file), 0u);
    // The number is not valid after its first close: a second close and a query both report it,
    // and neither acts on a file.
    EXPECT_EQ(DosClose(file), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &info, sizeof info), static_cast<APIRET>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosClose(0), static_cast<APIRET>(ERROR_INVALID_HANDLE)) << "standard input is no DosOpen handle";
}

TEST_F(KernelFiles, DosErrorSwitchesTheProcessFlag)
{
    EXPECT_TRUE(Os2HardErrorsEnabled());
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), 0u);
    EXPECT_FALSE(Os2HardErrorsEnabled());
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR), 0u);
    EXPECT_TRUE(Os2HardErrorsEnabled());
    // A value that is neither of the two switches is refused and leaves the flag as it was.
    EXPECT_EQ(DosError(0x10), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Os2HardErrorsEnabled());
}

// A hook that refuses the named host call with an errno value.
struct Refusal {
    const char* call;
    int error;
    int seen = 0;
};

Os2HostOutcome Refuse(const char* callName, void* context)
{
    Refusal* refusal = static_cast<Refusal*>(context);
    // Other host calls pass through untouched, so a case can reach the one it wants to fail. The
    // count shows afterwards whether it got there.
    if (std::string(callName) != refusal->call)
        return {0, -1};
    refusal->seen++;
    return {refusal->error, -1};
}

TEST_F(KernelFiles, HostFailuresBecomeOs2CodesAndLeaveTheFileAsItWas)
{
    WriteHost("File", "abc");
    struct stat before {};
    ::stat(Host("File").c_str(), &before);
    const LocalTime when{2001, 2, 3, 4, 5, 6};
    const struct {
        const char* call;
        int error;
        APIRET expected;
    } cases[] = {
        {"host.futimens", EPERM, ERROR_ACCESS_DENIED},  {"host.open", EACCES, ERROR_ACCESS_DENIED},
        {"host.open", EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {"host.fstat", EIO, ERROR_GEN_FAILURE},
        {"host.futimens", EROFS, ERROR_WRITE_PROTECT},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Refusal refusal{cases[i].call, cases[i].error};
        Os2SetHostHook(Refuse, &refusal);
        EXPECT_EQ(SetLastWrite("C:\\FILE", DateOf(when), TimeOf(when)), cases[i].expected) << "case " << i;
        // Without this check a case could give the expected code for some other reason, with the
        // refused host call never made.
        EXPECT_GT(refusal.seen, 0) << "case " << i;
        Os2SetHostHook(nullptr, nullptr);
    }
    // The variable hides the function unlink for the rest of this test. The refused delete must
    // leave both the content and the date in place.
    Refusal unlink{"host.unlink", EBUSY};
    Os2SetHostHook(Refuse, &unlink);
    EXPECT_EQ(DosDelete("C:\\FILE"), static_cast<APIRET>(ERROR_SHARING_VIOLATION));
    Os2SetHostHook(nullptr, nullptr);
    struct stat after {};
    ::stat(Host("File").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(ReadHost("File"), "abc");
}

TEST_F(KernelFiles, Os2faultNamesFailKernelAndHostCalls)
{
    WriteHost("File", "abc");
    const LocalTime when{2001, 2, 3, 4, 5, 6};
    // A fault set by name, with no errno value, comes out as access denied here, both for a host
    // call and for the kernel call itself.
    Os2SetFaults("host.futimens");
    EXPECT_EQ(SetLastWrite("C:\\FILE", DateOf(when), TimeOf(when)), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    Os2SetFaults("DosOpen");
    EXPECT_EQ(SetLastWrite("C:\\FILE", DateOf(when), TimeOf(when)), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    // The number after the colon is how many calls pass before the failure: with 1, ONE is made
    // and TWO is refused.
    Os2SetFaults("DosCreateDir:1");
    EXPECT_EQ(DosCreateDir("C:\\ONE", nullptr), 0u) << "the first call still succeeds";
    EXPECT_EQ(DosCreateDir("C:\\TWO", nullptr), static_cast<APIRET>(ERROR_ACCESS_DENIED));
    Os2SetFaults("DosSetDefaultDisk");
    // The code for a forced failure depends on the call: this one gives an invalid drive, where
    // the file calls above give access denied.
    EXPECT_EQ(DosSetDefaultDisk(3), static_cast<APIRET>(ERROR_INVALID_DRIVE));
    Os2SetFaults("");
    // The same date step that failed twice above now succeeds, so no fault is left over.
    EXPECT_EQ(SetLastWrite("C:\\FILE", DateOf(when), TimeOf(when)), 0u);
}

}  // namespace
