/*
 * Takes history records from any thread and stores them on a thread of its own. Add only queues;
 * run moves the queue into m_pending, writes it to the local database, and then passes the local
 * outbox on to the shared one, if there is one. Both stores are used on the worker thread alone,
 * while m_mutex guards the queue and the values other threads read. The running totals m_added and
 * m_written tell Flush and Queued how far the writing has come.
 */
#include "HistoryWriter.h"

#include <QDateTime>
#include <QFile>
#include <chrono>

namespace {

// Retry times are kept on the steady clock, so that setting the computer's time neither holds up a
// retry nor brings it forward.
int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

THistoryWriter::THistoryWriter(THistoryDatabase local, std::optional<THistoryDatabase> shared, Events events,
                               std::function<int64_t()> nowMs)
    : m_localWhere(std::move(local)), m_sharedWhere(std::move(shared)), m_events(std::move(events)),
      m_now(nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

THistoryWriter::~THistoryWriter()
{
    Stop();
}

void THistoryWriter::Start()
{
    // A second call while the thread exists does nothing, so there is never more than one worker.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { run(); });
}

void THistoryWriter::Add(THistoryRecord record)
{
    // Does not wake the worker: the record waits for the next batch, at most about m_batchMs if
    // the worker is idle.
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(record));
    ++m_added;
    // When full, the oldest record gives way. It stays counted in m_added, and the worker later
    // sets m_written from that total, so Flush does not wait for a record that is gone.
    if (m_queue.size() > kMaxQueued)
        m_queue.pop_front();
}

bool THistoryWriter::Flush(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return m_added == m_written;
    // The goal is fixed at the time of the call: with 40 records added so far it waits until 40
    // are dealt with, whatever is added meanwhile. False means the time ran out first.
    const uint64_t target = m_added;
    m_flushAsked = true;
    m_wake.notify_all();
    return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_written >= target; });
}

void THistoryWriter::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_wake.notify_all();
    }
    // Joined without the lock, because the worker needs m_mutex to finish its last round; holding
    // it here would block both for good.
    m_thread.join();
}

bool THistoryWriter::SharedUp() const
{
    std::lock_guard lock(m_mutex);
    return m_sharedUp;
}

// Counts the waiting records and also those the worker has taken but not yet written.
int64_t THistoryWriter::Queued() const
{
    std::lock_guard lock(m_mutex);
    return int64_t(m_added - m_written);
}

QString THistoryWriter::MovedAside() const
{
    std::lock_guard lock(m_mutex);
    return m_movedAside;
}

void THistoryWriter::log(const QString& line)
{
    if (m_events.Log)
        m_events.Log(line);
}

void THistoryWriter::fault(THistoryStore::Fault f, const QString& text)
{
    // One message per episode: a fault that turns into another while the file still cannot be
    // written (a full disk that also fails a commit) is the same trouble. A damaged file is told
    // each time, as each time a file was moved aside.
    const bool same = f == m_fault || (f != THistoryStore::Fault::None && m_fault != THistoryStore::Fault::None &&
                                       f != THistoryStore::Fault::Corrupt);
    if (same)
        return;
    // A full disk followed by a locked file is told once: m_fault stays Full until a successful
    // write reports None, which logs that writing works again.
    m_fault = f;
    log(f == THistoryStore::Fault::None ? QStringLiteral("History: writes again to %1").arg(m_localWhere.Describe())
                                        : QStringLiteral("History: %1").arg(text));
    if (m_events.Fault)
        m_events.Fault(f, text);
}

void THistoryWriter::link(bool up, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_sharedUp = up;
    }
    // m_linkReported is empty at first, so the first result is told whether up or down; afterwards
    // only a change is. The callback runs without the lock, so it may itself call SharedUp.
    if (m_linkReported && *m_linkReported == up)
        return;
    m_linkReported = up;
    log(QStringLiteral("History: %1").arg(text));
    if (m_events.Link)
        m_events.Link(up, text);
}

void THistoryWriter::moveAside()
{
    // The damaged file keeps its name with the moment it was found, so that nothing is thrown
    // away and the next damaged file does not overwrite it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target = m_localWhere.File + QStringLiteral(".damaged-") + stamp;
    // The store must be closed before the renaming, so that no connection still works on the
    // files.
    m_local.reset();
    QFile::rename(m_localWhere.File, target);
    // SQLite's side files belong to the damaged database. Left behind under the old name, they
    // would lie next to the new file and could be taken for its own.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::rename(m_localWhere.File + QLatin1String(suffix), target + QLatin1String(suffix));
    std::lock_guard lock(m_mutex);
    m_movedAside = target;
}

bool THistoryWriter::openLocal()
{
    if (m_local && m_local->IsOpen())
        return true;
    // A refused file is not tried again by this writer; after other failures the next attempt
    // waits for kRetryMs.
    if (m_localRefused || steadyMs() < m_nextLocalTry)
        return false;
    m_local = std::make_unique<THistoryStore>(m_localWhere);
    QString error;
    THistoryStore::Fault f = THistoryStore::Fault::None;
    if (m_local->Open(&error, &f))
        return true;
    if (f == THistoryStore::Fault::Corrupt) {
        moveAside();
        // With the damaged file out of the way, the same path now yields a new database. This is
        // tried once; if it fails too, the ordinary retry applies.
        m_local = std::make_unique<THistoryStore>(m_localWhere);
        if (m_local->Open(&error, &f)) {
            fault(THistoryStore::Fault::Corrupt,
                  QStringLiteral("the history file %1 was damaged; it was moved to %2 and a new one started")
                      .arg(m_localWhere.File, MovedAside()));
            return true;
        }
    }
    if (f == THistoryStore::Fault::Newer)
        m_localRefused = true;
    m_local.reset();
    m_nextLocalTry = steadyMs() + kRetryMs;
    fault(f == THistoryStore::Fault::None ? THistoryStore::Fault::Other : f,
          QStringLiteral("the history cannot be written to %1: %2").arg(m_localWhere.Describe(), error));
    return false;
}

// Success is shown by emptying the batch. Whatever stays in it is kept by run and tried again
// together with the next records.
void THistoryWriter::writeLocal(std::vector<THistoryRecord>& batch)
{
    if (batch.empty())
        return;
    const bool shared = m_sharedWhere.has_value();
    if (openLocal()) {
        QString error;
        THistoryStore::Fault f = THistoryStore::Fault::None;
        // Copies go to the outbox only while forward will empty it. Once the shared database is
        // refused for its newer schema, the outbox would only grow.
        if (m_local->Write(batch, shared && !m_sharedRefused, &error, &f)) {
            batch.clear();
            fault(THistoryStore::Fault::None, {});
            return;
        }
        if (f == THistoryStore::Fault::Corrupt) {
            moveAside();
            fault(THistoryStore::Fault::Corrupt,
                  QStringLiteral("the history file %1 was damaged; it was moved to %2 and a new one started")
                      .arg(m_localWhere.File, MovedAside()));
            // The failed transaction left the batch whole, so it can be written again to the new
            // file.
            if (openLocal() && m_local->Write(batch, shared && !m_sharedRefused, &error, &f)) {
                batch.clear();
                return;
            }
        }
        fault(f == THistoryStore::Fault::None ? THistoryStore::Fault::Other : f,
              QStringLiteral("the history cannot be written to %1: %2").arg(m_localWhere.Describe(), error));
        if (f != THistoryStore::Fault::Full && f != THistoryStore::Fault::Locked)
            m_local.reset(); // reopen: the connection may be what failed
    }
    // Without the local file the shared database, when it answers, takes the batch directly.
    if (shared && m_shared && m_shared->IsOpen()) {
        QString error;
        THistoryStore::Fault f = THistoryStore::Fault::None;
        // No outbox copy is asked for, as the records are already where forward would take them.
        if (m_shared->Write(batch, false, &error, &f))
            batch.clear();
    }
}

void THistoryWriter::forward(bool finalRound)
{
    if (!m_sharedWhere || m_sharedRefused)
        return;
    if (!m_shared || !m_shared->IsOpen()) {
        // The last round before stopping ignores the waiting time, since there will be no later
        // attempt.
        if (!finalRound && steadyMs() < m_nextSharedTry)
            return;
        m_shared = std::make_unique<THistoryStore>(*m_sharedWhere);
        QString error;
        THistoryStore::Fault f = THistoryStore::Fault::None;
        if (!m_shared->Open(&error, &f)) {
            m_shared.reset();
            m_nextSharedTry = steadyMs() + kRetryMs;
            if (f == THistoryStore::Fault::Newer) {
                m_sharedRefused = true;
                link(false, error);
            } else {
                link(false, QStringLiteral("the shared history at %1 cannot be reached (%2); events wait in %3")
                                .arg(m_sharedWhere->Describe(), error.trimmed(), m_localWhere.File));
            }
            return;
        }
        link(true, QStringLiteral("the shared history at %1 is reachable").arg(m_sharedWhere->Describe()));
    }
    // Checked only after connecting, because writeLocal needs the shared connection most when the
    // local file is out of use.
    if (!m_local || !m_local->IsOpen())
        return;
    // A bounded number of chunks per round keeps a long backlog from delaying the next batch.
    for (int round = 0; round < (finalRound ? 1000 : 10); ++round) {
        std::vector<std::pair<int64_t, QByteArray>> rows;
        QString error;
        if (!m_local->OutboxTake(kForwardChunk, &rows, &error) || rows.empty())
            return;
        std::vector<THistoryRecord> records;
        records.reserve(rows.size());
        for (const auto& [id, bytes] : rows) {
            // Bytes that cannot be read back are left out, yet their row is dropped with the
            // others below, so one such row does not block those behind it.
            if (auto r = THistoryRecord::Deserialize(bytes))
                records.push_back(std::move(*r));
        }
        THistoryStore::Fault f = THistoryStore::Fault::None;
        if (!m_shared->Write(records, false, &error, &f)) {
            m_shared.reset();
            m_nextSharedTry = steadyMs() + kRetryMs;
            link(false, QStringLiteral("the shared history at %1 cannot be reached (%2); events wait in %3")
                            .arg(m_sharedWhere->Describe(), error.trimmed(), m_localWhere.File));
            return;
        }
        // Dropped only after the shared database has committed. If the program ends between the
        // two, the rows are sent again rather than lost.
        m_local->OutboxDrop(rows.back().first, &error);
        if (int(rows.size()) < kForwardChunk)
            return;
    }
}

void THistoryWriter::purgeIfDue()
{
    // Zero or fewer days means that nothing is ever purged.
    if (m_keepDays <= 0)
        return;
    const int64_t now = m_now();
    if (now < m_nextPurge)
        return;
    // Set before the purge runs, so a failed one is also not repeated until a day later.
    m_nextPurge = now + 24LL * 3600 * 1000;
    // The 64-bit cast is needed: 30 days are 2,592,000,000 ms, more than a 32-bit int can hold.
    const int64_t before = now - int64_t(m_keepDays) * 24 * 3600 * 1000;
    QString error;
    if (m_local && m_local->IsOpen() && !m_local->Purge(before, &error))
        log(QStringLiteral("History: purge failed: %1").arg(error));
    if (m_shared && m_shared->IsOpen() && !m_shared->Purge(before, &error))
        log(QStringLiteral("History: purge failed: %1").arg(error));
}

void THistoryWriter::run()
{
    // Done before the first wait, so that trouble with the file is told right away and an outbox
    // left from an earlier run starts moving.
    openLocal();
    forward(false);
    purgeIfDue();
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            // Ends early for Stop or Flush; otherwise the records gathered in the meantime form
            // one batch and share one transaction.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_batchMs), [&] { return m_stop || m_flushAsked; });
            m_flushAsked = false;
            stopping = m_stop;
            while (!m_queue.empty()) {
                m_pending.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
            // Read under the same lock that emptied the queue, so it covers exactly the records
            // taken so far, including those Add had to drop.
            m_pendingUpTo = m_added;
        }
        // While writing fails, m_pending grows from round to round; it is cut back to the newest
        // kMaxQueued records.
        if (m_pending.size() > kMaxQueued) {
            const size_t drop = m_pending.size() - kMaxQueued;
            m_pending.erase(m_pending.begin(), m_pending.begin() + drop);
            log(QStringLiteral("History: %1 events dropped while the history could not be written").arg(drop));
        }
        writeLocal(m_pending);
        // Only an empty batch moves m_written on, so Flush does not report records that are still
        // waiting for a retry.
        if (m_pending.empty()) {
            std::lock_guard lock(m_mutex);
            m_written = std::max(m_written, m_pendingUpTo);
            m_done.notify_all();
        }
        forward(stopping);
        purgeIfDue();
        if (stopping)
            break;
    }
    // Closed here and not in the destructor, because a Qt database connection may only be used on
    // the thread that opened it.
    m_shared.reset();
    m_local.reset();
    std::lock_guard lock(m_mutex);
    m_done.notify_all();
}
