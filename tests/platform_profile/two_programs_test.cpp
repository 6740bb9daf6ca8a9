// Two programs on one prefix at once: a profile update and the desktop's look-and-add are each one
// step across processes, and a program that holds a lock is waited for, even until it is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/temp_prefix.h"

namespace {

using TwoPrograms = TempPrefix;

// Processes per round; with 4 rounds they leave 32 keys in one section.
constexpr int PROGRAMS = 8;
constexpr int ROUNDS = 4;
// Separate bits, so one exit status carries both answers: 3 from the program that made the object,
// 1 from one that only wrote its key.
constexpr int WROTE_KEY = 1;        // exit status bits of one program
constexpr int MADE_OBJECT = 2;
constexpr auto HELD_FOR = std::chrono::milliseconds(300);

// The names under the folder (and its subfolders) that are temporary files.
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    // Looks through subfolders too and keeps whole paths, so a failure shows where the file lies.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            names.push_back(entry.path().string());
    return names;
}

TEST_F(TwoPrograms, EightAtOnceKeepEveryProfileKeyAndMakeOneObject)
{
    for (int round = 0; round < ROUNDS; ++round) {
        // A new title and new keys, such as KEY2.5 for program 5 of round 2, make every round
        // compete for an object that does not exist yet.
        const std::string title = "Mirrandel " + std::to_string(round);
        // Nothing is ever written to this pipe. A read returns only when every copy of the write
        // end is closed, so each child closes its own before reading, and the parent closes its
        // copy after the last fork.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t programs[PROGRAMS];
        for (int i = 0; i < PROGRAMS; ++i) {
            programs[i] = ::fork();
            ASSERT_GE(programs[i], 0);
            // The child leaves through _exit, so it never returns into the test framework or runs
            // the fixture's cleanup on the shared folder.
            if (programs[i] == 0) {
                ::close(start[1]);
                char go;
                (void)!::read(start[0], &go, 1);   // all start when the pipe closes
                const std::string key = "KEY" + std::to_string(round) + "." + std::to_string(i);
                const bool wrote = PrfWriteProfileString(HINI_USERPROFILE, "Racers", key.c_str(), "here");
                const bool made = WinCreateObject("WPProgram", title.c_str(), "PROGTYPE=PM", "<WP_DESKTOP>",
                                                  CO_FAILIFEXISTS) != NULLHANDLE;
                ::_exit((wrote ? WROTE_KEY : 0) | (made ? MADE_OBJECT : 0));
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        int made = 0;
        for (int i = 0; i < PROGRAMS; ++i) {
            int status = 0;
            ASSERT_EQ(::waitpid(programs[i], &status, 0), programs[i]);
            ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ", program " << i;
            EXPECT_TRUE(WEXITSTATUS(status) & WROTE_KEY) << "round " << round << ", program " << i;
            // Counts what the programs were told; the desktop listing below counts what is really
            // there. Two objects with one success, or the reverse, would pass one check only.
            made += (WEXITSTATUS(status) & MADE_OBJECT) != 0;
        }
        EXPECT_EQ(made, 1) << "round " << round << ": programs told the object was made";
        int objects = 0;
        // Compared by title, since the objects of earlier rounds are still listed.
        for (const Os2DesktopObject& object : Os2ListDesktopObjects())
            objects += object.title == title;
        EXPECT_EQ(objects, 1) << "round " << round << ": objects titled " << title;
        for (int i = 0; i < PROGRAMS; ++i) {
            const std::string key = "KEY" + std::to_string(round) + "." + std::to_string(i);
            char value[8] = {};
            PrfQueryProfileString(HINI_USERPROFILE, "Racers", key.c_str(), "lost", value, sizeof value);
            EXPECT_STREQ(value, "here") << "round " << round << ": " << key;
        }
        EXPECT_EQ(TemporaryFiles(prefix), std::vector<std::string>()) << "round " << round;
    }
}

TEST_F(TwoPrograms, AnUpdateWaitsWhileAnotherProgramHoldsTheLockAndGoesOnWhenItIsKilled)
{
    const struct {
        const char* lockFile;
        std::function<bool()> update;
    } cases[] = {
        {"os2.ini.lock", [] { return PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA") != FALSE; }},
        {"desktop.lock",
         [] { return WinCreateObject("WPProgram", "Mirrandel", "", "<WP_DESKTOP>", CO_FAILIFEXISTS) != NULLHANDLE; }},
    };
    for (const auto& c : cases) {
        // Tells the parent that the lock is taken. A holder that fails exits and closes the last
        // write end, so the read below gets 0 bytes and the test stops instead of hanging.
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        const std::string lockPath = prefix + "/" + c.lockFile;
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
            // The kernel drops a flock lock when the process holding its only descriptor dies, so
            // killing the holder is enough to free it.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            (void)!::write(held[1], "x", 1);
            for (;;)
                ::pause();   // holds the lock until it is killed
        }
        ::close(held[1]);
        char signal;
        ASSERT_EQ(::read(held[0], &signal, 1), 1) << c.lockFile;
        ::close(held[0]);

        // Atomic because this thread looks at it while the update may still run; the plain result
        // is read only after join.
        std::atomic<bool> done{false};
        bool result = false;
        std::thread update([&] {
            result = c.update();
            done = true;
        });
        // Time enough for an update that ignored the lock to finish and set done.
        std::this_thread::sleep_for(HELD_FOR);
        EXPECT_FALSE(done) << c.lockFile << ": the update went on while another program held the lock";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        // Joined only after the kill: before it, the update and this thread would wait for each
        // other's progress without end.
        update.join();
        EXPECT_TRUE(result) << c.lockFile << ": the update failed after the holder was killed";
    }
    // Success was reported above; this shows that the waiting updates also took effect, once each.
    char value[16] = {};
    PrfQueryProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "", value, sizeof value);
    EXPECT_STREQ(value, "C:\\MIRA");
    ASSERT_EQ(Os2ListDesktopObjects().size(), 1u);
}

}  // namespace
