/*
 * Runs the analysis on workers and brings its results to the owner's thread. Analyse calls
 * StartRun directly; AnalyseListed first filters out known files on a thread of its own and posts
 * StartRun. Workers append to the shared state under its lock and post Drain, which moves the
 * results to m_known and then calls OnBatch and OnFinished. The counters m_run and m_listing mark
 * what is still wanted: a posted call with an older number delivers nothing.
 */
#include "ArchiveAnalytics.h"

#include "RecordingAnalysis.h"

#include <algorithm>
#include <utility>

TArchiveAnalytics::TArchiveAnalytics(TPost post, QString cacheFile, int threads, TAnalyseOne analyse)
    : m_post(std::move(post)), m_cacheFile(std::move(cacheFile)), m_cache(std::make_shared<TAnalysisCache>()),
      m_shared(std::make_shared<TShared>())
{
    // Loaded before the analyser exists. A failed load just leaves the cache empty.
    if (!m_cacheFile.isEmpty())
        m_cache->Load(m_cacheFile);
    if (!analyse) {
        analyse = [cache = m_cache](const std::string& path) {
            return analysis::AnalyseFile(QByteArray::fromStdString(path), cache.get());
        };
    }
    m_analyser = std::make_unique<TBackgroundAnalyser>(std::move(analyse), threads);
}

TArchiveAnalytics::~TArchiveAnalytics()
{
    // The order matters: both kinds of thread end first, so the save holds all they added.
    StopPreparing();
    m_analyser.reset();
    if (!m_cacheFile.isEmpty())
        m_cache->Save(m_cacheFile);
}

void TArchiveAnalytics::Analyse(std::vector<QByteArray> nativePaths)
{
    ++m_listing; // a listing being looked through gives way too
    std::vector<std::string> paths;
    paths.reserve(nativePaths.size());
    for (const QByteArray& p : nativePaths)
        paths.push_back(p.toStdString());
    StartRun(std::move(paths));
}

void TArchiveAnalytics::StopPreparing()
{
    if (!m_preparer.joinable())
        return;
    m_stopPreparing = true;
    m_preparer.join();
    // Lowered again, or the next preparing thread would quit at once.
    m_stopPreparing = false;
}

void TArchiveAnalytics::AnalyseListed(std::vector<QByteArray> nativePaths)
{
    const uint64_t listing = ++m_listing;
    // Assigning to a std::thread that is still joinable would end the program.
    StopPreparing();
    m_preparer = std::thread([this, listing, shared = m_shared, listed = std::move(nativePaths)] {
        // In parts, the owner let in between them: its Drain waits at most for one part.
        constexpr size_t kPart = 500;
        std::vector<std::string> fresh;
        for (size_t at = 0; at < listed.size(); at += kPart) {
            // The stop flag is tested here too, so a waiting owner cannot hold up the join.
            while (shared->OwnerWaiting > 0 && !m_stopPreparing)
                std::this_thread::yield();
            if (m_stopPreparing)
                return;
            // Drain writes m_known under this lock. 1,200 files take it three times, for 500, 500
            // and 200.
            std::lock_guard lock(shared->Lock);
            for (size_t i = at; i < std::min(listed.size(), at + kPart); ++i)
                if (!m_known.contains(listed[i]))
                    fresh.push_back(listed[i].toStdString());
        }
        m_post([this, listing, fresh = std::move(fresh)]() mutable {
            // Compared on the owner's thread, where m_listing changes, so a newer request drops
            // this finding.
            if (listing == m_listing)
                StartRun(std::move(fresh));
        });
    });
}

void TArchiveAnalytics::StartRun(std::vector<std::string> paths)
{
    const uint64_t run = ++m_run;
    std::shared_ptr<TShared> shared = m_shared;
    {
        // Reset before Start: from here on a late result of the former run fails the run check in
        // gather.
        const auto lock = shared->OwnerLock();
        shared->Run = run;
        shared->Posted = false;
        shared->Gathered.clear();
        shared->FinishedSeen = false;
    }
    m_done = 0;
    m_total = paths.size();
    TBackgroundAnalyser::TCallbacks callbacks;
    // Called on the workers; the old run is silent once Start or Cancel has returned.
    const auto gather = [this, shared, run](std::function<void(TShared&)> add) {
        bool post = false;
        {
            std::lock_guard lock(shared->Lock);
            if (shared->Run != run)
                return;
            add(*shared);
            // Only the first result since the last Drain posts; later ones just append.
            post = !shared->Posted;
            shared->Posted = true;
        }
        if (post)
            m_post([this, run] { Drain(run); });
    };
    callbacks.Result = [gather](size_t, const std::string& path, const std::optional<TRecordingFigures>& figures) {
        gather([&](TShared& s) { s.Gathered.emplace_back(QByteArray::fromStdString(path), figures); });
    };
    callbacks.Progress = [shared](size_t done, size_t total) {
        shared->Done = done;
        shared->Total = total;
    };
    callbacks.Finished = [this, gather] {
        // Kept once a whole run is done, on the worker: the owner never waits for the file.
        if (!m_cacheFile.isEmpty())
            m_cache->Save(m_cacheFile);
        // Sent the same way as the results, so the end cannot overtake them.
        gather([](TShared& s) { s.FinishedSeen = true; });
    };
    // Nothing to do still ends the former run and reports a finish, posted so that it does not
    // come from inside the caller's own call.
    if (paths.empty()) {
        m_analyser->Cancel();
        if (OnFinished)
            m_post([this, run] {
                if (run == m_run && OnFinished)
                    OnFinished();
            });
        return;
    }
    m_analyser->Start(std::move(paths), std::move(callbacks));
}

void TArchiveAnalytics::Cancel()
{
    ++m_listing;
    ++m_run;
    m_analyser->Cancel();
    const auto lock = m_shared->OwnerLock();
    m_shared->Run = m_run;
    m_shared->Posted = false;
    m_shared->Gathered.clear();
    // Makes Running false while keeping the count: 40 of 100 becomes 40 of 40.
    m_total = m_done;
}

void TArchiveAnalytics::Drain(uint64_t run)
{
    std::vector<std::pair<QByteArray, std::optional<TRecordingFigures>>> batch;
    bool finished = false;
    {
        const auto lock = m_shared->OwnerLock();
        // Cleared before the results are taken, so one that arrives afterwards posts a new Drain.
        m_shared->Posted = false;
        if (run != m_run || m_shared->Run != run)
            return;
        // A long run of answers from the cache is taken in parts, so no call keeps the owner long.
        if (m_shared->Gathered.size() > kBatchMax) {
            // 5,000 gathered results go as 2,000, 2,000 and 1,000 if no more arrive. FinishedSeen
            // is left for the last part.
            auto& g = m_shared->Gathered;
            batch.assign(std::make_move_iterator(g.begin()), std::make_move_iterator(g.begin() + kBatchMax));
            g.erase(g.begin(), g.begin() + kBatchMax);
            m_shared->Posted = true;
            // The lock is held here, so m_post must queue the call: a Drain run inside it would
            // wait for itself.
            m_post([this, run] { Drain(run); });
        } else {
            batch.swap(m_shared->Gathered);
            finished = std::exchange(m_shared->FinishedSeen, false);
        }
        m_done = m_shared->Done;
    }
    std::vector<QByteArray> paths;
    paths.reserve(batch.size());
    {
        const auto lock = m_shared->OwnerLock();
        for (auto& [path, figures] : batch) {
            // The path is copied into the hash before the next line moves it away.
            m_known.insert(path, figures);
            paths.push_back(std::move(path));
        }
    }
    if (finished)
        m_done = m_total;
    if (!paths.empty() && OnBatch)
        OnBatch(paths);
    if (finished && OnFinished)
        OnFinished();
}

// Nullopt stands for both unknown and failed; Known tells them apart.
std::optional<TRecordingFigures> TArchiveAnalytics::Figures(const QByteArray& nativePath) const
{
    const auto it = m_known.constFind(nativePath);
    return it == m_known.cend() ? std::nullopt : *it;
}
