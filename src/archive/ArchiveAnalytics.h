#pragma once

#include "AnalysisCache.h"
#include "BackgroundAnalyser.h"
#include "RecordingFigures.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The figures of every listed recording for the archive's list: each file analysed once, off the
// owner's thread, through a cache that outlives the program (a file of its own in the program's
// data folder). Results reach the owner's thread in batches: the workers gather them, and the
// first of a batch posts one call that takes all gathered by then, so 100,000 quick answers from
// the cache cost the owner a few calls, not 100,000.
class TArchiveAnalytics
{
public:
    using TPost = std::function<void(std::function<void()>)>;
    using TAnalyseOne = TBackgroundAnalyser::TAnalyseOne;
    static constexpr size_t kBatchMax = 2000; // results taken by one call on the owner's thread

    // cacheFile empty: kept in memory only. analyse empty: the recording analysis through the cache.
    TArchiveAnalytics(TPost post, QString cacheFile, int threads = 1, TAnalyseOne analyse = {});
    ~TArchiveAnalytics();
    TArchiveAnalytics(const TArchiveAnalytics&) = delete;
    TArchiveAnalytics& operator=(const TArchiveAnalytics&) = delete;

    // Analyses these files (those known already answer at once); a run still going gives way.
    void Analyse(std::vector<QByteArray> nativePaths);
    // Analyses those of a whole listing that are not known yet, found off the owner's thread
    // with the paths' conversion for the workers: a listing of 100,000 files costs the owner
    // only the handing over, however often it is listed again (a refresh when a call comes).
    void AnalyseListed(std::vector<QByteArray> nativePaths);
    void Cancel();

    // On the owner's thread: what is known of a file (nullopt: not yet, or unreadable).
    std::optional<TRecordingFigures> Figures(const QByteArray& nativePath) const;
    bool Known(const QByteArray& nativePath) const { return m_known.contains(nativePath); }
    int KnownCount() const { return int(m_known.size()); }
    // The running analysis' progress (done == total when none runs).
    size_t Done() const { return m_done; }
    size_t Total() const { return m_total; }
    bool Running() const { return m_done < m_total; }

    std::shared_ptr<TAnalysisCache> Cache() const { return m_cache; }

    // On the owner's thread: a batch of files whose figures became known (with how many
    // batches so far), and the end of a run.
    std::function<void(const std::vector<QByteArray>& paths)> OnBatch;
    std::function<void()> OnFinished;

private:
    struct TShared
    {
        std::mutex Lock;
        // The owner is waiting for Lock: the listing's look-through lets it in before its next
        // part (a mutex is not fair, and a loop that takes it again at once kept the owner out).
        std::atomic<int> OwnerWaiting{0};
        std::unique_lock<std::mutex> OwnerLock()
        {
            ++OwnerWaiting;
            std::unique_lock<std::mutex> lock(Lock);
            --OwnerWaiting;
            return lock;
        }
        std::vector<std::pair<QByteArray, std::optional<TRecordingFigures>>> Gathered;
        bool Posted = false;
        uint64_t Run = 0;
        std::atomic<size_t> Done{0};
        std::atomic<size_t> Total{0};
        bool FinishedSeen = false;
    };
    void Drain(uint64_t run);
    void StartRun(std::vector<std::string> paths);
    void StopPreparing();

    TPost m_post;
    QString m_cacheFile;
    std::shared_ptr<TAnalysisCache> m_cache;
    std::shared_ptr<TShared> m_shared;
    // Written on the owner's thread under TShared::Lock, so that the preparing thread may read it
    // under that lock; the owner reads it without.
    QHash<QByteArray, std::optional<TRecordingFigures>> m_known;
    std::thread m_preparer;
    std::atomic<bool> m_stopPreparing{false};
    uint64_t m_listing = 0; // the latest AnalyseListed; an older one's finding is dropped
    size_t m_done = 0;
    size_t m_total = 0;
    uint64_t m_run = 0;
    std::unique_ptr<TBackgroundAnalyser> m_analyser; // last: its workers end before the rest goes
};
