// Host paths to archive names: converted to code page 850 with backslashes, or refused with a
// reason that says why.
#include <gtest/gtest.h>

#include "tools/archive_writer/archive_names.h"

using namespace writer;

TEST(ArchiveName, ConvertsOrRefuses)
{
    // The greatest length accepted. The table also tries it with one more character, 260, which
    // must be refused.
    const std::string longest(259, 'n');
    // Exactly one of `name` and `reason` is set in each row, and the loop relies on it. Some rows
    // also fix which refusal wins: "AUX " ends in a blank but must be called a device, and ".."
    // ends in a dot but must be called a ".." component. Device names count in any component and
    // before a dot, so "nul.d/x" is refused while "console.txt" and "COM10" pass.
    const struct {
        std::string path;
        const char* name;     // nullptr: refused
        const char* reason;   // part of the reason when refused
    } cases[] = {
        {"README.TXT", "README.TXT", nullptr},
        {"sub/dir/file.dat", "sub\\dir\\file.dat", nullptr},
        {"caf\xC3\xA9/\xC3\x84rger.txt", "caf\x82\\\x8Erger.txt", nullptr},   // é and Ä in code page 850
        {longest, longest.c_str(), nullptr},
        {longest + "n", nullptr, "longer than 259"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", nullptr, "code page 850"},   // Japanese
        {"bad\xFF.txt", nullptr, "code page 850"},                     // not UTF-8
        {"/etc/passwd", nullptr, "absolute"},
        {"a//b", nullptr, "empty component"},
        {"", nullptr, "empty"},
        {"./a", nullptr, "\".\" component"},
        {"a/./b", nullptr, "\".\" component"},
        {"a/../../b", nullptr, "\"..\" component"},
        {"..", nullptr, "\"..\" component"},
        {"back\\slash", nullptr, "cannot hold"},
        {"what?.txt", nullptr, "cannot hold"},
        {"tab\there", nullptr, "cannot hold"},
        {"sub/nul", nullptr, "OS/2 device"},
        {"Con.txt", nullptr, "OS/2 device"},
        {"LPT1/readme", nullptr, "OS/2 device"},
        {"console.txt", "console.txt", nullptr},
        {"nul.d/x", nullptr, "OS/2 device"},
        {"AUX ", nullptr, "OS/2 device"},
        {"clock$", nullptr, "OS/2 device"},
        {"sub/Screen$.dat", nullptr, "OS/2 device"},
        {"COM10", "COM10", nullptr},
        {"A.", nullptr, "ending in a dot or blank"},
        {"sub./b", nullptr, "ending in a dot or blank"},
        {"b.txt ", nullptr, "ending in a dot or blank"},
        {"DADIDED.SET.", nullptr, "ending in a dot or blank"},
        {"a...", nullptr, "ending in a dot or blank"},
        {".hidden", ".hidden", nullptr},
        {"a. b", "a. b", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        std::string name, reason;
        // Both strings are new in each round, so a name or reason left from an earlier case cannot
        // satisfy a later one.
        const bool ok = ArchiveName(cases[i].path, name, reason);
        EXPECT_EQ(ok, cases[i].name != nullptr) << "case " << i << ": " << reason;
        if (cases[i].name != nullptr)
            EXPECT_EQ(name, cases[i].name) << "case " << i;
        else
            EXPECT_NE(reason.find(cases[i].reason), std::string::npos) << "case " << i << ": " << reason;
    }
    // Names OS/2 would take for one file share a key.
    EXPECT_EQ(NameKey("Readme.Txt"), NameKey("README.TXT"));
    // The key must fold the accented letters of code page 850 too, not just ASCII: 0x82 is é and
    // 0x90 is É. A hex escape runs on over any hex digits that follow, and the t and T end it
    // here.
    EXPECT_EQ(NameKey("\x82t\x82.txt"), NameKey("\x90T\x90.TXT"));   // été, ÉTÉ
}
