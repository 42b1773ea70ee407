#pragma once

#include "ArchiveTime.h"

#include <QString>
#include <array>
#include <cstdint>

// Which criteria of a filter are on, in this fixed order.
enum TWaveCriterion {
    ByDate,
    ByTime,
    ByOperator,
    ByMinDuration,
    ByOrderNumber,
    ByWorkplace,
    ByCallerNumber,
    ByDialledNumber,
    // From the recording's analysis (the file is analysed when its figures are not known yet).
    ByLongSilence,
    ByClipping,
    ByQuiet,
    kCriterionCount
};

// A filter over recording names; plain data, made with all of its values at once.
struct TWaveFilter
{
    TArchiveTime DateFrom; // its day bounds ByDate, its time of day ByTime
    TArchiveTime DateTo;
    int32_t OperatorNumber = -1;
    int32_t MinDuration = 0; // seconds; never negative
    std::array<bool, kCriterionCount> Criteria{};
    int32_t OrderFrom = -1; // ByOrderNumber and ByWorkplace compare with the name's third field
    int32_t OrderTo = -1;
    int32_t WorkplaceNumber = -1;
    QString CallerNumber;
    QString DialledNumber;
    int32_t MinSilence = 0; // ByLongSilence: a silence longer than this many seconds

    // "перегрузка": more than this share of the samples at full scale.
    static constexpr double kClippedShareOver = 0.001;
    // "тихая запись": an integrated loudness below this (telephone speech lies near −20 LUFS).
    static constexpr double kQuietBelowLufs = -35.0;

    TWaveFilter() = default;
    TWaveFilter(TArchiveTime dateFrom, TArchiveTime dateTo, int32_t operatorNumber, int32_t minDuration,
                const std::array<bool, kCriterionCount>& criteria, int32_t orderFrom, int32_t orderTo,
                int32_t workplaceNumber, QString callerNumber, QString dialledNumber);

    bool AnyOn() const;
    // True when matching needs the time stamp (and so reports names without one).
    bool NeedsTime() const { return Criteria[ByDate] || Criteria[ByTime]; }
    bool NeedsFigures() const { return Criteria[ByLongSilence] || Criteria[ByClipping] || Criteria[ByQuiet]; }
};
