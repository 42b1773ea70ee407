/*
 * Converts between a date with a time and milliseconds counted from kEpoch.
 */
#include "ArchiveTime.h"

namespace {
const QDate kEpoch(1899, 12, 30);
}

TArchiveTime TArchiveTime::FromDateTime(const QDate& date, const QTime& time)
{
    // 31.12.1899 00:00:01 gives 86400000 + 1000 = 86401000.
    return TArchiveTime{kEpoch.daysTo(date) * kMsPerDay + time.msecsSinceStartOfDay()};
}

QDateTime TArchiveTime::ToDateTime() const
{
    return QDateTime(kEpoch.addDays(Day()), QTime::fromMSecsSinceStartOfDay(int(TimeOfDay())));
}
