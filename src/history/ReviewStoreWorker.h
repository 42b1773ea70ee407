#pragma once

#include "HistoryDatabase.h"
#include "ReviewStore.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The review store on a thread of its own, so that no window waits for the database: the
// window posts a job, the job runs against the SQL store on the worker's thread and hands its
// answer back itself (QMetaObject::invokeMethod(window, ..., Qt::QueuedConnection)). Jobs run
// one at a time in the order posted; the destructor runs those already posted, then stops.
// A job given a null store: the database could not be opened (OpenError says why). The opening
// is tried again before a later job, at most once per `retry`: the history's own writer makes
// the SQLite file on its thread after the login, and a server may come back.
class TReviewStoreWorker
{
public:
    using Job = std::function<void(IReviewStore* store)>;

    static constexpr std::chrono::milliseconds kRetry{2000};

    explicit TReviewStoreWorker(THistoryDatabase where, std::chrono::milliseconds retry = kRetry);
    ~TReviewStoreWorker();
    TReviewStoreWorker(const TReviewStoreWorker&) = delete;
    TReviewStoreWorker& operator=(const TReviewStoreWorker&) = delete;

    void Post(Job job);
    QString OpenError() const;

private:
    void Run(THistoryDatabase where);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    QString m_openError;
    std::chrono::milliseconds m_retry;
    std::thread m_thread;
};
