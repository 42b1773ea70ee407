#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// Lines that a peer can make the program write in a flood (a dropped message, a malformed hardware
// message, a failing link): the first occurrence of a kind is written in full; further ones within
// a minute are only counted, and the count is written as one line once that minute is over. So a
// flood costs one line plus one line a minute, whatever its rate. Safe from any thread.
class tRepeatedLog
{
public:
    using Sink = std::function<void(const QString& text, const QString& prefix)>;
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 kSummaryIntervalMs = 60000;

    // The sink writes the summaries; the clock defaults to the log's own (LogNow).
    explicit tRepeatedLog(Sink sink, Clock clock = {});

    // count occurrences of kind. True when the caller is to write it in full (the first in its
    // minute); false when it was counted for the summary. Writes the summaries that are due first.
    bool Occurred(const QString& kind, const QString& prefix = QString(), uint64_t count = 1);
    // Writes the summaries that are due; with force, every pending one (at the end of a run).
    void Flush(bool force = false);

    // The summary line of count more occurrences of kind.
    static QString SummaryText(const QString& kind, uint64_t count);

private:
    struct Entry
    {
        QString prefix;
        QDateTime since;
        uint64_t suppressed = 0;
    };
    void FlushLocked(const QDateTime& now, bool force);

    Sink m_sink;
    Clock m_clock;
    std::recursive_mutex m_lock;
    std::map<QString, Entry> m_entries;
};

// The program's own: writes through LogMessage. Counted lines of a kind are the text itself.
tRepeatedLog& ProgramRepeatedLog();
// Writes text through LogMessage the first time in its minute and counts it otherwise.
void LogRepeated(const QString& text, const QString& prefix = QString(), uint64_t count = 1);
