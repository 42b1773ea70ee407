#pragma once

#include "HistoryRows.h"
#include "ReportTable.h"

#include <QTimeZone>

// One operator's day (or shift) as a time line: when the operator was at a workstation, held a
// line, was recorded and spoke on the intercom, each clipped to the period; and the holdings
// listed. Headset nodes are the operator's own ear, not calls, and stay out of both.
class TOperatorDayReport
{
public:
    enum class Lane { Presence, Holdings, Recordings, Intercom };
    static constexpr int kLaneCount = 4;

    struct Segment
    {
        Lane Row = Lane::Presence;
        QDateTime Start; // UTC, within the period
        QDateTime End;
        QString Label;
        bool Open = false;       // still going at the period's end (no end yet)
        bool StartBound = false; // began before it was seen: the start is a bound
        bool Waiting = false;    // recording wished while the workstation was away
    };

    struct Input
    {
        int32_t Operator = 0;
        QDateTime From; // UTC
        QDateTime To;
        std::vector<HoldingRow> Holdings;
        std::vector<PresenceRow> Presence;
        std::vector<RecordingRow> Recordings;
        std::vector<IntercomRow> Intercom; // of the whole floor: the operator's are picked here
    };

    void Build(const Input& input, const QTimeZone& zone = QTimeZone::systemTimeZone());

    int32_t Operator() const { return m_operator; }
    QString OperatorName() const { return m_name; }
    QDateTime From() const { return m_from; }
    QDateTime To() const { return m_to; }
    const std::vector<Segment>& Segments() const { return m_segments; }
    // The holdings in time order, as the list under the time line shows them.
    TReportTable Table() const;

private:
    int32_t m_operator = 0;
    QString m_name;
    QDateTime m_from;
    QDateTime m_to;
    QTimeZone m_zone;
    std::vector<Segment> m_segments;
    std::vector<HoldingRow> m_holdings;
};
