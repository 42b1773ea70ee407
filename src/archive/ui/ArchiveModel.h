#pragma once

#include "FileNodeData.h"
#include "GrowthFollower.h"
#include "RecordingFigures.h"
#include "ReviewRecords.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFilteredWaveList;

// The rows of the archive grid over the matches of a filtered list. A row's TFileNodeData is
// worked out the first time the view asks for the row (so only rows that are shown cost a look
// at the file) and released with the row. Column 0 carries the row's check mark and, for the
// file being played, the playing picture.
class TArchiveModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        colOperator,
        colRecordTime,
        colCaller,
        colDialled,
        colForms,
        colSize,
        colDuration,
        colSpeech, // the recording's analysis, once known
        colSilence,
        colLoudness,
        colReview, // what the review store keeps about it, once asked
        kColumnCount
    };
    // What is known of a recording's analysis; nullopt while not yet (or when it cannot be read).
    using TFiguresLookup = std::function<std::optional<TRecordingFigures>(const QByteArray& nativePath)>;

    explicit TArchiveModel(QObject* parent = nullptr);
    ~TArchiveModel() override;

    // Shows the list's matches (the list stays the caller's); null shows nothing. Every row starts
    // unprepared and without a check mark.
    void SetList(TFilteredWaveList* list);
    // Shows a newer reading of the same search: rows are matched by their entry, so marks,
    // selection and the playing row stay with their recordings; new ones appear in their
    // sorted place and vanished ones go, in one change of the layout.
    void ReplaceList(TFilteredWaveList* list);
    TFilteredWaveList* List() const { return m_list; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Columns 0 to 4 come from the names alone; size and length would need every file, and stay
    // in the order they are.
    void sort(int column, Qt::SortOrder order) override;
    static bool IsSortable(int column) { return column >= colOperator && column <= colForms; }

    const TFileNodeData& NodeData(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void ClearChecks();
    int FirstChecked() const; // -1 when none
    // Drops a row whose match has already left the list.
    void RemoveRowOfDeletedMatch(int row);
    // Drops many such rows (ascending, no repeats) in one pass: the view is told once, and the
    // rows that stay keep their marks, their prepared data and any persistent index on them.
    void RemoveRowsOfDeletedMatches(const std::vector<int>& rows);

    // The file the player has loaded while it is not stopped; its row shows the playing picture.
    void SetPlayingFile(const QByteArray& nativePath);
    // The analysis columns read from here; FiguresChanged repaints them.
    void SetFigures(TFiguresLookup lookup) { m_figures = std::move(lookup); }
    // Whether a recording's screen was recorded too: its row carries a mark (Repaint shows a change).
    using TScreenLookup = std::function<bool(const TFileNodeData&)>;
    void SetScreenLookup(TScreenLookup lookup) { m_screens = std::move(lookup); }
    bool HasScreen(int row) const;
    void FiguresChanged();
    // The texts of the analysis columns: "87 %" speech, "12,4" seconds of silence, "−23,1" LUFS.
    static QString FigureText(int column, const TRecordingFigures& figures);
    void Repaint();
    // The review columns read from here (null: not known); ReviewsChanged repaints them.
    using TReviewLookup = std::function<const TReviewSummary*(const QByteArray& nativePath)>;
    void SetReviews(TReviewLookup lookup) { m_reviews = std::move(lookup); }
    void ReviewsChanged();
    // The last evaluation's score ("78,6"; "0 !" when a critical question failed), or "✓" for a
    // recording reviewed without one; then its tags: "78,6  Жалоба, VIP". One column: at 1024
    // pixels the list has room for one more beside the others' narrowest.
    static QString ReviewText(const TReviewSummary& summary);

    int PreparedCount() const { return m_prepared; }

    // Rows of recordings still being written are read anew when their file has changed; called
    // every second or so. Returns how many rows changed.
    int FollowGrowth(int64_t nowMs);
    int FollowedCount() const { return m_growth.Count(); }

private:
    struct Row
    {
        std::unique_ptr<TFileNodeData> data;
        bool checked = false;
    };

    TFilteredWaveList* m_list = nullptr;
    mutable std::vector<Row> m_rows;
    mutable int m_prepared = 0;
    mutable TGrowthFollower m_growth;
    QByteArray m_playingFile;
    TFiguresLookup m_figures;
    TReviewLookup m_reviews;
    QIcon m_playingIcon;
    TScreenLookup m_screens;
    QIcon m_screenIcon;
};
