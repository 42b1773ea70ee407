#pragma once

#include "HistoryRows.h"

#include <QString>

// The questions the history answers. An implementation may be called from any thread (each
// thread gets its own database connection) and blocks until it has the answer, so the window
// asks from a worker thread, never from its own.
class IHistoryQueries
{
public:
    virtual ~IHistoryQueries() = default;

    virtual HistoryResult<HoldingRow> Holdings(const HistoryFilter& filter) = 0;
    virtual HistoryResult<PresenceRow> Presence(const HistoryFilter& filter) = 0;
    virtual HistoryResult<RecordingRow> Recordings(const HistoryFilter& filter) = 0;
    virtual HistoryResult<IntercomRow> Intercom(const HistoryFilter& filter) = 0;
    virtual HistoryResult<ActionRow> Actions(const HistoryFilter& filter) = 0;
    // One row per operator with presence or holdings in the period, clipped to it.
    virtual HistoryResult<OperatorRow> Operators(const HistoryFilter& filter) = 0;
    // One row per local hour from the filter's From to its To, empty hours included.
    virtual HistoryResult<HourRow> Hours(const HistoryFilter& filter) = 0;
    // The board's alerts raised in the period (Operator and Workstation filter as elsewhere).
    virtual HistoryResult<AlertRow> Alerts(const HistoryFilter& filter)
    {
        (void)filter;
        return {{}, QStringLiteral("alerts are not kept here")};
    }
    // The evaluations (current states) and notes of recordings made in the period, by recording
    // time; Operator filters by the operator heard (Workstation does not apply).
    virtual HistoryResult<ReviewRow> Reviews(const HistoryFilter& filter)
    {
        (void)filter;
        return {{}, QStringLiteral("reviews are not kept here")};
    }
};
