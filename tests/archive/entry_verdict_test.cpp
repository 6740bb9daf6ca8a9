// The installer's rules on a name and a date, decided from the archive alone.
#include <gtest/gtest.h>

#include "archive/entry_verdict.h"

namespace {

// A device name counts in whichever component it stands, whatever its case, and still counts with
// an extension or trailing space after it. The accepted rows mark the limits: COM9 is refused but
// COM10 is not, and CONSOLE and XNUL only contain a device name.
TEST(EntryVerdict, NamesTheInstallerRefuses)
{
    const struct {
        const char* name;   // with backslashes, as the reader leaves it
        // Exactly one code is expected, so names that break two rules also pin which one wins:
        // "PRN." is a device before it is a trailing dot, and "A\.." leads outside.
        int32_t refusal;
    } cases[] = {
        {"README.TXT", NAME_ACCEPTED},        {"SUB\\.\\A.TXT", NAME_ACCEPTED},
        {".HIDDEN", NAME_ACCEPTED},           {"A. B", NAME_ACCEPTED},
        {"COM10", NAME_ACCEPTED},             {"LPT0.TXT", NAME_ACCEPTED},
        {"CONSOLE\\X", NAME_ACCEPTED},        {"XNUL", NAME_ACCEPTED},
        {"..\\A", NAME_LEADS_OUTSIDE},        {"\\A", NAME_LEADS_OUTSIDE},
        {"C:A", NAME_LEADS_OUTSIDE},          {"", NAME_LEADS_OUTSIDE},
        {"A\\..", NAME_LEADS_OUTSIDE},        {"A*B", NAME_NOT_A_FILE},
        {"SUB\\", NAME_NOT_A_FILE},           {"SUB\\.", NAME_NOT_A_FILE},
        {"CON", NAME_DEVICE},                 {"con", NAME_DEVICE},
        {"SUB\\Lpt1.Txt", NAME_DEVICE},       {"NUL.A.B", NAME_DEVICE},
        {"AUX \\X", NAME_DEVICE},             {"CLOCK$", NAME_DEVICE},
        {"kbd$", NAME_DEVICE},                {"MOUSE$.DAT", NAME_DEVICE},
        {"POINTER$", NAME_DEVICE},            {"SCREEN$", NAME_DEVICE},
        {"COM9", NAME_DEVICE},                {"PRN.", NAME_DEVICE},
        {"A.", NAME_TRAILING_DOT},            {"A ", NAME_TRAILING_DOT},
        {"DIR.\\E", NAME_TRAILING_DOT},       {"DADIDED.SET.", NAME_TRAILING_DOT},
        {"DADIDED.SET ", NAME_TRAILING_DOT},  {"SUB\\...", NAME_TRAILING_DOT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameRefusal(c.name), c.refusal) << '"' << c.name << '"';
}

// DOS date and time: year-1980, month, day in the high half; hours, minutes, two-second steps in
// the low.
constexpr uint32_t DosTime(uint32_t years, uint32_t month, uint32_t day, uint32_t hours, uint32_t minutes,
                           uint32_t twoSeconds)
{
    // Nothing is masked, so each value must fit its field; month 13, hour 24, minute 60 and step
    // 30 still do, which lets the table build invalid dates. 2001-04-14 11:33:02 packs as
    // 0x2A8E5C21.
    return (years << 25) | (month << 21) | (day << 16) | (hours << 11) | (minutes << 5) | twoSeconds;
}

TEST(EntryVerdict, DatesTheDateStepCanSet)
{
    const struct {
        uint32_t fileTime;
        // Zero passes only as a whole value: with the hour at 11, the same zero month and day are
        // refused. The day is not checked against the month's length.
        bool usable;
    } cases[] = {
        {0, true},   // no change asked for
        {DosTime(21, 4, 14, 11, 33, 1), true},    {DosTime(0, 1, 1, 0, 0, 0), true},
        {DosTime(127, 12, 31, 23, 59, 29), true}, {DosTime(21, 2, 31, 0, 0, 0), true},   // the host rolls it over
        {DosTime(0, 0, 0, 11, 0, 0), false},      {DosTime(21, 13, 1, 0, 0, 0), false},
        {DosTime(21, 0, 1, 0, 0, 0), false},      {DosTime(21, 1, 0, 0, 0, 0), false},
        {DosTime(21, 1, 1, 24, 0, 0), false},     {DosTime(21, 1, 1, 0, 60, 0), false},
        {DosTime(21, 1, 1, 0, 0, 30), false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(DosTimeUsable(c.fileTime), c.usable) << std::hex << c.fileTime;
}

}  // namespace
