// WinCreateObject: one record per object in the prefix, found again by title and location.
#include "temp_prefix.h"

namespace {

using DesktopObjects = TempPrefix;

constexpr const char* SETUP = "PROGTYPE=PM;EXENAME=C:\\MIRA\\MIRA.EXE;STARTUPDIR=C:\\MIRA";

TEST_F(DesktopObjects, ObjectsAreRecordedOnceEachAndFailIfExistsGoesByTitleAndLocation)
{
    const HOBJECT first = WinCreateObject("WPProgram", "Mirrandel", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS);
    ASSERT_NE(first, NULLHANDLE);
    // The setup differs from the first call's and the creation is still refused, so setup plays no
    // part in deciding whether an object exists already.
    EXPECT_EQ(WinCreateObject("WPProgram", "Mirrandel", "PROGTYPE=PM", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    const HOBJECT elsewhere = WinCreateObject("WPProgram", "Mirrandel", SETUP, "<WP_NOWHERE>", CO_FAILIFEXISTS);
    const HOBJECT other = WinCreateObject("WPProgram", "Mirrandel 2", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS);
    EXPECT_NE(elsewhere, NULLHANDLE);
    EXPECT_NE(other, NULLHANDLE);
    EXPECT_NE(elsewhere, first);
    EXPECT_NE(other, elsewhere);

    const std::vector<Os2DesktopObject> objects = Os2ListDesktopObjects();
    // Four calls with one refused leave three records. The assertion ends the test on any other
    // count, before objects[0] is read from a list that may be empty.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].handle, first);
    EXPECT_EQ(objects[0].className, "WPProgram");
    EXPECT_EQ(objects[0].title, "Mirrandel");
    EXPECT_EQ(objects[0].setup, SETUP);
    EXPECT_EQ(objects[0].location, "<WP_DESKTOP>");
    // The iterator does not descend into folders, so 3 means one entry directly in the desktop
    // folder per object, the one at <WP_NOWHERE> included.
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
    // The update names another class, yet handle and class stay. The setup checked below is the
    // one the replace stored.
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
    // A failure is forced in the call itself, then in each of two host calls, with the faults
    // reset after every try so that the next runs alone.
    for (const char* fault : {"WinCreateObject", "host.link", "host.write"}) {
        Os2SetFaults(fault);
        EXPECT_EQ(WinCreateObject("WPProgram", "T", SETUP, "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE) << fault;
        Os2SetFaults("");
    }
    EXPECT_TRUE(Os2ListDesktopObjects().empty());
    // Existence is tested first because is_empty throws on a path that is not there.
    EXPECT_TRUE(!std::filesystem::exists(prefix + "/desktop") || std::filesystem::is_empty(prefix + "/desktop"));
    // The title mixes characters that a text record could take as syntax with a byte outside
    // ASCII, and must come back unchanged.
    const std::string odd = "line^break = %20 \x82";
    ASSERT_NE(WinCreateObject("WPProgram", odd.c_str(), " ;=", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
    EXPECT_EQ(Os2ListDesktopObjects().at(0).title, odd);
    EXPECT_EQ(Os2ListDesktopObjects().at(0).setup, " ;=");
}

}  // namespace
