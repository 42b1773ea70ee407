#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// The span a report covers, as the supervisor chooses it in local time: one day, one shift (from
// a time of one day to a time that may lie on the next: 22:00–06:00 ends the next morning) or a
// run of whole days. The history is asked in UTC, half-open: From is in, To is not.
class TReportPeriod
{
public:
    enum class Kind { Day, Shift, Days };

    static TReportPeriod Day(QDate day);
    // A shift whose end is not after its start ends on the next day; equal times make 24 hours.
    static TReportPeriod Shift(QDate day, QTime from, QTime to);
    // Both days included, in either order.
    static TReportPeriod Days(QDate first, QDate last);

    Kind GetKind() const { return m_kind; }
    QDate FirstDay() const { return m_first; }
    QDate LastDay() const { return m_last; }
    QTime ShiftFrom() const { return m_from; }
    QTime ShiftTo() const { return m_to; }

    // The span in the given zone (the local one unless a test names another), as UTC.
    QDateTime From(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    QDateTime To(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // Longer than a day and a half: hours are then summed per hour of the day.
    bool SpansDays(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    bool operator==(const TReportPeriod&) const = default;

private:
    Kind m_kind = Kind::Day;
    QDate m_first;
    QDate m_last;
    QTime m_from;
    QTime m_to;
};
