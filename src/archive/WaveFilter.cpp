/*
 * Builds a filter from its values in one step, raising a negative minimum duration to 0, and tells
 * whether a criterion is on.
 */
#include "WaveFilter.h"

#include <algorithm>

// MinSilence is not among the arguments and stays 0 until it is set afterwards.
TWaveFilter::TWaveFilter(TArchiveTime dateFrom, TArchiveTime dateTo, int32_t operatorNumber, int32_t minDuration,
                         const std::array<bool, kCriterionCount>& criteria, int32_t orderFrom, int32_t orderTo,
                         int32_t workplaceNumber, QString callerNumber, QString dialledNumber)
    : DateFrom(dateFrom), DateTo(dateTo), OperatorNumber(operatorNumber), MinDuration(std::max(minDuration, 0)),
      Criteria(criteria), OrderFrom(orderFrom), OrderTo(orderTo), WorkplaceNumber(workplaceNumber),
      CallerNumber(std::move(callerNumber)), DialledNumber(std::move(dialledNumber))
{
}

// Only the switches count: a MinDuration of 30 with ByMinDuration off does not make the filter
// active.
bool TWaveFilter::AnyOn() const
{
    return std::any_of(Criteria.begin(), Criteria.end(), [](bool on) { return on; });
}
