/*
 * Keeps the operators' figures sorted by a chosen column and turns them into a table with a totals
 * row. SetRows and Sort both reorder the stored rows, and the chosen column and direction are
 * remembered between them. Table prints the rows in that order and adds Totals, which sums the
 * counts and times but works out the average and the occupancy anew from the sums.
 */
#include "OperatorsReport.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <algorithm>

namespace {

// A key that orders rows by one column; names compare as text, the rest as numbers.
int Compare(const OperatorRow& a, const OperatorRow& b, int column)
{
    // Compares instead of subtracting, so large values cannot overflow and small differences
    // between shares are not cut to zero.
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case TOperatorsReport::ColName:
        return a.OperatorName.localeAwareCompare(b.OperatorName);
    case TOperatorsReport::ColCalls:
        return cmp(a.Calls, b.Calls);
    case TOperatorsReport::ColTalk:
        return cmp(a.TalkSeconds, b.TalkSeconds);
    case TOperatorsReport::ColAverage:
        return cmp(a.AverageSeconds, b.AverageSeconds);
    case TOperatorsReport::ColLongest:
        return cmp(a.LongestSeconds, b.LongestSeconds);
    case TOperatorsReport::ColPresence:
        return cmp(a.PresenceSeconds, b.PresenceSeconds);
    case TOperatorsReport::ColIdle:
        return cmp(a.IdleSeconds, b.IdleSeconds);
    case TOperatorsReport::ColOccupancy:
        return cmp(a.Occupancy, b.Occupancy);
    case TOperatorsReport::ColRecorded:
        return cmp(a.RecordedSeconds, b.RecordedSeconds);
    // The operator's number, which is also the column Sort falls back to.
    default:
        return cmp(a.Operator, b.Operator);
    }
}

std::vector<TReportCell> Cells(const OperatorRow& r, bool totals)
{
    // The order of these cells must match the titles in Table. A totals row has the word for
    // totals where the others have the operator's number.
    return {totals ? TReportCell::Of(Message(ReportMsg::Totals)) : TReportCell::Count(r.Operator),
            TReportCell::Of(r.OperatorName),
            TReportCell::Count(r.Calls),
            TReportCell::Duration(r.TalkSeconds),
            TReportCell::Duration(r.AverageSeconds),
            TReportCell::Duration(r.LongestSeconds),
            TReportCell::Duration(r.PresenceSeconds),
            TReportCell::Duration(r.IdleSeconds),
            TReportCell::Share(r.Occupancy),
            TReportCell::Duration(r.RecordedSeconds)};
}

} // namespace

void TOperatorsReport::SetRows(std::vector<OperatorRow> rows)
{
    m_rows = std::move(rows);
    // New rows take the order chosen last, so refreshing the data does not undo the user's
    // sorting.
    Sort(m_column, m_order);
}

void TOperatorsReport::Sort(int column, Qt::SortOrder order)
{
    // A column out of range, such as -1 for "no column", falls back to the operator's number.
    m_column = column >= 0 && column < ColumnCount ? column : ColOperator;
    m_order = order;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const OperatorRow& a, const OperatorRow& b) {
        const int c = Compare(a, b, m_column);
        // Descending order tests c > 0 rather than negating the ascending result, which would call
        // equal rows "less" than each other and break the sort's rules.
        if (c != 0)
            return m_order == Qt::AscendingOrder ? c < 0 : c > 0;
        // Equal rows go by ascending number in either direction, so ties do not depend on the
        // order before the sort.
        return a.Operator < b.Operator;
    });
}

OperatorRow TOperatorsReport::Totals() const
{
    OperatorRow t;
    for (const OperatorRow& r : m_rows) {
        t.Calls += r.Calls;
        t.TalkSeconds += r.TalkSeconds;
        // The longest call is the greatest of the rows; a sum would mean nothing here.
        t.LongestSeconds = std::max(t.LongestSeconds, r.LongestSeconds);
        t.PresenceSeconds += r.PresenceSeconds;
        t.IdleSeconds += r.IdleSeconds;
        t.RecordedSeconds += r.RecordedSeconds;
    }
    // Talk time over calls, not the mean of the operators' averages, which would give one with few
    // calls too much weight. Half the divisor is added to round to the nearest second: 605 s over
    // 10 calls is 610 / 10 = 61. No calls gives 0.
    t.AverageSeconds = t.Calls > 0 ? (t.TalkSeconds + t.Calls / 2) / t.Calls : 0;
    // Weighted by presence in the same way. The conversion to double comes before the division, or
    // whole numbers would cut a share below one to zero.
    t.Occupancy = t.PresenceSeconds > 0 ? double(t.TalkSeconds) / double(t.PresenceSeconds) : 0.0;
    return t;
}

TReportTable TOperatorsReport::Table() const
{
    TReportTable table;
    table.Title = Message(ReportMsg::TabOperators);
    for (int m :
         {ReportMsg::Operator, ReportMsg::Name, ReportMsg::Calls, ReportMsg::TalkTime, ReportMsg::AverageCall,
          ReportMsg::LongestCall, ReportMsg::Presence, ReportMsg::Idle, ReportMsg::Occupancy, ReportMsg::Recorded})
        table.Columns << Message(m);
    for (const OperatorRow& r : m_rows)
        table.Rows.push_back(Cells(r, false));
    // Without rows the totals stay empty, so no row of zeros is shown.
    if (!m_rows.empty())
        table.Totals = Cells(Totals(), true);
    return table;
}
