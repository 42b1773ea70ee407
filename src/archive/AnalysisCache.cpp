/*
 * Remembers analysis results in a hash guarded by one mutex, with a queue of names beside it that
 * sets the order of eviction. KeyOf stats a file to build a key, Find answers while size and time
 * still match, and Insert replaces the entry and then trims. Serialise writes the live entries as
 * a flat run of records and Parse reads them back. Save and Load wrap these two around a file;
 * Load passes its records through Insert, so they count as newer than what was there before.
 */
#include "AnalysisCache.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr char kMagic[] = "ZOLAC1";
constexpr int kMagicBytes = 6;
constexpr int kFigureCount = 7;

void PutBytes(QByteArray& b, const void* p, int n)
{
    b.append(static_cast<const char*>(p), n);
}
template <typename T> void Put(QByteArray& b, T v)
{
    // Little-endian on every machine this runs on; the layout says so.
    PutBytes(b, &v, sizeof v);
}

// A read checks the bytes left first and on failure does not move on, so a cut-off file gives
// false and not a read past the end.
class TReader
{
public:
    explicit TReader(QByteArrayView b) : m_b(b) {}
    template <typename T> bool Get(T* v)
    {
        if (m_b.size() - m_at < qsizetype(sizeof(T)))
            return false;
        // Copied, not cast: names of varying length leave the fields unaligned.
        std::memcpy(v, m_b.data() + m_at, sizeof(T));
        m_at += qsizetype(sizeof(T));
        return true;
    }
    bool Bytes(qsizetype n, QByteArray* to)
    {
        if (n < 0 || m_b.size() - m_at < n)
            return false;
        *to = QByteArray(m_b.data() + m_at, n);
        m_at += n;
        return true;
    }
    bool AtEnd() const { return m_at == m_b.size(); }

private:
    QByteArrayView m_b;
    qsizetype m_at = 0;
};

} // namespace

TAnalysisCache::TAnalysisCache(int maxEntries) : m_max(std::max(1, maxEntries)) {}

std::optional<TAnalysisCache::TKey> TAnalysisCache::KeyOf(const QByteArray& nativePath)
{
    struct stat st
    {
    };
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return TKey{nativePath, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool TAnalysisCache::Find(const TKey& key, std::optional<TRecordingFigures>* figures) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_entries.constFind(key.Name);
    // An entry with another size or time is a miss; it stays until Insert overwrites it.
    if (it == m_entries.constEnd() || it->Size != key.Size || it->MtimeNs != key.MtimeNs)
        return false;
    *figures = it->Figures;
    return true;
}

void TAnalysisCache::Insert(const TKey& key, const std::optional<TRecordingFigures>& figures)
{
    // Parse refuses a whole file over one name longer than this, so such a name must not get in.
    if (key.Name.size() > kMaxNameBytes)
        return;
    std::lock_guard guard(m_lock);
    // The number tells a live place in the queue from a stale one. A, B, A put in as 1, 2, 3 leave
    // A's entry at 3, so place 1 no longer matches and B is the next to go.
    const uint64_t generation = ++m_generation;
    m_entries.insert(key.Name, TEntry{key.Size, key.MtimeNs, figures, generation});
    m_order.emplace_back(key.Name, generation);
    EvictLocked();
}

// The caller holds m_lock, which must not be taken again here.
void TAnalysisCache::EvictLocked()
{
    while (m_entries.size() > m_max && !m_order.empty()) {
        const auto [name, generation] = m_order.front();
        m_order.pop_front();
        const auto it = m_entries.find(name);
        if (it != m_entries.end() && it->Generation == generation)
            m_entries.erase(it);
    }
    // Stale places of names put in again must not make the queue grow without bound.
    if (m_order.size() > size_t(2 * m_max) + 16) {
        // With m_max 100 this starts at the 217th place and keeps one place per live entry, at
        // most 100.
        std::deque<std::pair<QByteArray, uint64_t>> kept;
        for (auto& [name, generation] : m_order) {
            const auto it = m_entries.constFind(name);
            if (it != m_entries.constEnd() && it->Generation == generation)
                kept.emplace_back(std::move(name), generation);
        }
        m_order.swap(kept);
    }
}

int TAnalysisCache::Count() const
{
    std::lock_guard guard(m_lock);
    return int(m_entries.size());
}

QByteArray TAnalysisCache::Serialise() const
{
    std::lock_guard guard(m_lock);
    QByteArray b(kMagic, kMagicBytes);
    // Oldest first, so that loading the file puts them back in the same order.
    for (const auto& [name, generation] : m_order) {
        const auto it = m_entries.constFind(name);
        if (it == m_entries.constEnd() || it->Generation != generation)
            continue;
        Put<uint32_t>(b, uint32_t(name.size()));
        b.append(name);
        Put<int64_t>(b, it->Size);
        Put<int64_t>(b, it->MtimeNs);
        // A failed analysis is kept too, as flag 0 without figures: a 10-byte name takes 31 bytes
        // then, and 87 with them.
        Put<uint8_t>(b, it->Figures ? 1 : 0);
        if (it->Figures) {
            const TRecordingFigures& f = *it->Figures;
            // This order is the file's layout. Parse fills the struct by position, so the two must
            // change together.
            for (double v : {f.Seconds, f.SpeechSeconds, f.SpeechShare, f.LongestSilence, f.LoudnessLufs, f.PeakDbfs,
                             f.ClippedShare})
                Put<double>(b, v);
        }
    }
    return b;
}

std::optional<std::vector<TAnalysisCache::TRecord>> TAnalysisCache::Parse(QByteArrayView bytes)
{
    if (bytes.size() < kMagicBytes || std::memcmp(bytes.data(), kMagic, kMagicBytes) != 0)
        return std::nullopt;
    TReader r(bytes.sliced(kMagicBytes));
    std::vector<TRecord> records;
    // Ends only on a record's border; a partial record voids the whole file, while the magic alone
    // gives an empty list.
    while (!r.AtEnd()) {
        TRecord rec;
        uint32_t nameBytes = 0;
        uint8_t analysed = 0;
        if (!r.Get(&nameBytes) || nameBytes == 0 || nameBytes > uint32_t(kMaxNameBytes) ||
            !r.Bytes(qsizetype(nameBytes), &rec.Key.Name) || !r.Get(&rec.Key.Size) || !r.Get(&rec.Key.MtimeNs) ||
            !r.Get(&analysed) || analysed > 1)
            return std::nullopt;
        if (analysed) {
            double v[kFigureCount];
            for (double& x : v)
                if (!r.Get(&x))
                    return std::nullopt;
            rec.Figures = TRecordingFigures{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
        }
        records.push_back(std::move(rec));
    }
    return records;
}

bool TAnalysisCache::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Parsed completely before the first Insert, so a bad record near the end leaves the cache as
    // it was.
    const auto records = Parse(f.readAll());
    if (!records)
        return false;
    for (const TRecord& rec : *records)
        Insert(rec.Key, rec.Figures);
    return true;
}

bool TAnalysisCache::Save(const QString& path) const
{
    // QSaveFile replaces the old file only at commit, so a failed write leaves that one in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The lock is released again before the disk is written.
    const QByteArray b = Serialise();
    return f.write(b) == b.size() && f.commit();
}
