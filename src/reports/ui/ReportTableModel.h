#pragma once

#include "ReportTable.h"

#include <QAbstractTableModel>
#include <functional>

// A report's table for a view: the rows as the report ordered them and its totals row last, in
// bold. Sorting is the report's own (the totals row never moves), so the model only shows.
class TReportTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(TReportTable table);
    // Many rows: only the columns are kept, and a row's cells are asked for when it is shown.
    using RowSource = std::function<std::vector<TReportCell>(int row)>;
    void SetRows(const QStringList& columns, int rows, RowSource source);
    const TReportTable& Table() const { return m_table; }
    bool IsTotalsRow(int row) const { return !m_table.Totals.empty() && row == int(m_table.Rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TReportCell* Cell(int row, int column) const;
    TReportTable m_table;
    int m_sourceRows = 0;
    RowSource m_source;
    mutable int m_cachedRow = -1;
    mutable std::vector<TReportCell> m_cached;
};
