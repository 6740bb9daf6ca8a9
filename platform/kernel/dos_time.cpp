#include "platform/kernel/dos_time.h"

namespace {

constexpr int DOS_EPOCH_YEAR = 1980;
constexpr int DOS_LAST_YEAR = DOS_EPOCH_YEAR + 127;
constexpr int TM_YEAR_BASE = 1900;
constexpr int MONTHS = 12;
constexpr int MAX_DAY = 31;
constexpr int HOURS = 24;
constexpr int MINUTES = 60;
constexpr int TWO_SECOND_STEPS = 30;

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
    hostTime = mktime(&local);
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
