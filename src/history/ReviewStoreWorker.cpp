#include "ReviewStoreWorker.h"

#include "SqlReviewStore.h"

TReviewStoreWorker::TReviewStoreWorker(THistoryDatabase where)
    : m_thread([this, where = std::move(where)] { Run(where); })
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
    TSqlReviewStore store(std::move(where));
    QString error;
    const bool open = store.Open(&error);
    {
        std::lock_guard lock(m_mutex);
        m_openError = error;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(open ? &store : nullptr);
    }
}
