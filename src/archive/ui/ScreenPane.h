#pragma once

#include "ArchiveTime.h"
#include "ScreenIndex.h"
#include "ScreenPictureWorker.h"
#include "ScreenSync.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;
struct TFileNodeData;

// The picture of a screen file, scaled to the room it has with its proportions kept.
class TScreenView : public QWidget
{
public:
    using QWidget::QWidget;
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    QSize sizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The list and the screen pane: side by side where the list keeps its narrowest columns beside a
// pane kPaneWidth wide, else the pane under the list (a 1024-pixel screen has no room beside it).
class TScreenSplitter : public QSplitter
{
public:
    static constexpr int kPaneWidth = 360;
    // The narrowest the list is shown whole and the width it wants, its scroll bar and frame
    // included. Side by side the list has what it wants as far as the pane keeps kPaneWidth.
    TScreenSplitter(std::function<int()> listNeeds, std::function<int()> listWants, QWidget* parent);
    // Shares the room out again (the window was resized, the pane appeared).
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<int()> m_listNeeds;
    std::function<int()> m_listWants;
};

// The archive's screen pane: the screen a recording's operator had while the recording was made,
// in step with its audio, beside the list or in a window of its own at the screen's size. The
// screen folder is indexed off the window's thread, and pictures are decoded off it too; the
// pane asks for the picture at the audio's position every kTickMs. A screen file opened by itself
// plays on its own clock.
class TScreenPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 40;
    static inline const QString kKeyWindow = QStringLiteral("PLScreenWindow");

    // The audio's state and position (ms) now.
    struct TAudio
    {
        TScreenSync::TState State = TScreenSync::TState::Stopped;
        int64_t PositionMs = 0;
    };
    using TAudioClock = std::function<TAudio()>;

    explicit TScreenPane(QWidget* parent = nullptr);
    ~TScreenPane() override;

    void SetAudioClock(TAudioClock clock) { m_audio = std::move(clock); }
    // The folder of the screen files; the setting's when never set.
    void SetDirectory(const QString& dir);
    const QString& Directory() const { return m_dir; }
    // Reads the folder again, off the window's thread; IndexChanged follows.
    void Rescan();
    bool Scanning() const { return m_scanning; }

    // The screen of a recording by its operator and time stamp (the local time of its name).
    std::optional<TScreenMatch> ScreenOf(int32_t operatorNumber, const TArchiveTime& recordTime) const;
    std::optional<TScreenMatch> ScreenOf(const TFileNodeData& recording) const;
    // The recording loaded for playing (null: none); its screen is shown while it plays.
    void FollowRecording(const TFileNodeData* recording);
    // A screen file by itself, stopped at its start (its name is bytes).
    void OpenAlone(const QByteArray& nativePath);
    void ChooseAndOpen();
    // A screen file was deleted: shown no longer.
    void FileDeleted(const QByteArray& nativePath);
    void PlayAlone();
    void PauseAlone();
    void SeekAlone(int64_t positionMs);

    bool InWindow() const { return m_inWindow; }
    void SetInWindow(bool inWindow);
    // The button that opens a screen file, for the player's row of buttons.
    QToolButton* OpenButton() const { return m_open; }

    // For tests and the benchmark.
    const QByteArray& OpenedPath() const { return m_path; }
    bool IsOpened() const { return m_opened; }
    const TScreenSync& Sync() const { return m_sync; }
    const QImage& Picture() const { return m_view->Picture(); }
    int64_t PictureTime() const { return m_pictureTime; } // when the picture shown appeared; -1 none
    QString Note() const;
    QWidget* ScreenWindow() const { return m_window; }
    void Tick();

protected:
    void showEvent(QShowEvent* event) override;

signals:
    void IndexChanged();
    void PictureShown();

private:
    void Open(const QByteArray& nativePath, bool alone, int64_t offsetMs);
    void Close();
    void Opened(const TScreenPictureWorker::Opened& o);
    void Shown(int64_t askedMs, const std::optional<TScreenFilePicture>& picture);
    void PlaceView();
    void ShowAloneControls();
    int64_t Now() const;

    TAudioClock m_audio;
    QString m_dir;
    std::shared_ptr<TScreenIndex> m_index = std::make_shared<TScreenIndex>();
    std::thread m_scanThread;
    bool m_scanning = false;
    bool m_scanAgain = false;

    std::unique_ptr<TScreenPictureWorker> m_worker;
    TScreenSync m_sync;
    QByteArray m_path;
    bool m_opened = false;   // the worker has answered the opening
    bool m_awaiting = false; // pictures of the file before are still on their way
    QString m_problem;
    int64_t m_pictureTime = -1;
    QTimer m_tick;
    QElapsedTimer m_clock;

    bool m_inWindow = false;
    bool m_windowSized = false;  // the window has taken the size of the screen open
    QWidget* m_window = nullptr; // the screen's own window
    QWidget* m_body = nullptr;   // all of the pane, here or in that window
    TScreenView* m_view = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QToolButton* m_open = nullptr;
    QToolButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QCheckBox* m_windowBox = nullptr;
};
