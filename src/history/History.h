#pragma once

#include "HistoryRecorder.h"
#include "HistorySettings.h"
#include "HistorySqlQueries.h"
#include "HistoryWriter.h"

#include <QObject>
#include <QTimer>
#include <memory>

// The floor's history of one run: the writer's thread, the recorder the floor's events go to,
// the questions for the reports and the audit trail's sink. Made after login, when the console's
// workstation and the supervisor's operator number are known; its end (or Stop) writes
// everything still queued.
class THistory : public QObject
{
    Q_OBJECT

public:
    THistory(THistorySettings settings, int32_t console, int32_t supervisor, QObject* parent = nullptr,
             std::function<int64_t()> nowMs = {});
    ~THistory() override;

    // The floor tracker's events, on the window's thread.
    void OnFloorEvent(const FloorEvent& e);
    // The holdings still open in the history when it was made (the tracker's known starts).
    const std::vector<THistoryOpenHolding>& KnownOpenHoldings() const { return m_recorder.KnownOpenHoldings(); }
    void RecordAction(const QString& action, int32_t workstation, const QByteArray& detail);
    void RecordAlert(const THistoryRecord& alert) { m_recorder.RecordAlert(alert); }

    IHistoryQueries* Queries() { return &m_queries; }
    // The alerts this console left open in an earlier run.
    HistoryResult<AlertRow> OpenAlerts() { return m_queries.OpenAlerts(m_console); }
    const THistorySettings& Settings() const { return m_settings; }

    // The history's state for the status line's tool tip: where it is kept, the shared link, a
    // fault (texts of the message table).
    QString StateText() const;
    // The supervisor's message for a fault.
    QString FaultMessage(THistoryStore::Fault fault, const QString& detail) const;
    // Everything queued reaches the file; used on SIGTERM before the program ends.
    bool Flush(int timeoutMs = 5000) { return m_writer->Flush(timeoutMs); }
    void Stop();

signals:
    // A fault of the history's storage, once per fault (the console goes on without it).
    void faultReported(const QString& message);
    void linkChanged(bool up, const QString& text);
    void stateChanged();

private:
    THistorySettings m_settings;
    int32_t m_console = -1;
    std::function<int64_t()> m_now;
    std::unique_ptr<THistoryWriter> m_writer;
    THistoryRecorder m_recorder;
    THistorySqlQueries m_queries;
    QTimer m_settle;
    std::optional<bool> m_linkUp;
    QString m_faultText;
};
