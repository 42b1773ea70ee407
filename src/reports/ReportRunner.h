#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <map>

// Runs the history's questions off the window's thread and hands the answers back on it. Each
// channel (one per tab) keeps only its latest request: an answer to an older one is dropped, so
// a slow question for yesterday never overwrites the quick one for today that followed it.
class TReportRunner : public QObject
{
    Q_OBJECT
public:
    // Runs on a worker thread and returns what to do with its answer on the window's thread.
    using Job = std::function<std::function<void()>()>;

    explicit TReportRunner(QObject* parent = nullptr);
    // Waits for the questions still running: they may use what their owner is about to free.
    ~TReportRunner() override;

    // The request's number on its channel.
    uint64_t Start(int channel, Job job);
    bool Busy(int channel) const;
    // Forgets what runs on a channel: its answer will be dropped.
    void Cancel(int channel);
    void WaitForDone() { m_pool.waitForDone(); }

signals:
    // After an answer was delivered (or dropped as old), for tests and the busy indicator.
    void finished(int channel, uint64_t request, bool delivered);

private:
    void Deliver(int channel, uint64_t request, const std::function<void()>& apply);

    QThreadPool m_pool;
    std::map<int, uint64_t> m_latest;
    std::map<int, uint64_t> m_running; // per channel: requests started, not yet back
};
