/*
 * Holds the supervisors' actions of a period in time order and turns those that pass a filter into
 * report titles and cells. SetRows stores the rows and the display zone; the choice lists are read
 * from the unfiltered rows, so setting a filter does not shrink them. Shown applies the filter
 * anew on each call, and Table joins its result with Columns and Cells, which a view can also call
 * row by row.
 */
#include "AuditReport.h"

#include "Cp1251.h"
#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <algorithm>
#include <set>

void TAuditReport::SetRows(std::vector<ActionRow> rows, const QTimeZone& zone)
{
    m_rows = std::move(rows);
    m_zone = zone;
    // Stable, so actions with the same time keep the order they were handed over in.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const ActionRow& a, const ActionRow& b) { return a.Time < b.Time; });
}

std::vector<int32_t> TAuditReport::Supervisors() const
{
    std::set<int32_t> s;
    for (const ActionRow& r : m_rows)
        s.insert(r.Supervisor);
    return {s.begin(), s.end()};
}

QStringList TAuditReport::Actions() const
{
    std::set<QString> s;
    for (const ActionRow& r : m_rows)
        s.insert(r.Action);
    return QStringList(s.begin(), s.end());
}

std::vector<int32_t> TAuditReport::Workstations() const
{
    // A negative workstation means the action concerned none: it is not offered as a choice, and
    // Cells leaves its cell blank.
    std::set<int32_t> s;
    for (const ActionRow& r : m_rows)
        if (r.Workstation >= 0)
            s.insert(r.Workstation);
    return {s.begin(), s.end()};
}

std::vector<const ActionRow*> TAuditReport::Shown() const
{
    std::vector<const ActionRow*> shown;
    for (const ActionRow& r : m_rows) {
        if (m_filter.Supervisor > 0 && r.Supervisor != m_filter.Supervisor)
            continue;
        if (!m_filter.Action.isEmpty() && r.Action != m_filter.Action)
            continue;
        if (m_filter.Workstation > 0 && r.Workstation != m_filter.Workstation)
            continue;
        // The pointers lead into m_rows, so they are good only until the next SetRows or the end
        // of this object.
        shown.push_back(&r);
    }
    return shown;
}

QStringList TAuditReport::Columns() const
{
    QStringList columns;
    // One title for each cell that Cells returns, in the same order.
    for (int m : {ReportMsg::Time, ReportMsg::Supervisor, ReportMsg::Workstation, ReportMsg::Action,
                  ReportMsg::Workstation, ReportMsg::Detail})
        columns << Message(m);
    // The console's own workstation and the one acted on share a title; the first says whose.
    columns[2] = Message(ReportMsg::Workstation) + QStringLiteral(" ") + Message(ReportMsg::Supervisor).toLower();
    return columns;
}

std::vector<TReportCell> TAuditReport::Cells(const ActionRow& r) const
{
    // A recording's name is bytes as listed: UTF-8 where they are, else the server's code page.
    QString detail = QString::fromUtf8(r.Detail);
    // Decoding puts the replacement character where bytes are not valid UTF-8, so finding it means
    // the other code page has to be tried.
    if (detail.contains(QChar::ReplacementCharacter))
        detail = cp1251::decode(r.Detail);
    return {TReportCell::Of(r.Time.toTimeZone(m_zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
            TReportCell::Count(r.Supervisor),
            TReportCell::Count(r.Console),
            TReportCell::Of(r.Action),
            r.Workstation >= 0 ? TReportCell::Count(r.Workstation) : TReportCell::Of(QString()),
            TReportCell::Of(detail)};
}

TReportTable TAuditReport::Table() const
{
    TReportTable table;
    table.Title = Message(ReportMsg::TabAudit);
    table.Columns = Columns();
    for (const ActionRow* r : Shown())
        table.Rows.push_back(Cells(*r));
    return table;
}
