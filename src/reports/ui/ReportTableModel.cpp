/*
 * Serves report cells to a view from one of two places: a whole table held in memory, or a
 * function that produces the cells of a row on demand. SetTable and SetRows switch between them,
 * and each clears what the other left behind. Cell hides the difference from data, so the roles
 * are handled once for both.
 */
#include "ReportTableModel.h"

#include <QFont>

void TReportTableModel::SetTable(TReportTable table)
{
    beginResetModel();
    m_table = std::move(table);
    // The source takes precedence in rowCount and Cell, so leaving an old one in place would hide
    // the new table.
    m_source = {};
    m_sourceRows = 0;
    m_cachedRow = -1;
    endResetModel();
}

void TReportTableModel::SetRows(const QStringList& columns, int rows, RowSource source)
{
    beginResetModel();
    m_table = TReportTable();
    // Only the titles go into the table, so Table() has no rows in this mode, and a caller who
    // needs them all must get them elsewhere.
    m_table.Columns = columns;
    m_source = std::move(source);
    // An empty source leaves no rows to promise, as there would be nothing to call for them.
    m_sourceRows = m_source ? rows : 0;
    m_cachedRow = -1;
    endResetModel();
}

int TReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid())
        return 0;
    if (m_source)
        return m_sourceRows;
    return int(m_table.Rows.size()) + (m_table.Totals.empty() ? 0 : 1);
}

int TReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.Columns.size());
}

// Returns null outside the table or past the end of a short row. With a source, the pointer leads
// into the cache and holds only until another row is asked for.
const TReportCell* TReportTableModel::Cell(int row, int column) const
{
    const std::vector<TReportCell>* cells = nullptr;
    if (m_source) {
        if (row < 0 || row >= m_sourceRows)
            return nullptr;
        // A view asks for several columns and roles of a row in succession; the cache turns these
        // into one call of the source. It has to be reset whenever the source changes, or old
        // cells would show.
        if (row != m_cachedRow) {
            m_cached = m_source(row);
            m_cachedRow = row;
        }
        cells = &m_cached;
    } else if (row >= 0 && row < int(m_table.Rows.size()))
        cells = &m_table.Rows[size_t(row)];
    else if (IsTotalsRow(row))
        cells = &m_table.Totals;
    if (!cells || column < 0 || column >= int(cells->size()))
        return nullptr;
    return &(*cells)[size_t(column)];
}

QVariant TReportTableModel::data(const QModelIndex& index, int role) const
{
    const TReportCell* cell = Cell(index.row(), index.column());
    if (!cell)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell->Text;
    case Qt::TextAlignmentRole:
        return int(cell->CellKind == TReportCell::Kind::Text ? Qt::AlignLeft | Qt::AlignVCenter
                                                             : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (IsTotalsRow(index.row())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_table.Columns.size()) {
        // Long titles take two lines, so ten columns of short figures fit a 1024-pixel screen.
        QString title = m_table.Columns[section];
        if (title.size() > 9) {
            // The break goes to the space nearest the middle: in "Average talk time" the middle is
            // 8 and the spaces are at 7 and 12, so "talk time" moves to the second line. Of two
            // equally near, the first is kept; a title without a space stays whole.
            const int middle = int(title.size()) / 2;
            int best = -1;
            for (int i = 0; i < title.size(); ++i)
                if (title[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
                    best = i;
            if (best > 0)
                title[best] = QLatin1Char('\n');
        }
        return title;
    }
    // The tooltip gives the title without the line break.
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 && section < m_table.Columns.size())
        return m_table.Columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
