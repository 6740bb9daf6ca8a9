// WinCreateObject: one record per object in the prefix, found again by title and location.
#include <map>

#include "tests/support/host_call_faults.h"
#include "tests/support/temp_prefix.h"

namespace {

// The tests look at creation from two sides: through Os2ListDesktopObjects and through the raw
// files under prefix + "/desktop". Records() takes the raw side as a snapshot of names and
// contents, so two snapshots differ if a file is added, lost or merely rewritten.
class DesktopObjects : public TempPrefix {
protected:
    // The desktop folder's files by name, with their contents; a missing folder is an empty one.
    std::map<std::string, std::string> Records() const
    {
        std::map<std::string, std::string> records;
        std::error_code missing;
        // With the error_code overload a folder that cannot be opened gives the end iterator, so
        // the loop runs zero times; the overload without it would throw.
        for (const auto& entry : std::filesystem::directory_iterator(prefix + "/desktop", missing))
            records[entry.path().filename().string()] = ReadHost(entry.path().string());
        return records;
    }
};

constexpr const char* SETUP = "PROGTYPE=PM;EXENAME=C:\\MIRA\\MIRA.EXE;STARTUPDIR=C:\\MIRA";

TEST_F(DesktopObjects, ObjectsAreRecordedOnceEachAndFailIfExistsGoesByTitleAndLocation)
{
    const HOBJECT first = WinCreateObject("WPProgram", "Mirrandel", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS);
    ASSERT_NE(first, NULLHANDLE);
    // The setup string differs from the first call's and the creation is still refused, so setup
    // is no part of what makes two objects the same.
    EXPECT_EQ(WinCreateObject("WPProgram", "Mirrandel", "PROGTYPE=PM", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    const HOBJECT elsewhere = WinCreateObject("WPProgram", "Mirrandel", SETUP, "<WP_NOWHERE>", CO_FAILIFEXISTS);
    const HOBJECT other = WinCreateObject("WPProgram", "Mirrandel 2", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS);
    EXPECT_NE(elsewhere, NULLHANDLE);
    EXPECT_NE(other, NULLHANDLE);
    EXPECT_NE(elsewhere, first);
    EXPECT_NE(other, elsewhere);

    const std::vector<Os2DesktopObject> objects = Os2ListDesktopObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].handle, first);
    EXPECT_EQ(objects[0].className, "WPProgram");
    EXPECT_EQ(objects[0].title, "Mirrandel");
    EXPECT_EQ(objects[0].setup, SETUP);
    EXPECT_EQ(objects[0].location, "<WP_DESKTOP>");
    // Counts every entry in the folder, so a lock or temporary file left beside the three records
    // would make it 4.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix + "/desktop"),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(DesktopObjects, ReplaceAndUpdateKeepTheObjectsHandle)
{
    const HOBJECT first = WinCreateObject("WPProgram", "Mirrandel", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS);
    ASSERT_NE(first, NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "Mirrandel", "PROGTYPE=PM;EXENAME=D:\\M.EXE", "<WP_DESKTOP>",
                              CO_REPLACEIFEXISTS),
              first);
    // Class and setup both differ from the stored record. The checks below expect the class to
    // stay and the empty setup to leave the string written by the replacement above.
    EXPECT_EQ(WinCreateObject("WPFolder", "Mirrandel", "", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), first);
    const std::vector<Os2DesktopObject> objects = Os2ListDesktopObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].className, "WPProgram") << "an update keeps the class";
    EXPECT_EQ(objects[0].setup, "PROGTYPE=PM;EXENAME=D:\\M.EXE");
}

TEST_F(DesktopObjects, RefusedCreationsLeaveNoRecord)
{
    EXPECT_EQ(WinCreateObject(nullptr, "T", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "T", SETUP, "", CO_FAILIFEXISTS), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "T", SETUP, "<WP_DESKTOP>", 9), NULLHANDLE);
    // Every pass uses the same title with one fault in force. The folder may or may not exist
    // afterwards, depending on how far a creation got, but it must hold nothing.
    for (const char* fault : {"WinCreateObject", "host.mkdir", "host.flock", "host.opendir", "host.stat", "host.fchmod",
                              "host.write", "host.fsync", "host.rename"}) {
        Os2SetFaults(fault);
        EXPECT_EQ(WinCreateObject("WPProgram", "T", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE) << fault;
        Os2SetFaults("");
    }
    EXPECT_TRUE(Os2ListDesktopObjects().empty());
    EXPECT_TRUE(!std::filesystem::exists(prefix + "/desktop") || std::filesystem::is_empty(prefix + "/desktop"));
    // Caret, equals sign, percent sequence, spaces and a byte above 127 must come back unchanged,
    // as must a setup made only of separators. The creation also shows that the faults above are
    // no longer in force.
    const std::string odd = "line^break = %20 \x82";
    ASSERT_NE(WinCreateObject("WPProgram", odd.c_str(), " ;=", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    EXPECT_EQ(Os2ListDesktopObjects().at(0).title, odd);
    EXPECT_EQ(Os2ListDesktopObjects().at(0).setup, " ;=");
}

// Each case runs once without a fault to learn how many host calls the creation makes, then once
// per call with that one failing: with 12 calls, positions 0 to 11.
TEST_F(DesktopObjects, AnyHostCallThatFailsUnderACreationFailsItAndLeavesTheRecordsAsTheyWere)
{
    const struct {
        const char* before;   // the title of an object there beforehand, if any
        const char* title;
        ULONG flags;
    } cases[] = {
        {nullptr, "Mirrandel", CO_FAILIFEXISTS},             // the first object: the folder is made
        {"Other", "Mirrandel", CO_FAILIFEXISTS},             // a new record beside another
        {"Mirrandel", "Mirrandel", CO_REPLACEIFEXISTS},      // a record replaced
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Rebuilds the same starting state before every run, so that the sequence of calls repeats
        // and a position means the same call each time.
        const auto arrange = [&] {
            std::filesystem::remove_all(prefix + "/desktop");
            if (cases[i].before != nullptr) {
                ASSERT_NE(WinCreateObject("WPProgram", cases[i].before, "", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
            }
        };
        arrange();
        size_t calls;
        HOBJECT expected;
        {
            // The inner block ends the recording before arrange() runs again, which is why the
            // count is copied out.
            HostCallFault record;
            expected = WinCreateObject("WPProgram", cases[i].title, SETUP, "<WP_DESKTOP>", cases[i].flags);
            ASSERT_NE(expected, NULLHANDLE) << "case " << i;
            calls = record.Calls().size();
        }
        for (size_t position = 0; position < calls; ++position) {
            arrange();
            const std::map<std::string, std::string> before = Records();
            // Set up after arrange(), so position 0 is the creation's own first call and not one
            // made while preparing.
            HostCallFault fault(static_cast<long>(position));
            const HOBJECT handle = WinCreateObject("WPProgram", cases[i].title, SETUP, "<WP_DESKTOP>", cases[i].flags);
            // Also guards the indexing of Calls()[position] below.
            ASSERT_GT(fault.Calls().size(), position) << "case " << i << ": the same calls as without the fault";
            const std::string where = "case " + std::to_string(i) + ", call " + std::to_string(position) + " " +
                                      fault.Calls()[position];
            // The last call releases the lock once the record is written: nothing it says undoes that.
            if (position + 1 == calls && fault.Calls()[position] == "host.close") {
                EXPECT_EQ(handle, expected) << where;
                // For the replacement the title stays the same and the setup goes from empty to
                // SETUP, a change that comparing contents reveals.
                EXPECT_NE(Records(), before) << where;
            } else {
                EXPECT_EQ(handle, NULLHANDLE) << where;
                EXPECT_EQ(Records(), before) << where;
            }
            for (const auto& [name, content] : Records())
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << where << ": " << name << " left behind";
        }
    }
}

}  // namespace
