#include "platform/kernel/dos_time.h"

#include <iterator>
#include <mutex>

namespace {

constexpr int DOS_EPOCH_YEAR = 1980;
constexpr int DOS_LAST_YEAR = DOS_EPOCH_YEAR + 127;
constexpr int TM_YEAR_BASE = 1900;
constexpr int MONTHS = 12;
constexpr int MAX_DAY = 31;
constexpr int HOURS = 24;
constexpr int MINUTES = 60;
constexpr int TWO_SECOND_STEPS = 30;
// Around a local time the zone's offsets from UTC are those in force up to a day before and
// after; where the offset a day before and a day after is the one in force, that is the only one.
constexpr time_t DAY = 86400;
constexpr time_t OFFSET_PROBES[] = {0, -DAY, DAY, -DAY / 2, DAY / 2};
constexpr size_t QUICK_PROBES = 3;

bool SameFields(const tm& a, const tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The host time of local fields without mktime, which reads the zone's rules again on every
// call: the times that show these fields under each offset in force around them. One such time
// is the answer; none (a time skipped when clocks go forward) or two (one shown twice when they
// go back) are left to mktime, so the answer is always the one it gives.
time_t LocalToHost(tm local)
{
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { tzset(); });
    tm wanted = local;
    const time_t asUtc = timegm(&wanted);   // also brings the fields into range, as mktime does
    if (asUtc == static_cast<time_t>(-1))
        return mktime(&local);
    long offsets[std::size(OFFSET_PROBES)];
    size_t offsetCount = 0;
    time_t found = 0;
    int matches = 0;
    for (size_t p = 0; p < std::size(OFFSET_PROBES); ++p) {
        if (p == QUICK_PROBES && offsetCount == 1)
            break;
        const time_t at = asUtc + OFFSET_PROBES[p];
        tm shown {};
        if (localtime_r(&at, &shown) == nullptr)
            return mktime(&local);
        bool seen = false;
        for (size_t i = 0; i < offsetCount; ++i)
            seen = seen || offsets[i] == shown.tm_gmtoff;
        if (seen)
            continue;
        offsets[offsetCount++] = shown.tm_gmtoff;
        const time_t candidate = asUtc - shown.tm_gmtoff;
        tm back {};
        if (localtime_r(&candidate, &back) != nullptr && SameFields(back, wanted)) {
            found = candidate;
            matches++;
        }
    }
    return matches == 1 ? found : mktime(&local);
}

}  // namespace

void DosTimeFromHost(time_t hostTime, FDATE& date, FTIME& time)
{
    tm local {};
    if (localtime_r(&hostTime, &local) == nullptr || local.tm_year + TM_YEAR_BASE < DOS_EPOCH_YEAR) {
        local = tm{};
        local.tm_year = DOS_EPOCH_YEAR - TM_YEAR_BASE;
        local.tm_mday = 1;
    } else if (local.tm_year + TM_YEAR_BASE > DOS_LAST_YEAR) {
        local = tm{};
        local.tm_year = DOS_LAST_YEAR - TM_YEAR_BASE;
        local.tm_mon = MONTHS - 1;
        local.tm_mday = MAX_DAY;
        local.tm_hour = HOURS - 1;
        local.tm_min = MINUTES - 1;
        local.tm_sec = MINUTES - 1;
    }
    date.year = static_cast<USHORT>(local.tm_year + TM_YEAR_BASE - DOS_EPOCH_YEAR);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.day = static_cast<USHORT>(local.tm_mday);
    time.hours = static_cast<USHORT>(local.tm_hour);
    time.minutes = static_cast<USHORT>(local.tm_min);
    time.twosecs = static_cast<USHORT>(local.tm_sec / 2);   // a leap second (60) gives 30, still 5 bits
    if (time.twosecs >= TWO_SECOND_STEPS)
        time.twosecs = TWO_SECOND_STEPS - 1;
}

bool HostTimeFromDos(const FDATE& date, const FTIME& time, time_t& hostTime)
{
    if (date.month < 1 || date.month > MONTHS || date.day < 1 || time.hours >= HOURS ||
        time.minutes >= MINUTES || time.twosecs >= TWO_SECOND_STEPS)
        return false;
    tm local {};
    local.tm_year = date.year + DOS_EPOCH_YEAR - TM_YEAR_BASE;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.twosecs * 2;
    local.tm_isdst = -1;   // the local rules decide, as for the reading side
    hostTime = LocalToHost(local);
    return hostTime != static_cast<time_t>(-1);
}

bool DosTimeIsZero(const FDATE& date, const FTIME& time)
{
    return date.day == 0 && date.month == 0 && date.year == 0 && time.twosecs == 0 && time.minutes == 0 &&
           time.hours == 0;
}

bool SameDosTime(const FDATE& a, const FTIME& at, const FDATE& b, const FTIME& bt)
{
    return a.day == b.day && a.month == b.month && a.year == b.year && at.twosecs == bt.twosecs &&
           at.minutes == bt.minutes && at.hours == bt.hours;
}
