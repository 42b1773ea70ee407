#pragma once

#include "ArchivePlayer.h"
#include "ArchiveReviews.h"
#include "ColumnFit.h"
#include "JobRunner.h"
#include "ListeningKeys.h"
#include "PlayQueue.h"
#include "PlaybackLoop.h"
#include "ReviewFilter.h"
#include "SilenceSkip.h"
#include "WaveFilter.h"

#include <QEvent>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class TDurationCache;
struct TWorkControl;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;
class QToolButton;
class TArchiveModel;
class TWaveBar;
class TFilteredWaveList;
class TRecordingDeletion;
class TArchiveAnalytics;
class TReviewPanel;
struct TReviewSetup;
class TScreenPane;

// The archive window: a child window of the main window's client area, visible from start-up,
// in which the supervisor browses the recorded conversations of the archive directory, narrows
// them down, plays the check-marked ones one after another and deletes them.
class TfmLkAudio : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 100;
    static constexpr int kWaveformBuckets = 2000;    // wider than any screen
    static constexpr int kRefreshDelayMs = 300;      // changes of one burst are read once
    static constexpr int kRescanIntervalMs = 2000;   // for file systems that report no changes
    static constexpr int kGrowthIntervalMs = 1000;   // recordings still being written
    static constexpr int kNumberSearchDelayMs = 400; // a number typed searches once typing pauses
    // The six of the design, and the length column's, room for "01:00:00.000".
    // Then the analysis' speech share, longest silence and loudness; then the review.
    static constexpr int kBuiltInWidths[11] = {80, 170, 120, 120, 120, 110, 120, 60, 90, 110, 150};
    static inline const QString kSection = QStringLiteral("AUDIOPLAY");

    // The questions and messages of the window and the directory chooser; tests answer them.
    struct TPrompts
    {
        std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)> AskDelete;
        std::function<void(QWidget* parent, const QString& text)> ShowError;
        std::function<QString(QWidget* parent, const QString& startDir)> ChooseDirectory; // empty: cancelled
    };

    // The window owns the player; without one it plays through Qt Multimedia.
    explicit TfmLkAudio(QWidget* parent = nullptr, TArchivePlayer* player = nullptr);
    ~TfmLkAudio() override;

    void SetPrompts(TPrompts prompts);
    // The review store, the supervisor and the forms, for the review panel beside the player.
    void SetReviewSetup(TReviewSetup setup);
    TReviewPanel* ReviewPanel() const { return m_review; }
    const TReviewFilter& ReviewFilter() const { return m_reviewFilter; }
    const TArchiveReviews& Reviews() const { return m_reviewSums; }

    static constexpr double kSpeeds[] = {0.75, 1.0, 1.25, 1.5, 2.0};

    void LoadSettings();
    void SaveSettings();
    void RebuildList();
    void ChooseArchiveDir();

    // The handlers, as the controls call them.
    void CriteriaClicked();
    void btWavSearchClick();
    // The pause after typing in a number box has passed.
    void NumbersTyped();
    bool NumberSearchPending() const { return m_numberDelay.isActive(); }
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();
    void btnDeleteClick();
    void btnExportClick();
    void vtFilesDblClick();
    void NextInQueue();
    void tmApplicTimer();
    void PlayerProblem(const QString& text);
    void btnCancelClick();
    void SpeedChanged(int index);
    // Reads the directory again with the current filter and shows what changed.
    void Refresh();
    // A listening key (Space, the arrows, Home, End, the loop's brackets, + and −).
    void ListeningKey(TListeningAction action);
    const TPlaybackLoop& Loop() const { return m_loop; }
    // A press on the playback bar at x pixels from its left edge.
    void pbPlaybackPress(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // State, for the main window and for tests.
    const QString& ArchiveDir() const { return m_archiveDir; }
    const TWaveFilter& Filter() const { return m_filter; }
    TFilteredWaveList* List() const { return m_list.get(); }
    TArchiveAnalytics* Analytics() const { return m_analytics.get(); }
    // Where the figures of analysed recordings are kept between runs of the program.
    static QString AnalysisCacheFile();
    // Searching and deleting run off the window's thread; Busy while one of them does.
    bool Busy() const { return m_jobs->Busy(); }
    // Runs the event loop until the work in hand is done (or timeoutMs has passed); for tests.
    bool WaitForWork(int timeoutMs = 30000);
    // When the worker of the last search had the directory read, filtered and sorted: what the
    // window does after that is its own, and timed from here.
    std::chrono::steady_clock::time_point ListReadAt() const { return m_listReadAt; }
    double Speed() const;
    TArchiveModel* Model() const { return m_model; }
    TArchivePlayer* Player() const { return m_player; }
    TScreenPane* Screen() const { return m_screen; }
    int CurrentRow() const; // -1 when none
    int FirstSelectedRowForTest() const { return FirstSelectedRow(); }
    bool StopRequested() const { return m_queue.StopRequested(); }
    bool ForceNext() const { return m_forceNext; }
    int BarMaximum() const { return m_barMax; }
    int BarPosition() const;
    bool TimerActive() const { return m_timer.isActive(); }
    // The widths wanted (built in, set or dragged); those shown fit the list's width.
    const std::vector<int>& WantedColumnWidths() const { return m_columns.Wanted(); }

    QLineEdit* edWaveArchive = nullptr;
    QToolButton* btArchiveDir = nullptr;
    QCheckBox* cbByDate = nullptr;
    QCheckBox* cbByTime = nullptr;
    QCheckBox* cbByOperator = nullptr;
    QCheckBox* cbByMinDuration = nullptr;
    QCheckBox* cbByOrderNumber = nullptr;
    QCheckBox* cbByWorkplace = nullptr;
    QCheckBox* cbByCallerNumber = nullptr;
    QCheckBox* cbByDialledNumber = nullptr;
    QCheckBox* cbByLongSilence = nullptr;
    QCheckBox* cbByClipping = nullptr;
    QCheckBox* cbByQuiet = nullptr;
    QSpinBox* seLongSilence = nullptr;
    QCheckBox* cbByWithNotes = nullptr;
    QCheckBox* cbByNotReviewed = nullptr;
    QCheckBox* cbByTag = nullptr;
    QComboBox* cbTag = nullptr;
    QCheckBox* cbByScoreBelow = nullptr;
    QSpinBox* seScoreBelow = nullptr;
    QLabel* lAnalysis = nullptr;
    QLineEdit* meDate1 = nullptr;
    QLineEdit* meDate2 = nullptr;
    QLineEdit* meTime1 = nullptr;
    QLineEdit* meTime2 = nullptr;
    QLineEdit* edWaveOper = nullptr;
    QSpinBox* seMinDuration = nullptr;
    QLineEdit* edOrderFrom = nullptr;
    QLineEdit* edOrderTo = nullptr;
    QLineEdit* edWorkplace = nullptr;
    QLineEdit* edNumberA = nullptr;
    QLineEdit* edNumberB = nullptr;
    QPushButton* btWavSearch = nullptr;
    QPlainTextEdit* mLog = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnStop = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lTime = nullptr;
    TWaveBar* pbPlayback = nullptr;
    QTableView* vtFiles = nullptr;
    QComboBox* cbSpeed = nullptr;
    QCheckBox* cbSkipSilence = nullptr;
    QLabel* lWork = nullptr;
    QProgressBar* pbWork = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Lists only the recordings of one operator: the operator criterion set to that number, the
    // others cleared, and the search run.
    void FilterByOperator(int operatorNumber);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Buttons { Playing, Paused, Stopped };

    void BuildControls();
    void SetButtons(Buttons set);
    void LoadEntry(int row);
    void SetBar(int maximum, int position);
    void ShowPlayingRow();
    QList<int> SelectedRows() const;
    int FirstSelectedRow() const;
    void BringControlWindowToFront();
    void ApplySort();
    void SortClicked(int column);
    void GuardFrame();
    // Work done on a thread of its own, with its progress shown unless `what` is empty.
    void StartJob(const QString& what, TJobRunner::TKind kind, TJobRunner::TJob work);
    void DeletionDone(const TRecordingDeletion& deletion, const std::shared_ptr<TFilteredWaveList>& list);
    void ShowProgress();
    void StopWorker();
    void YieldRefresh();
    void SeekTo(int64_t position);
    void ShowLoop();
    void StartWaveform(const QByteArray& nativePath);
    void StopWaveform();
    void WatchDirectory();
    void KeepList(std::shared_ptr<TFilteredWaveList> list);
    void StartSearch(bool refresh);
    void FitColumns();
    void ConnectScreen();
    class TCompanionFiles ScreensOf(const QList<int>& rows, bool others) const;
    void ScreensDeleted(const TRecordingDeletion& deletion);

    TPrompts m_prompts;
    TArchivePlayer* m_player = nullptr;
    TArchiveModel* m_model = nullptr;
    TScreenPane* m_screen = nullptr;
    std::shared_ptr<TFilteredWaveList> m_list;
    std::shared_ptr<TDurationCache> m_durations;
    std::unique_ptr<TJobRunner> m_jobs;
    std::unique_ptr<TArchiveAnalytics> m_analytics;
    void AnalyseListed();
    void ShowAnalysis();
    TPlayQueue m_queue;
    TPlaybackLoop m_loop;
    TSilenceSkip m_skip;
    QTimer m_noticeTimer;
    std::thread m_disposer;  // frees a list the window no longer shows
    bool m_jobQuiet = false; // a look for new recordings shows no progress
    QTimer m_progressTimer;
    QString m_exportDir;
    std::thread m_waveThread;
    std::shared_ptr<TWorkControl> m_waveWork;
    QTimer m_refreshDelay;
    QTimer m_numberDelay;
    QTimer m_rescan;
    QTimer m_growth;
    class QFileSystemWatcher* m_watcher = nullptr;
    int64_t m_dirStamp = -1; // the directory's modification time when last read
    std::chrono::steady_clock::time_point m_listReadAt;
    TWaveFilter m_filter;
    QString m_archiveDir;
    QPersistentModelIndex m_currentRow;
    bool m_forceNext = false;
    int m_barMax = 0;
    int m_barPos = 0;
    int m_sortColumn = -1; // -1: name order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QTimer m_timer;
    QTimer m_saveWidths;
    QWidget* m_guardedFrame = nullptr;
    QSet<QString> m_problemsSaid;
    TColumnFit m_columns{std::vector<int>(std::begin(kBuiltInWidths), std::end(kBuiltInWidths))};
    bool m_fittingColumns = false;
    int m_fittedWidth = -1;
    TReviewPanel* m_review = nullptr;
    QSplitter* m_reviewSplit = nullptr; // the review over the list, as the supervisor left it
    int m_dragFromX = -1;               // a press on the playback bar, which a drag makes a note's span
    bool m_dragging = false;
    void PlaybackDrag(QEvent::Type type, int x);
    TArchiveReviews m_reviewSums;
    TReviewFilter m_reviewFilter;
    // Asks the review store about the listed recordings; the answer fills the review columns
    // and narrows the list by the review criteria.
    void ReviewListed();
    void ReviewsAnswered(const std::vector<QByteArray>& paths, bool whole);
};

extern TfmLkAudio* fmLkAudio;
