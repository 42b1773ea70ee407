#pragma once

#include "RecordingFigures.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// The figures of recordings once analysed, keyed like the durations by the entry's name bytes,
// size and modification time, so that an archive is analysed once and a file that changes is
// analysed again. Bounded: past kMaxEntries the entries put in longest ago are dropped. Kept in
// memory and, when the program gives it one, in a file of its own (never beside the recordings).
// Shared between threads.
class TAnalysisCache
{
public:
    static constexpr int kDefaultMaxEntries = 250000;
    static constexpr int kMaxNameBytes = 4096;

    struct TKey
    {
        QByteArray Name;
        int64_t Size = 0;
        int64_t MtimeNs = 0;
    };
    struct TRecord
    {
        TKey Key;
        std::optional<TRecordingFigures> Figures; // nullopt: the file could not be analysed
    };

    explicit TAnalysisCache(int maxEntries = kDefaultMaxEntries);

    // The key of a regular file as it is now; nullopt for anything else.
    static std::optional<TKey> KeyOf(const QByteArray& nativePath);

    // Found: the entry is there for this very size and time (its figures may be nullopt).
    bool Find(const TKey& key, std::optional<TRecordingFigures>* figures) const;
    void Insert(const TKey& key, const std::optional<TRecordingFigures>& figures);
    int Count() const;

    // The file: "ZOLAC1" and then one record after another (little-endian). Load keeps what it
    // has and adds the file's records; a damaged or foreign file adds nothing and says false.
    bool Load(const QString& path);
    bool Save(const QString& path) const;
    QByteArray Serialise() const;
    static std::optional<std::vector<TRecord>> Parse(QByteArrayView bytes);

private:
    struct TEntry
    {
        int64_t Size;
        int64_t MtimeNs;
        std::optional<TRecordingFigures> Figures;
        uint64_t Generation;
    };
    void EvictLocked();

    int m_max;
    mutable std::mutex m_lock;
    QHash<QByteArray, TEntry> m_entries;
    // Names in the order they were put in, with the generation they had: a name put in again
    // has a newer generation, and its older place in the queue is skipped.
    std::deque<std::pair<QByteArray, uint64_t>> m_order;
    uint64_t m_generation = 0;
};
