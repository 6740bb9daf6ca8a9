// Header fields taken from the host: DOS dates and times, clamped to the years DOS can hold, and
// MS-DOS attributes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "archive/archive_headers.h"
#include "tools/archive_writer/archive_layout.h"

using namespace writer;

TEST(ArchiveLayout, DosDateTimeInLocalTimeClampedToDosYears)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const struct {
        std::time_t when;
        uint32_t dos;
    } cases[] = {
        {0, 0x00210000},                                        // 1970: before DOS, its first moment
        {315532800, 0x00210000},                                // 1980-01-01 00:00:00
        {981173106, (21u << 25 | 2u << 21 | 3u << 16) | (4u << 11 | 5u << 5 | 3u)},   // 2001-02-03 04:05:06
        {981173107, (21u << 25 | 2u << 21 | 3u << 16) | (4u << 11 | 5u << 5 | 3u)},   // odd seconds round down
        {4354819199, (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u)},   // 2107-12-31 23:59:59
        {4354819200, (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u)},   // 2108: the last moment
    };
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(DosDateTime(cases[i].when), cases[i].dos) << "case " << i;
    unsetenv("TZ");
    tzset();
}

TEST(ArchiveLayout, DosAttributes)
{
    EXPECT_EQ(DosAttributes(S_IFREG | 0644, false), ATTR_ARCHIVED);
    EXPECT_EQ(DosAttributes(S_IFREG | 0444, false), ATTR_ARCHIVED | ATTR_READONLY);
    EXPECT_EQ(DosAttributes(S_IFREG | 0244, false), ATTR_ARCHIVED) << "the owner's write bit decides";
    EXPECT_EQ(DosAttributes(S_IFDIR | 0755, true), ATTR_DIRECTORY);
    EXPECT_EQ(DosAttributes(S_IFDIR | 0555, true), ATTR_DIRECTORY | ATTR_READONLY);
}
