#pragma once

#include "ArchivePlayer.h"
#include "WaveFilter.h"

#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;
class TArchiveModel;
class TFilteredWaveList;

// The archive window: a child window of the main window's client area, visible from start-up,
// in which the supervisor browses the recorded conversations of the archive directory, narrows
// them down, plays the check-marked ones one after another and deletes them.
class TfmLkAudio : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 100;
    static constexpr int kBuiltInWidths[7] = {80, 170, 120, 120, 120, 110, 90};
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

    void LoadSettings();
    void SaveSettings();
    void RebuildList();
    void ChooseArchiveDir();

    // The handlers, as the controls call them.
    void CriteriaClicked();
    void btWavSearchClick();
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();
    void btnDeleteClick();
    void vtFilesDblClick();
    void NextInQueue();
    void tmApplicTimer();
    // A press on the playback bar at x pixels from its left edge.
    void pbPlaybackPress(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // State, for the main window and for tests.
    const QString& ArchiveDir() const { return m_archiveDir; }
    const TWaveFilter& Filter() const { return m_filter; }
    TFilteredWaveList* List() const { return m_list.get(); }
    TArchiveModel* Model() const { return m_model; }
    TArchivePlayer* Player() const { return m_player; }
    int CurrentRow() const; // -1 when none
    bool StopRequested() const { return m_stopRequested; }
    bool ForceNext() const { return m_forceNext; }
    int BarMaximum() const { return m_barMax; }
    int BarPosition() const;
    bool TimerActive() const { return m_timer.isActive(); }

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
    QLabel* lTime = nullptr;
    QProgressBar* pbPlayback = nullptr;
    QTableView* vtFiles = nullptr;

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

    TPrompts m_prompts;
    TArchivePlayer* m_player = nullptr;
    TArchiveModel* m_model = nullptr;
    std::unique_ptr<TFilteredWaveList> m_list;
    TWaveFilter m_filter;
    QString m_archiveDir;
    QPersistentModelIndex m_currentRow;
    bool m_stopRequested = false;
    bool m_forceNext = false;
    int m_barMax = 0;
    int m_barPos = 0;
    int m_sortColumn = -1; // -1: name order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QTimer m_timer;
    QTimer m_saveWidths;
    QWidget* m_guardedFrame = nullptr;
};

extern TfmLkAudio* fmLkAudio;
