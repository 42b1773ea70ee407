#pragma once

#include "HistoryRows.h"
#include "ReportTable.h"

#include <Qt>

// The per-operator report: one row per operator, sortable by any column, with a totals row that
// is computed over the rows (never sorted in among them).
class TOperatorsReport
{
public:
    enum Column {
        ColOperator,
        ColName,
        ColCalls,
        ColTalk,
        ColAverage,
        ColLongest,
        ColPresence,
        ColIdle,
        ColOccupancy,
        ColRecorded,
        ColumnCount
    };

    void SetRows(std::vector<OperatorRow> rows);
    // Ties keep the operators' numbers ascending, whichever way the column goes.
    void Sort(int column, Qt::SortOrder order);
    int SortColumn() const { return m_column; }
    Qt::SortOrder SortOrder() const { return m_order; }

    const std::vector<OperatorRow>& Rows() const { return m_rows; }
    // Sums of counts and times; the average is talk / calls, the longest the longest of all,
    // occupancy talk / presence of the floor.
    OperatorRow Totals() const;
    TReportTable Table() const;

private:
    std::vector<OperatorRow> m_rows;
    int m_column = ColOperator;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};
