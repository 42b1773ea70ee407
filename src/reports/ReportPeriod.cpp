/*
 * A period is stored as local days and clock times and becomes UTC when From or To is asked with a
 * zone, so a day with a clock change comes out as 23 or 25 hours.
 */
#include "ReportPeriod.h"

TReportPeriod TReportPeriod::Day(QDate day)
{
    TReportPeriod p;
    p.m_kind = Kind::Day;
    p.m_first = p.m_last = day;
    return p;
}

TReportPeriod TReportPeriod::Shift(QDate day, QTime from, QTime to)
{
    TReportPeriod p;
    p.m_kind = Kind::Shift;
    p.m_first = day;
    p.m_last = to > from ? day : day.addDays(1);
    p.m_from = QTime(from.hour(), from.minute());
    p.m_to = QTime(to.hour(), to.minute());
    return p;
}

TReportPeriod TReportPeriod::Days(QDate first, QDate last)
{
    TReportPeriod p;
    p.m_kind = Kind::Days;
    p.m_first = std::min(first, last);
    p.m_last = std::max(first, last);
    return p;
}

QDateTime TReportPeriod::From(const QTimeZone& zone) const
{
    const QTime at = m_kind == Kind::Shift ? m_from : QTime(0, 0);
    return QDateTime(m_first, at, zone).toUTC();
}

QDateTime TReportPeriod::To(const QTimeZone& zone) const
{
    if (m_kind == Kind::Shift)
        return QDateTime(m_last, m_to, zone).toUTC();
    // The end is the midnight after the last day, which keeps that day whole in the half-open
    // span.
    return QDateTime(m_last.addDays(1), QTime(0, 0), zone).toUTC();
}

bool TReportPeriod::SpansDays(const QTimeZone& zone) const
{
    // 36 hours lies between a 25-hour day and two days.
    return From(zone).secsTo(To(zone)) > 36 * 3600;
}
