/*
 * Worker threads take paths one at a time from a shared list, analyse each with no lock held and
 * report through the callbacks. m_lock guards the run's state and m_reportLock covers the
 * reporting; where both are needed the report lock comes first. Start and Cancel raise m_run, and
 * a worker whose remembered number no longer matches drops its result.
 */
#include "BackgroundAnalyser.h"

#include <algorithm>

TBackgroundAnalyser::TBackgroundAnalyser(TAnalyseOne analyse, int threads) : m_analyse(std::move(analyse))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this] { Work(); });
}

TBackgroundAnalyser::~TBackgroundAnalyser()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        ++m_run;
        m_paths.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

void TBackgroundAnalyser::Start(std::vector<std::string> paths, TCallbacks callbacks)
{
    std::lock_guard report(m_reportLock);
    {
        std::lock_guard guard(m_lock);
        ++m_run;
        m_paths = std::move(paths);
        m_next = 0;
        m_done = 0;
        m_callbacks = std::move(callbacks);
    }
    m_wake.notify_all();
}

void TBackgroundAnalyser::Cancel()
{
    // Waits for a callback in progress to end, so a callback that called Cancel would deadlock.
    std::lock_guard report(m_reportLock);
    std::lock_guard guard(m_lock);
    ++m_run;
    m_paths.clear();
    m_next = 0;
    m_done = 0;
    m_callbacks = {};
}

bool TBackgroundAnalyser::Running() const
{
    std::lock_guard guard(m_lock);
    return m_done < m_paths.size();
}

void TBackgroundAnalyser::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_next < m_paths.size(); });
        if (m_stopping)
            return;
        const uint64_t run = m_run;
        const size_t index = m_next++;
        // A copy, since Start or Cancel may replace m_paths once the lock is released.
        const std::string path = m_paths[index];
        lock.unlock();
        const std::optional<TRecordingFigures> figures = m_analyse(path);
        // The report lock first, as Start and Cancel take it, then the state's lock.
        std::unique_lock report(m_reportLock);
        lock.lock();
        // Going round frees the report lock but keeps the state's lock, which the wait needs held.
        if (run != m_run)
            continue; // cancelled or replaced while this file was analysed
        // Counted under the report lock, so with several workers Progress still rises 1, 2, 3 and
        // Finished follows the last Result.
        const size_t done = ++m_done;
        const size_t total = m_paths.size();
        const TCallbacks callbacks = m_callbacks;
        lock.unlock();
        if (callbacks.Result)
            callbacks.Result(index, path, figures);
        if (callbacks.Progress)
            callbacks.Progress(done, total);
        if (done == total && callbacks.Finished)
            callbacks.Finished();
        report.unlock();
        lock.lock();
    }
}
