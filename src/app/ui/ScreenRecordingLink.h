#pragma once

#include "ScreenBitmap.h"
#include "ScreenFrame.h"
#include "ScreenRecordingManager.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class TBoardLink;
class TZOLForm;
class TmdichControl;

// Records the screens of the recorded workstations ([ScreenRecording] of the settings file): the
// workstation list's recording states decide which, each over the one screen link this console
// holds for it — the control window's while it is under control, else a link of its own that is
// opened again when it drops. Starts, ends and deletions go to the audit trail; a stop for want
// of space is told once in the status line and the log; a workstation left waiting for a link is
// marked on its board tile.
class TScreenRecordingLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;
    // A dropped link is opened again after this long.
    static constexpr int kReopenMs = 2000;
    static constexpr int kFaultInfoMs = 60000;

    TScreenRecordingLink(TZOLForm* main, TBoardLink& board, TmdichControl* control);
    // Closes every screen file.
    ~TScreenRecordingLink() override;

    TScreenRecordingManager& Manager() { return *m_manager; }
    // New settings from the parameters dialog, without a restart (TScreenRecordingChange).
    void ApplySettings(const TScreenRecordingSettings& settings);
    // The last picture of a workstation being recorded; null when none.
    QImage LastPicture(int32_t workstation) const;

private:
    class Source;
    void UpdateRecorded();
    void Tick();
    QString ParamsFor(int32_t workstation) const;

    QPointer<TZOLForm> m_main;
    TBoardLink& m_board;
    QPointer<TmdichControl> m_control;
    std::vector<Source*> m_sources;
    std::unique_ptr<TScreenRecordingManager> m_manager;
    QTimer m_tick;
    int m_observer = -1;
};
