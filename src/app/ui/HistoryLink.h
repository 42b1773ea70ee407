#pragma once

#include "History.h"

#include <QObject>
#include <QTimer>
#include <memory>

class TZOLForm;
class QSocketNotifier;

// The floor's history of this run, made once the first registration is accepted (then the
// console's workstation and the supervisor's operator number are known). It writes the log-in,
// shows its state in the status line's tool tip, tells the supervisor of a fault once, and
// writes everything queued on SIGTERM and at the end of the run.
//
// The floor tracker is connected in one place: OnFloorEvent takes its events (queued until the
// history exists), KnownOpenHoldings gives its known starts (read when the link is made, before
// the login).
class THistoryLink : public QObject
{
    Q_OBJECT

public:
    explicit THistoryLink(TZOLForm* main);
    ~THistoryLink() override;

    THistory* History() const { return m_history.get(); }
    // The reports window's questions; null until the history exists.
    IHistoryQueries* Queries() const { return m_history ? m_history->Queries() : nullptr; }
    void OnFloorEvent(const FloorEvent& e);
    // An alert's change as a history record (queued like the floor's events until it exists).
    void OnAlert(const THistoryRecord& alert);
    std::vector<THistoryOpenHolding> KnownOpenHoldings() const;

    // SIGTERM ends the run as the exit does, after writing the history.
    static void InstallTerminationHandler();

signals:
    void ready();

private:
    void TryStart();
    void ShowState();

    TZOLForm* m_main;
    QTimer m_wait;
    std::unique_ptr<THistory> m_history;
    std::vector<FloorEvent> m_early;
    std::vector<THistoryRecord> m_earlyAlerts;
    std::vector<THistoryOpenHolding> m_known;
};
