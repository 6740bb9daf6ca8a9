// The user profile: OS/2's query semantics, writes that keep every other entry, texts that
// survive the file whatever their bytes, and a file that is replaced whole or not at all.
#include <cstring>

#include "tests/support/host_call_faults.h"
#include "tests/support/temp_prefix.h"

namespace {

// Drives the profile calls on a prefix folder and checks the outcome from two sides: what a query
// returns, and what bytes stand in the file and its folder. Tests write through
// PrfWriteProfileString, read back through Query, and use File with ReadHost where layout or
// untouched bytes matter. Leftovers is the third check, run after failed and interrupted writes,
// since a temporary file can stay behind even when the profile itself reads correctly. Faults are
// switched on around a single write, so setup and checks run without them.
class UserProfile : public TempPrefix {
protected:
    std::string File() const { return prefix + "/os2.ini"; }

    // The buffer takes 300 bytes because the longest value queried here is 255 bytes and a NUL.
    // The default "none" lets a missing key be told from an empty value.
    std::string Query(const char* app, const char* key, const char* fallback = "none")
    {
        char buffer[300] = {};
        PrfQueryProfileString(HINI_USERPROFILE, app, key, fallback, buffer, sizeof buffer);
        return buffer;
    }

    // Matches ".tmp" anywhere in the name, and lists a link by its own name whether or not its
    // target exists.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(prefix))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(UserProfile, QueryReturnsTheLengthWithItsNulCopiesTheDefaultAndCutsToTheBuffer)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "D:\\APPS\\MIRA"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "EMPTY", ""));
    // The result counts the NUL: "D:\APPS\MIRA" has 12 characters and gives 13. When cut, it is
    // the buffer size: 5 leaves room for "D:\A" and its NUL. A null default gives 0, while a key
    // stored with an empty value gives 1 and does not fall back to the default.
    const struct {
        const char* app;
        const char* key;
        const char* fallback;
        ULONG bufferMax;
        ULONG result;
        const char* text;
    } cases[] = {
        {"Karvendolin", "DIR", "C:\\MIRA", 260, 13, "D:\\APPS\\MIRA"},
        {"Karvendolin", "MISSING", "C:\\MIRA", 260, 8, "C:\\MIRA"},
        {"Other", "DIR", "C:\\MIRA", 260, 8, "C:\\MIRA"},
        {"karvendolin", "DIR", "C:\\MIRA", 260, 8, "C:\\MIRA"},   // names are case-sensitive
        {"Karvendolin", "DIR", "C:\\MIRA", 5, 5, "D:\\A"},
        {"Karvendolin", "MISSING", "C:\\MIRA", 3, 3, "C:"},
        {"Karvendolin", "MISSING", nullptr, 260, 0, ""},
        {"Karvendolin", "EMPTY", "C:\\MIRA", 260, 1, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        char buffer[261];   // one byte past the largest buffer shows an overrun
        // Filled anew for each case, so that the byte at bufferMax is still '#' unless the call
        // wrote past the size it was given.
        std::memset(buffer, '#', sizeof buffer);
        const ULONG n = PrfQueryProfileString(HINI_USERPROFILE, cases[i].app, cases[i].key, cases[i].fallback, buffer,
                                              cases[i].bufferMax);
        EXPECT_EQ(n, cases[i].result) << "case " << i;
        EXPECT_STREQ(buffer, cases[i].text) << "case " << i;
        EXPECT_EQ(buffer[cases[i].bufferMax], '#') << "case " << i << ": written past the buffer";
    }
    char keys[64];
    // A null key asks for the names of all keys of the application, each with its NUL and one more
    // NUL at the end: 4 + 6 + 1 = 11 bytes. The lengths are passed explicitly, as a plain C string
    // would end after DIR.
    const ULONG n = PrfQueryProfileString(HINI_USERPROFILE, "Karvendolin", nullptr, nullptr, keys, sizeof keys);
    EXPECT_EQ(std::string(keys, n), std::string("DIR\0EMPTY\0\0", 11));
}

TEST_F(UserProfile, WritesKeepEveryOtherEntryAndWhatAPersonWroteInTheFile)
{
    // Has what a rewrite could easily lose: comments, spaces around a name and value, a line
    // without an equals sign and a blank line.
    WriteHost(File(), "; my notes\n[Editor]\n  Font = Courier  \n; about tabs\nTabs=4\nnot an entry\n\n[Other]\nA=1\n");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Editor", "Tabs", "8"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Editor", "Wrap", "on"));
    // The second write to the same key must replace the first value; the search for the section
    // header directly followed by the new DIR line below would miss if the old line still stood
    // between them.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "E:\\MIRA2"));
    EXPECT_EQ(Query("Editor", "Font"), "Courier");
    EXPECT_EQ(Query("Editor", "Tabs"), "8");
    EXPECT_EQ(Query("Editor", "Wrap"), "on");
    EXPECT_EQ(Query("Other", "A"), "1");
    EXPECT_EQ(Query("Karvendolin", "DIR"), "E:\\MIRA2");
    const std::string text = ReadHost(File());
    for (const char* kept : {"; my notes\n", "  Font = Courier  \n", "; about tabs\n", "not an entry\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find("[Karvendolin]\nDIR=E:\\MIRA2\n"), std::string::npos) << text;

    // A null value deletes one key and leaves its neighbours; a null key, further down, deletes
    // the whole application.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Editor", "Tabs", nullptr));
    EXPECT_EQ(Query("Editor", "Tabs"), "none");
    EXPECT_EQ(Query("Editor", "Font"), "Courier");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Editor", nullptr, nullptr));
    EXPECT_EQ(Query("Editor", "Font"), "none");
    EXPECT_EQ(Query("Other", "A"), "1");

    // With Editor gone, two entries remain in file order: Other was there from the start, and the
    // section written by this test came after it.
    const std::vector<Os2ProfileEntry> entries = Os2ReadUserProfile();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].app, "Other");
    EXPECT_EQ(entries[1].value, "E:\\MIRA2");
}

TEST_F(UserProfile, AnyByteSurvivesTheFile)
{
    std::string every;
    // Starts at 1 because a NUL would end the C string passed to the call. The 255 bytes include
    // line feed, carriage return, '=', '%' and both brackets.
    for (int c = 1; c < 256; ++c)
        every += static_cast<char>(c);
    // Each case puts characters with a meaning in the file where they could be misread: a bracket
    // inside an application name, '=' around a key, a key that looks like a comment, spaces at the
    // ends of a value, line breaks. "%41" must come back as three characters and not as the letter
    // A.
    const struct {
        std::string app, key, value;
    } cases[] = {
        {"Karvendolin", "DIR", every},
        {"Odd]App[", "=key=", " spaces around "},
        {"[App", "[Key", "%41 is not A"},
        {"App", ";Key", "line\nbreak\r\n"},
        {"\x8E\x99\x9A", "\x84\x94\x81", "C:\\\x82t\x82"},   // code page 850 letters
    };
    // All are written before the first is queried, so a later write that damaged an earlier entry
    // shows too.
    for (const auto& c : cases)
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, c.app.c_str(), c.key.c_str(), c.value.c_str()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Query(cases[i].app.c_str(), cases[i].key.c_str()), cases[i].value) << "case " << i;
    // The file holds the letters in the encoding of this source, not as code page 850 bytes: 0x8E
    // 0x99 0x9A stand in it as ÄÖÜ.
    const std::string text = ReadHost(File());
    EXPECT_NE(text.find("[ÄÖÜ]\näöü=C:\\été"), std::string::npos) << "letters stay readable:\n" << text;
}

TEST_F(UserProfile, AFailedWriteLeavesTheOldFileWhole)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    // A long second entry makes the file more than 20000 bytes, all of which must match after each
    // failed write.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", std::string(20000, 'v').c_str()));
    const std::string before = ReadHost(File());
    for (const char* fault : {"host.flock", "host.read", "host.stat", "host.fchmod", "host.write", "host.rename",
                              "host.fsync", "host.open", "PrfWriteProfileString"}) {
        // One named fault at a time; it is cleared before the next pass, and the query at the end
        // must run without any.
        Os2SetFaults(fault);
        EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "D:\\ELSEWHERE")) << fault;
        Os2SetFaults("");
        EXPECT_EQ(ReadHost(File()), before) << fault;
        EXPECT_TRUE(Leftovers().empty()) << fault;
    }
    EXPECT_EQ(Query("Karvendolin", "DIR"), "C:\\MIRA");
}

// A writer killed before its rename leaves its temporary file; the next write takes that name
// over and leaves nothing. A link planted at the name is removed, and what it points to stays.
TEST_F(UserProfile, WhatAKilledWriterLeftGoesWithTheNextWrite)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    const std::string outside = root + "/outside.txt";
    WriteHost(outside, "not the profile's");
    // The first pass must clear the temporary name, or symlink would fail in the second because
    // the name exists.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link at the temporary name" : "a cut-short temporary file");
        if (link)
            ASSERT_EQ(::symlink(outside.c_str(), (File() + ".tmp").c_str()), 0);
        else
            WriteHost(File() + ".tmp", "[Karvendolin]\nDI");
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", "value"));
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(Query("Karvendolin", "DIR"), "C:\\MIRA");
        EXPECT_EQ(Query("Other", "Key"), "value");
        // Writing through the link instead of removing it would have changed this file.
        EXPECT_EQ(ReadHost(outside), "not the profile's");
    }
}

TEST_F(UserProfile, AProfileThatCannotBeReadIsNotReplaced)
{
    std::filesystem::create_directories(File());   // a folder where the file should be
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "C:\\MIRA"));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    // A profile that cannot be read answers a query with the default, while a write to it fails.
    EXPECT_EQ(Query("Karvendolin", "DIR", "C:\\MIRA"), "C:\\MIRA");
    EXPECT_FALSE(PrfWriteProfileString(static_cast<HINI>(7), "Karvendolin", "DIR", "C:\\MIRA"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "DIR", "C:\\MIRA"));
}

TEST_F(UserProfile, TheSystemProfileIsAFileOfItsOwn)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Sys", "Key", "system"));
    // Same application and key as in the system profile, so one shared file would let this write
    // replace "system".
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Sys", "Key", "user"));
    char buffer[16];
    PrfQueryProfileString(HINI_SYSTEMPROFILE, "Sys", "Key", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "system");
    EXPECT_EQ(Query("Sys", "Key"), "user");
    EXPECT_TRUE(HostExists(prefix + "/os2sys.ini"));
}

TEST_F(UserProfile, AnyHostCallThatFailsUnderAWriteFailsItAndLeavesTheFileAsItWas)
{
    // The empty text stands for no file at all, so a failed first write must not leave a new file
    // behind.
    for (const std::string before : {"", "; notes\n[Other]\nKey=1\n[Karvendolin]\nDIR=C:\\MIRA\n"}) {
        const auto restore = [&] {
            std::filesystem::remove(File());
            if (!before.empty())
                WriteHost(File(), before);
        };
        restore();
        size_t calls;
        {
            // A run without a fault counts the host calls of one write; that count bounds the loop
            // below, which fails each position in turn.
            HostCallFault record;
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "D:\\ELSEWHERE"));
            calls = record.Calls().size();
        }
        for (size_t position = 0; position < calls; ++position) {
            // Every run starts from the same file as the recorded one, else its calls could differ
            // and a position would mean another call.
            restore();
            HostCallFault fault(static_cast<long>(position));
            const BOOL written = PrfWriteProfileString(HINI_USERPROFILE, "Karvendolin", "DIR", "D:\\ELSEWHERE");
            ASSERT_GT(fault.Calls().size(), position) << "the same calls as without the fault, up to it";
            // Names the starting file by its first 7 characters, "; notes" or nothing.
            const std::string where = "profile \"" + before.substr(0, 7) + "\", call " + std::to_string(position) +
                                      " " + fault.Calls()[position];
            // The last call releases the lock once the file is replaced: nothing it says undoes that.
            if (position + 1 == calls && fault.Calls()[position] == "host.close") {
                EXPECT_TRUE(written) << where;
                EXPECT_NE(ReadHost(File()).find("DIR=D:\\ELSEWHERE"), std::string::npos) << where;
            } else {
                EXPECT_FALSE(written) << where;
                // Checked apart from the contents, to tell a missing file from an empty one.
                EXPECT_EQ(HostExists(File()), !before.empty()) << where;
                EXPECT_EQ(ReadHost(File()), before) << where;
            }
            EXPECT_TRUE(Leftovers().empty()) << where;
        }
    }
}

}  // namespace
