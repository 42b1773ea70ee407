#pragma once

#include "SingleInstance.h"

#include <QPointer>
#include <memory>

class TZOLForm;
class TInterComForm;
class TfmLkAudio;
class TmdichControl;
class TBoardLink;
class TAlertLink;
class TReportsWindow;
class THistoryLink;
class TReviewStoreWorker;
class TScreenRecordingLink;

// The program entry, between the units' initialisation and their finalisation. The
// QApplication must exist before Start: the refusal of a second instance is already a dialog.
class TProgram
{
public:
    explicit TProgram(const QString& lockDirectory = SingleInstance::DefaultDirectory());
    // Destroys the windows, the main window last. The caller finalises the units first.
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Applies the language file, takes the program names, starts the log, claims the
    // single-instance marker and creates the four windows (main, intercom, archive, control),
    // covering the screen with the main window, then sends the start-up message. Returns false
    // when another instance runs (the refusal, message 102, has been shown and no window exists)
    // or when the login was cancelled and the process did not end at once (tests only).
    bool Start();
    // The message loop, until the main window closes.
    void Run();
    // Drops the marker and releases the log.
    void Finish();
    // All three; the exit code, which is 0 on every path.
    int Execute();

    TZOLForm* MainForm() const { return m_main.get(); }
    TInterComForm* InterComWindow() const;
    TfmLkAudio* ArchiveWindow() const;
    TmdichControl* ControlWindow() const;
    TBoardLink* Board() const { return m_board.get(); }
    TAlertLink* Alerts() const { return m_alerts.get(); }
    // The reports over the floor's history; it has no history until one is given to it.
    TReportsWindow* ReportsWindow() const;
    // The floor's history (made after the first accepted registration).
    THistoryLink* History() const { return m_history.get(); }
    // The screen recordings of the recorded workstations.
    TScreenRecordingLink* ScreenRecordings() const { return m_screens.get(); }
    const SingleInstance& Instance() const { return m_instance; }

    // How long the refusal of a second instance stays on screen.
    static constexpr int kRefusalSeconds = 10;

private:
    SingleInstance m_instance;
    std::unique_ptr<TZOLForm> m_main;
    QPointer<TInterComForm> m_interCom;
    QPointer<TfmLkAudio> m_lkAudio;
    QPointer<TmdichControl> m_control;
    std::unique_ptr<TBoardLink> m_board;
    std::unique_ptr<TAlertLink> m_alerts;
    QPointer<TReportsWindow> m_reports;
    std::unique_ptr<THistoryLink> m_history;
    std::unique_ptr<TScreenRecordingLink> m_screens;
    // The archive's notes and evaluations, in the floor's history, on a thread of their own.
    std::unique_ptr<TReviewStoreWorker> m_reviews;
    void StartReviews();
};
