// File dates as OS/2 keeps them: the local date and time packed into FDATE and FTIME, to a
// resolution of two seconds, from 1980 to 2107.
#pragma once

#include <ctime>

#include "os2.h"

// The local date and time of a host time; times before 1980 give 1980-01-01 00:00:00 and times
// after 2107 the last representable second.
void DosTimeFromHost(time_t hostTime, FDATE& date, FTIME& time);
// The host time of a local date and time; false when a field is out of range.
bool HostTimeFromDos(const FDATE& date, const FTIME& time, time_t& hostTime);
// A zero date and time in a set call means "leave this time as it is".
bool DosTimeIsZero(const FDATE& date, const FTIME& time);
bool SameDosTime(const FDATE& a, const FTIME& at, const FDATE& b, const FTIME& bt);
