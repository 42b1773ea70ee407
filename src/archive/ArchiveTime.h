#pragma once

#include <QDateTime>
#include <cstdint>

// A recording time: whole milliseconds since 30.12.1899 00:00. Exact where a day count with a
// fraction of a day would round, and the day and the time of day fall out by plain division.
struct TArchiveTime
{
    static constexpr int64_t kMsPerDay = 86'400'000;

    int64_t Ms = 0;

    // Floor division, so a day and its time of day stay consistent for any value.
    int64_t Day() const { return Ms >= 0 ? Ms / kMsPerDay : -((-Ms + kMsPerDay - 1) / kMsPerDay); }
    int64_t TimeOfDay() const { return Ms - Day() * kMsPerDay; }

    static TArchiveTime FromDateTime(const QDate& date, const QTime& time);
    QDateTime ToDateTime() const;

    friend bool operator==(TArchiveTime a, TArchiveTime b) { return a.Ms == b.Ms; }
};
