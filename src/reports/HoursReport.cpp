/*
 * Turns hourly rows into labelled points for a chart and a table, either one per row or summed by
 * hour of the day. SetRows rebuilds the points from scratch; the maxima, for scaling, and Table
 * are worked out from them on each call, so they always match the last rows set.
 */
#include "HoursReport.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <algorithm>

void THoursReport::SetRows(const std::vector<HourRow>& rows, bool byHourOfDay, const QTimeZone& zone)
{
    m_points.clear();
    if (byHourOfDay) {
        // All 24 points exist before any row is added, so an hour without calls still shows, as
        // zero.
        m_points.resize(24);
        for (int h = 0; h < 24; ++h)
            m_points[h].Label = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        for (const HourRow& r : rows) {
            // The hour is taken in the display zone: a row starting at 22:00 UTC counts under
            // "01:00" in a zone three hours ahead.
            Point& p = m_points[r.HourStart.toTimeZone(zone).time().hour()];
            p.Calls += r.Calls;
            p.TalkSeconds += r.TalkSeconds;
        }
        return;
    }
    // Only the first and last rows are compared, so the rows must come in time order. A shift from
    // 22:00 to 06:00 gets dates in its labels, a plain day does not.
    const bool severalDays = !rows.empty() && rows.front().HourStart.toTimeZone(zone).date() !=
                                                  rows.back().HourStart.toTimeZone(zone).date();
    for (const HourRow& r : rows) {
        const QDateTime local = r.HourStart.toTimeZone(zone);
        const QString hour = local.toString(QStringLiteral("HH:00"));
        m_points.push_back(
            {severalDays ? local.toString(QStringLiteral("dd.MM ")) + hour : hour, r.Calls, r.TalkSeconds});
    }
}

int64_t THoursReport::MaxCalls() const
{
    int64_t m = 0;
    for (const Point& p : m_points)
        m = std::max(m, p.Calls);
    return m;
}

int64_t THoursReport::MaxTalkSeconds() const
{
    int64_t m = 0;
    for (const Point& p : m_points)
        m = std::max(m, p.TalkSeconds);
    return m;
}

TReportTable THoursReport::Table() const
{
    TReportTable table;
    table.Title = Message(ReportMsg::TabHours);
    table.Columns << Message(ReportMsg::Hour) << Message(ReportMsg::Calls) << Message(ReportMsg::TalkTime);
    int64_t calls = 0, talk = 0;
    for (const Point& p : m_points) {
        table.Rows.push_back(
            {TReportCell::Of(p.Label), TReportCell::Count(p.Calls), TReportCell::Duration(p.TalkSeconds)});
        calls += p.Calls;
        talk += p.TalkSeconds;
    }
    if (!m_points.empty())
        table.Totals = {TReportCell::Of(Message(ReportMsg::Totals)), TReportCell::Count(calls),
                        TReportCell::Duration(talk)};
    return table;
}
