/*
 * Limits repeated log lines by keeping, per kind, the start of its current minute and a count of
 * what was held back. There is no timer: due summaries go out only when Occurred or Flush is
 * called, for whatever kind. One lock guards the map and is still held while the sink runs.
 */
#include "RepeatedLog.h"

#include "uLog.h"

#include <vector>

tRepeatedLog::tRepeatedLog(Sink sink, Clock clock)
    : m_sink(std::move(sink)), m_clock(clock ? std::move(clock) : Clock([] { return LogNow(); }))
{
}

QString tRepeatedLog::SummaryText(const QString& kind, uint64_t count)
{
    return QStringLiteral("%1 (repeated %2 more times in the last minute)").arg(kind).arg(count);
}

bool tRepeatedLog::Occurred(const QString& kind, const QString& prefix, uint64_t count)
{
    if (count == 0)
        return false;
    std::lock_guard lock(m_lock);
    const QDateTime now = m_clock();
    // Flushing first decides this call's fate: a kind whose minute passed quietly is erased and so
    // written in full again, while one with held-back lines stays and goes on being counted.
    FlushLocked(now, false);
    const auto it = m_entries.find(kind);
    if (it == m_entries.end()) {
        m_entries.emplace(kind, Entry{prefix, now, count - 1});
        return true;
    }
    it->second.suppressed += count;
    return false;
}

void tRepeatedLog::Flush(bool force)
{
    std::lock_guard lock(m_lock);
    FlushLocked(m_clock(), force);
}

void tRepeatedLog::FlushLocked(const QDateTime& now, bool force)
{
    // Lines are gathered first and written after the loop, because a sink that calls back in on
    // the same thread gets through the recursive lock and could change the map during the walk.
    std::vector<std::pair<QString, QString>> lines;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        // A clock set back starts the minute again rather than holding the count for ever.
        const qint64 elapsed = e.since.msecsTo(now);
        // One line at 0 s and three more by 50 s leave a count of 3; a call at 60 s finds 60000 ms
        // elapsed and writes the summary.
        if (!force && elapsed >= 0 && elapsed < kSummaryIntervalMs) {
            ++it;
            continue;
        }
        if (e.suppressed == 0) {
            // A quiet minute: the next occurrence is written in full again.
            it = m_entries.erase(it);
            continue;
        }
        lines.emplace_back(SummaryText(it->first, e.suppressed), e.prefix);
        e.suppressed = 0;
        // A new minute starts with the summary, so a steady flood keeps giving one summary per
        // interval.
        e.since = now;
        ++it;
    }
    if (m_sink)
        for (const auto& [text, prefix] : lines)
            m_sink(text, prefix);
}

tRepeatedLog& ProgramRepeatedLog()
{
    static tRepeatedLog log([](const QString& text, const QString& prefix) { LogMessage(text, prefix); });
    return log;
}

void LogRepeated(const QString& text, const QString& prefix, uint64_t count)
{
    if (ProgramRepeatedLog().Occurred(text, prefix, count))
        LogMessage(count > 1 ? QStringLiteral("%1 (%2 times)").arg(text).arg(count) : text, prefix);
}
