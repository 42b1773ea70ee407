/*
 * Serves the archive grid from two parallel sequences: the matches of a list the caller owns, and
 * m_rows, whose entry r holds the check mark and lazily read file data of match r. Whatever
 * reorders, replaces or shortens the matches must change m_rows in step, so sorting goes through
 * the model, while a deletion is made in the list first and then reported here. The view's
 * requests reach data(), which fills rows through NodeData and asks the installed lookups for
 * analysis, review and screen marks. Each file read is offered to m_growth, and FollowGrowth drops
 * the data of changed ones so the next paint reads them again.
 */
#include "ArchiveModel.h"

#include "WaveList.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStyle>
#include <cmath>

TArchiveModel::TArchiveModel(QObject* parent) : QAbstractTableModel(parent)
{
    // QApplication::style() needs a widgets application. Under a plain QCoreApplication, or none
    // at all, the cast gives null, both icons stay empty and the model works without pictures.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_playingIcon = QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_screenIcon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

TArchiveModel::~TArchiveModel() = default;

// A reset makes the view forget its selection and current row, unlike ReplaceList. m_rows gets
// exactly MatchCount() empty entries, which is what lets one row number index both sequences.
void TArchiveModel::SetList(TFilteredWaveList* list)
{
    beginResetModel();
    m_growth.Clear();
    m_list = list;
    m_rows.clear();
    m_rows.resize(list ? size_t(list->MatchCount()) : 0);
    m_prepared = 0;
    endResetModel();
}

// Old rows are identified by their NativePath in the old list, so that list must still be alive
// and in step with m_rows during the call; m_list is switched only after those lookups. With no
// old list or no new one there is nothing to carry over, and a plain reset does.
void TArchiveModel::ReplaceList(TFilteredWaveList* list)
{
    if (!m_list || !list) {
        SetList(list);
        return;
    }
    // Selection models and views save what they want kept as persistent indexes in answer to this
    // signal, so the indexes are collected after it, not before.
    emit layoutAboutToBeChanged();
    // Only the rows that carry something over are looked for in the new list: a check mark, or a
    // persistent index (the current row, the selection). A table of every name of 100,000 rows
    // kept the window late at each refresh.
    const QModelIndexList before = persistentIndexList();
    QHash<QByteArray, int> oldRowOf;
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].checked)
            oldRowOf.insert(m_list->Matches()[int(r)].NativePath, int(r));
    for (const QModelIndex& i : before)
        if (i.row() >= 0 && i.row() < int(m_rows.size()))
            oldRowOf.insert(m_list->Matches()[i.row()].NativePath, i.row());
    std::vector<Row> rows(size_t(list->MatchCount()));
    // Maps old row to new row, with -1 for a row that vanished or was not looked for. If the
    // checked old row 3 turns up as match 5, newRow[3] becomes 5 and rows[5] is checked; file data
    // is not carried over, hence the zeroed m_prepared below.
    std::vector<int> newRow(m_rows.size(), -1);
    for (int i = 0; i < list->MatchCount() && !oldRowOf.isEmpty(); ++i) {
        const auto it = oldRowOf.constFind(list->Matches()[i].NativePath);
        if (it == oldRowOf.constEnd())
            continue;
        newRow[size_t(*it)] = i;
        // A recording still being written grows: what its row shows is read again.
        rows[size_t(i)].checked = m_rows[size_t(*it)].checked;
    }
    m_rows = std::move(rows);
    m_prepared = 0;
    m_growth.Clear();
    m_list = list;
    // index() checks its row against rowCount(), so these can be built only now that m_rows has
    // its new length. A vanished row gets an invalid index, which ends the persistent index on it.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const int r = i.row() < int(newRow.size()) ? newRow[size_t(i.row())] : -1;
        after.append(r < 0 ? QModelIndex() : index(r, i.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int TArchiveModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TArchiveModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Reads the file on the first request and keeps the result in the row. The caller must pass a
// valid row, as nothing is checked here. The reference survives a sort, because only the owning
// pointer moves, but not FollowGrowth dropping the data, a new list or the row's removal.
const TFileNodeData& TArchiveModel::NodeData(int row) const
{
    Row& r = m_rows[size_t(row)];
    if (!r.data) {
        const TWaveMatch& m = m_list->Matches()[row];
        r.data = std::make_unique<TFileNodeData>(FillNodeData(m.Path, m.NativePath));
        // m_prepared equals the number of rows whose data is set; each place that drops such data
        // must count it down or start again from zero.
        ++m_prepared;
        m_growth.Consider(m.NativePath, r.data->SizeBytes, r.data->ModifiedMs, QDateTime::currentMSecsSinceEpoch());
    }
    return *r.data;
}

// Roles that can be answered without the file are handled before NodeData is called, so alignment
// and check marks cost no file access. The screen mark does need the row's data once a screen
// lookup is installed.
QVariant TArchiveModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::CheckStateRole && index.column() == colOperator)
        return m_rows[size_t(row)].checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole && index.column() == colOperator) {
        // The playing picture takes precedence over the screen mark, since a cell has one
        // decoration. The comparison is on the directory's raw name bytes, and an empty
        // m_playingFile means that nothing plays.
        if (!m_playingFile.isEmpty() && m_list->Matches()[row].NativePath == m_playingFile)
            return m_playingIcon;
        return HasScreen(row) ? QVariant(m_screenIcon) : QVariant();
    }
    // The review column is cut to its mark on narrow screens: the whole text on hovering.
    if (role == Qt::ToolTipRole && index.column() == colReview)
        return data(index, Qt::DisplayRole);
    if (role == Qt::ToolTipRole && index.column() == colOperator)
        return HasScreen(row) ? QVariant(Message(435)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const TFileNodeData& d = NodeData(row);
    switch (index.column()) {
    case colOperator:
        return QString::number(d.OperatorNumber);
    case colRecordTime:
        // A fixed point and colon whatever the locale.
        return d.RecordTime ? d.RecordTime->ToDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
    case colCaller:
        return d.CallerNumber;
    case colDialled:
        return d.DialledNumber;
    case colForms:
        return d.Forms;
    case colSize: {
        // The window speaks Russian whatever the process's locale: "1 562", never "1,562".
        QLocale locale(QLocale::Russian, QLocale::Russia);
        // Clearing OmitGroupSeparator makes sure that the thousands are grouped even if the locale
        // object starts with that option set.
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale.toString(qlonglong(d.SizeKb));
    }
    case colDuration:
        return d.DurationMs ? FormatPlayTime(*d.DurationMs) : QString();
    case colSpeech:
    case colSilence:
    case colLoudness: {
        // An absent lookup and a lookup that knows nothing yet both give an empty cell;
        // FiguresChanged makes the view ask again later.
        const std::optional<TRecordingFigures> f =
            m_figures ? m_figures(m_list->Matches()[row].NativePath) : std::optional<TRecordingFigures>();
        return f ? FigureText(index.column(), *f) : QString();
    }
    case colReview: {
        const TReviewSummary* r = m_reviews ? m_reviews(m_list->Matches()[row].NativePath) : nullptr;
        return r ? ReviewText(*r) : QString();
    }
    }
    return {};
}

// Only the check mark can be edited. True is returned even if the mark already had that value, in
// which case SetChecked emits nothing.
bool TArchiveModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != colOperator || role != Qt::CheckStateRole)
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TArchiveModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == colOperator)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // A narrow column shows its title cut short: the whole title on hovering.
    if (role == Qt::ToolTipRole)
        return headerData(section, orientation, Qt::DisplayRole);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colOperator:
        return Message(44);
    case colRecordTime:
        return Message(45);
    case colCaller:
        return Message(115);
    case colDialled:
        return Message(116);
    case colForms:
        return Message(117);
    case colSize:
        return Message(46);
    case colDuration:
        return QStringLiteral("Длительность");
    case colSpeech:
        return Message(407);
    case colSilence:
        return Message(408);
    case colLoudness:
        return Message(409);
    case colReview:
        return Message(417);
    }
    return {};
}

// Sorts the list itself and then puts m_rows and the persistent indexes in the same order. Column
// -1, which Qt uses for no sort column, goes back to the order by name; columns that are not
// sortable leave everything as it is.
void TArchiveModel::sort(int column, Qt::SortOrder order)
{
    if (!m_list || (column >= 0 && !IsSortable(column)))
        return;
    // Indexed by column number, so the entries must follow the first five values of Column: column
    // 1 gives RecordTime. IsSortable keeps larger numbers out.
    static constexpr TWaveSortKey kKeys[] = {TWaveSortKey::Operator, TWaveSortKey::RecordTime,
                                             TWaveSortKey::CallerNumber, TWaveSortKey::DialledNumber,
                                             TWaveSortKey::Forms};
    const TWaveSortKey key = column < 0 ? TWaveSortKey::Name : kKeys[column];
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Entry i is the old row that now stands at i, and newPosition is the inverse. For {2, 0, 1},
    // old row 2 moves to the top and newPosition is {1, 2, 0}, so an index on old row 0 moves to
    // row 1.
    const std::vector<int> order_ = m_list->SortMatches(key, order == Qt::DescendingOrder);
    std::vector<int> newPosition(order_.size());
    std::vector<Row> rows(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        rows[i] = std::move(m_rows[size_t(order_[i])]);
        newPosition[size_t(order_[i])] = int(i);
    }
    m_rows = std::move(rows);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPosition[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TArchiveModel::IsChecked(int row) const
{
    return row >= 0 && row < rowCount() && m_rows[size_t(row)].checked;
}

// Out-of-range rows and unchanged marks are ignored, so ClearChecks signals just the rows that
// really were checked.
void TArchiveModel::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].checked == checked)
        return;
    m_rows[size_t(row)].checked = checked;
    const QModelIndex i = index(row, colOperator);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TArchiveModel::ClearChecks()
{
    for (int row = 0; row < rowCount(); ++row)
        SetChecked(row, false);
}

int TArchiveModel::FirstChecked() const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].checked)
            return int(row);
    return -1;
}

// The match is already gone from the list, so until the erase m_rows is one longer than the
// matches and this row must not be looked up there. Its prepared data is counted out before it is
// destroyed.
void TArchiveModel::RemoveRowOfDeletedMatch(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    if (m_rows[size_t(row)].data)
        --m_prepared;
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void TArchiveModel::RemoveRowsOfDeletedMatches(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    emit layoutAboutToBeChanged();
    // For rows {1, 3} out of five this becomes {0, -1, 1, -1, 2}: the survivors close up and -1
    // marks the removed ones.
    std::vector<int> newRow(m_rows.size(), 0);
    std::vector<Row> kept;
    kept.reserve(m_rows.size() - std::min(rows.size(), m_rows.size()));
    size_t next = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // One cursor runs through the rows to remove, which is why they must be ascending without
        // repeats: a number lower than the current row would never match and would block those
        // after it.
        if (next < rows.size() && size_t(rows[next]) == r) {
            ++next;
            newRow[r] = -1;
            if (m_rows[r].data)
                --m_prepared;
            continue;
        }
        newRow[r] = int(kept.size());
        kept.push_back(std::move(m_rows[r]));
    }
    m_rows = std::move(kept);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const int r = i.row() < int(newRow.size()) ? newRow[size_t(i.row())] : -1;
        after.append(r < 0 ? QModelIndex() : index(r, i.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Only rows with data are touched, as the others will be read fresh anyway. Dropping the data is
// enough: dataChanged makes the view ask for visible cells, and NodeData then reads the file and
// offers it to m_growth again.
int TArchiveModel::FollowGrowth(int64_t nowMs)
{
    const QList<QByteArray> changed = m_growth.Poll(nowMs);
    if (changed.isEmpty() || !m_list)
        return 0;
    const QSet<QByteArray> paths(changed.begin(), changed.end());
    int rows = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (!m_rows[r].data || !paths.contains(m_list->Matches()[int(r)].NativePath))
            continue;
        // Read again when next shown, which is at once for a row in view.
        m_rows[r].data.reset();
        --m_prepared;
        ++rows;
        emit dataChanged(index(int(r), colSize), index(int(r), colDuration), {Qt::DisplayRole});
    }
    return rows;
}

void TArchiveModel::SetPlayingFile(const QByteArray& nativePath)
{
    if (m_playingFile == nativePath)
        return;
    m_playingFile = nativePath;
    Repaint();
}

// The whole column is announced because the picture has to leave the old row as well as appear in
// the new one, and neither row number is kept.
void TArchiveModel::Repaint()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, colOperator), index(rowCount() - 1, colOperator), {Qt::DecorationRole});
}

// The range check comes before NodeData, which has none, and the lookup is tested first so that no
// file is read when none is installed.
bool TArchiveModel::HasScreen(int row) const
{
    return m_screens && row >= 0 && row < rowCount() && m_screens(NodeData(row));
}

// One rectangle covers the three analysis columns, which relies on colSpeech, colSilence and
// colLoudness staying adjacent in Column.
void TArchiveModel::FiguresChanged()
{
    if (!m_rows.empty())
        emit dataChanged(index(0, colSpeech), index(int(m_rows.size()) - 1, colLoudness), {Qt::DisplayRole});
}

void TArchiveModel::ReviewsChanged()
{
    if (!m_rows.empty())
        emit dataChanged(index(0, colReview), index(int(m_rows.size()) - 1, colReview), {Qt::DisplayRole});
}

QString TArchiveModel::ReviewText(const TReviewSummary& r)
{
    QString mark;
    if (r.Evaluated()) {
        // Rounding comes first so that the choice of decimals is made on the value shown: 78.64
        // becomes 78.6 and prints as "78,6", while 99.96 becomes 100 and prints as "100" rather
        // than "100,0".
        const double tenths = std::round(r.Score * 10) / 10;
        mark = QLocale(QLocale::Russian, QLocale::Russia).toString(tenths, 'f', tenths == std::floor(tenths) ? 0 : 1);
        if (r.CriticalFailed)
            mark += QStringLiteral(" !");
    } else if (r.Reviewed()) {
        mark = QStringLiteral("✓");
    }
    if (r.Tags.isEmpty())
        return mark;
    return mark + QStringLiteral("  ") + r.Tags.join(QStringLiteral(", "));
}

// SpeechShare is a fraction, so 0.874 is shown as "87 %"; silence and loudness get one decimal and
// the Russian comma. Other columns give an empty text.
QString TArchiveModel::FigureText(int column, const TRecordingFigures& f)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    switch (column) {
    case colSpeech:
        return QString::number(qRound(f.SpeechShare * 100)) + QStringLiteral(" %");
    case colSilence:
        return russian.toString(f.LongestSilence, 'f', 1);
    case colLoudness:
        // Digital silence has no loudness.
        if (!std::isfinite(f.LoudnessLufs))
            return QStringLiteral("—");
        // The hyphen is replaced by a true minus sign, so -23.14 reads "−23,1".
        return russian.toString(f.LoudnessLufs, 'f', 1).replace(u'-', u'\u2212');
    default:
        return {};
    }
}
