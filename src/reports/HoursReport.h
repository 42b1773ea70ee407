#pragma once

#include "HistoryRows.h"
#include "ReportTable.h"

#include <QTimeZone>

// Calls and talk time per hour: for a day or a shift one row per hour in order; over several
// days one row per hour of the day (00 to 23), summed over the days, which shows when the floor
// is busiest. The series are what the chart draws, the table what the grid and the files show.
class THoursReport
{
public:
    struct Point
    {
        QString Label; // "14:00", or "03.01 14:00" when a shift crosses midnight
        int64_t Calls = 0;
        int64_t TalkSeconds = 0;
    };

    void SetRows(const std::vector<HourRow>& rows, bool byHourOfDay,
                 const QTimeZone& zone = QTimeZone::systemTimeZone());

    const std::vector<Point>& Points() const { return m_points; }
    int64_t MaxCalls() const;
    int64_t MaxTalkSeconds() const;
    TReportTable Table() const;

private:
    std::vector<Point> m_points;
};
