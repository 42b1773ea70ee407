#pragma once

#include "BoardModel.h"
#include "HistoryRows.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The wallboard's large figures: the floor now, from the board's model, and the day's calls, from
// the history's hours. No widgets: the wallboard only writes them.
struct TWallboardFigures
{
    int Present = 0;
    int Holding = 0;
    int Idle = 0; // present without a line
    // The longest line held now; Workstation -1 when no one holds one.
    int64_t LongestMs = 0;
    bool LongestBound = false; // its start is only a bound
    int32_t LongestWorkstation = -1;
    QString LongestOperator;

    static TWallboardFigures Of(const TBoardModel& model);
};

// Calls this hour and today and their average length; nothing known until the history answers.
struct TWallboardCalls
{
    int64_t ThisHour = 0;
    int64_t Today = 0;
    int64_t AverageSeconds = 0; // of today's calls
    // From the history's hours since the start of today (local); hourStart is the current hour's
    // start, in UTC. Rows of other hours count for today only.
    static TWallboardCalls FromHours(const std::vector<HourRow>& hours, const QDateTime& hourStart);
};
