#pragma once

#include "HistoryRows.h"
#include "ReportTable.h"

#include <QTimeZone>

// The supervisors' actions of a period, narrowed by supervisor, action and workstation without
// asking the history again; the choices offered are the values present in the period.
class TAuditReport
{
public:
    struct Filter
    {
        int32_t Supervisor = 0; // 0: every supervisor
        QString Action;         // empty: every action
        int32_t Workstation = 0;
        bool operator==(const Filter&) const = default;
    };

    void SetRows(std::vector<ActionRow> rows, const QTimeZone& zone = QTimeZone::systemTimeZone());
    void SetFilter(const Filter& filter) { m_filter = filter; }
    const Filter& GetFilter() const { return m_filter; }

    std::vector<int32_t> Supervisors() const;
    QStringList Actions() const;
    std::vector<int32_t> Workstations() const;

    // The rows that pass the filter, in time order.
    std::vector<const ActionRow*> Shown() const;
    // A month of a floor's actions is many rows: a view formats those it shows, one at a time.
    QStringList Columns() const;
    std::vector<TReportCell> Cells(const ActionRow& row) const;
    TReportTable Table() const;

private:
    std::vector<ActionRow> m_rows;
    Filter m_filter;
    QTimeZone m_zone;
};
