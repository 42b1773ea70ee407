#pragma once

#include <QByteArray>
#include <QHash>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// Lengths of recordings once read, keyed by the entry's name, size and modification time, so
// that filtering the same archive again reads no header. Shared between threads.
class TDurationCache
{
public:
    // The length from the cache, or from the header when the file is new or has changed; nullopt
    // for anything that is no readable WAV file (such answers are kept too).
    std::optional<int64_t> Duration(const QByteArray& nativePath);

    int HeaderReads() const { return m_reads; }

private:
    struct Entry
    {
        int64_t size = 0;
        int64_t mtimeNs = 0;
        std::optional<int64_t> ms;
    };
    std::mutex m_lock;
    QHash<QByteArray, Entry> m_entries;
    std::atomic<int> m_reads{0};
};
