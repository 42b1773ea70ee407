/*
 * Runs posted jobs one at a time, in order, on a thread that owns the review store's connection.
 * Post and the destructor only change the shared state under m_mutex and wake the thread; Run does
 * the rest.
 */
#include "ReviewStoreWorker.h"

#include "SqlReviewStore.h"

#include <optional>

TReviewStoreWorker::TReviewStoreWorker(THistoryDatabase where, std::chrono::milliseconds retry)
    : m_retry(retry), m_thread([this, where = std::move(where)] { Run(where); })
{
}

TReviewStoreWorker::~TReviewStoreWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void TReviewStoreWorker::Post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

QString TReviewStoreWorker::OpenError() const
{
    std::lock_guard lock(m_mutex);
    return m_openError;
}

void TReviewStoreWorker::Run(THistoryDatabase where)
{
    // The connection is made, used and closed on this thread only.
    std::optional<TSqlReviewStore> store;
    std::chrono::steady_clock::time_point tried;
    const auto open = [&] {
        tried = std::chrono::steady_clock::now();
        store.emplace(where);
        QString error;
        if (!store->Open(&error))
            store.reset();
        std::lock_guard lock(m_mutex);
        m_openError = error;
    };
    open();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // Stopping alone does not end the loop: jobs still queued are run first, and the
            // destructor's join waits for them.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A failed open is retried only when a job arrives and m_retry has passed since the last
        // try; until then jobs get a null store.
        if (!store && std::chrono::steady_clock::now() - tried >= m_retry)
            open();
        job(store ? &*store : nullptr);
    }
}
