#pragma once

#include "HistoryDatabase.h"
#include "HistoryRecord.h"
#include "HistoryStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes the history on a thread of its own, in batches, never on the window's thread.
//
// The durability contract (the one place that says what may be lost):
//  - Add only queues. Every kBatchMs the thread commits what is queued in one transaction to
//    the local SQLite file (WAL). A program killed with SIGKILL loses at most what was queued in
//    the last kBatchMs, well under the second the history promises; a committed batch survives
//    the kill of the program (not necessarily a power cut: the file is synced at checkpoints).
//  - SIGTERM and the normal exit call Stop, which commits everything queued before it returns.
//  - With a shared PostgreSQL database every batch is also kept in the local file's outbox in
//    the same transaction, and leaves it only after the server committed it. The server may
//    therefore get a batch twice (committed there, killed before the outbox forgot it); writing
//    a record twice changes nothing (natural keys), so nothing is lost and nothing is counted
//    twice.
//  - When the local file cannot be written (full disk, locked or read-only file) the records
//    wait in memory, up to kMaxQueued, and go in when it can be written again; beyond that the
//    oldest are dropped and the log says how many. A damaged file is moved aside and a new one
//    started.
class THistoryWriter
{
public:
    static constexpr int kBatchMs = 250;
    static constexpr int kRetryMs = 2000;
    static constexpr size_t kMaxQueued = 500000;
    static constexpr int kForwardChunk = 2000;

    struct Events
    {
        // The supervisor is told once per fault; an empty text says the fault is over.
        std::function<void(THistoryStore::Fault fault, const QString& text)> Fault;
        // The shared database's link: up or down, once per change.
        std::function<void(bool up, const QString& text)> Link;
        std::function<void(const QString& line)> Log;
    };

    THistoryWriter(THistoryDatabase local, std::optional<THistoryDatabase> shared, Events events,
                   std::function<int64_t()> nowMs = {});
    ~THistoryWriter();
    THistoryWriter(const THistoryWriter&) = delete;
    THistoryWriter& operator=(const THistoryWriter&) = delete;

    // KeepDays: rows that ended longer ago are purged at start and once a day; 0 keeps all.
    void SetKeepDays(int days) { m_keepDays = days; }
    void SetBatchMs(int ms) { m_batchMs = ms; }
    void Start();
    void Add(THistoryRecord record);
    // Waits until everything added before the call is in the local file (or, without one, in
    // the shared database), up to timeoutMs. False on time-out.
    bool Flush(int timeoutMs = 5000);
    // Flushes, sends what the shared database can take at once, and ends the thread.
    void Stop();

    // For the status line and the tests.
    bool SharedUp() const;
    int64_t Queued() const;
    // The file a damaged database was moved to, if one was.
    QString MovedAside() const;

private:
    void run();
    void writeLocal(std::vector<THistoryRecord>& batch);
    void forward(bool finalRound);
    bool openLocal();
    void moveAside();
    void fault(THistoryStore::Fault f, const QString& text);
    void link(bool up, const QString& text);
    void log(const QString& line);
    void purgeIfDue();

    THistoryDatabase m_localWhere;
    std::optional<THistoryDatabase> m_sharedWhere;
    Events m_events;
    std::function<int64_t()> m_now;
    int m_keepDays = 0;
    int m_batchMs = kBatchMs;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<THistoryRecord> m_queue;
    uint64_t m_added = 0;
    uint64_t m_written = 0;
    bool m_stop = false;
    bool m_flushAsked = false;
    bool m_sharedUp = false;
    QString m_movedAside;
    std::thread m_thread;

    // The thread's own.
    std::unique_ptr<THistoryStore> m_local;
    std::unique_ptr<THistoryStore> m_shared;
    std::vector<THistoryRecord> m_pending; // taken from the queue, not yet written
    uint64_t m_pendingUpTo = 0;
    THistoryStore::Fault m_fault = THistoryStore::Fault::None;
    bool m_localRefused = false;
    bool m_sharedRefused = false;
    int64_t m_nextLocalTry = 0;
    int64_t m_nextSharedTry = 0;
    int64_t m_nextPurge = 0;
    std::optional<bool> m_linkReported;
};
