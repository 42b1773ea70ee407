#include "ScreenIndex.h"

#include "ScreenFileName.h"
#include "ScreenFileReader.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

TScreenIndex::TScreenIndex(TProber prober) : m_prober(prober ? std::move(prober) : TProber(&TScreenIndex::ReadFile)) {}

TScreenIndex::TProbe TScreenIndex::ReadFile(const QByteArray& nativePath)
{
    TScreenFileReader reader;
    TProbe p;
    if (!reader.Open(QFile::decodeName(nativePath)))
        return p;
    p.Ok = true;
    p.StartUtcMs = reader.StartUtcMs();
    p.DurationMs = reader.DurationMs();
    p.Damaged = reader.Damaged();
    return p;
}

void TScreenIndex::Scan(const QByteArray& nativeDir)
{
    std::lock_guard scan(m_scanLock);
    std::vector<TScreenSpan> spans;
    std::map<QByteArray, TCached> seen;
    int probes = 0;
    if (DIR* dir = ::opendir(nativeDir.isEmpty() ? "." : nativeDir.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            // The name tells the operator; names that are no screen file's are passed over unread.
            const std::optional<TScreenFileName> parsed = TScreenFileName::Parse(QString::fromLatin1(name));
            if (!parsed)
                continue;
            const QByteArray path = nativeDir + name;
            struct stat st
            {
            };
            if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            TCached entry;
            const auto old = m_cache.find(name);
            if (old != m_cache.end() && old->second.Size == int64_t(st.st_size) && old->second.MtimeNs == mtime) {
                entry = old->second;
            } else {
                entry.Size = int64_t(st.st_size);
                entry.MtimeNs = mtime;
                ++probes;
                const TProbe p = m_prober(path);
                if (p.Ok)
                    entry.Span = TScreenSpan{path,
                                             parsed->OperatorNumber,
                                             parsed->Workstation,
                                             p.StartUtcMs,
                                             std::max<int64_t>(0, p.DurationMs),
                                             p.Damaged};
            }
            if (entry.Span)
                spans.push_back(*entry.Span);
            seen.emplace(name, std::move(entry));
        }
        ::closedir(dir);
    }
    m_cache = std::move(seen);
    std::sort(spans.begin(), spans.end(),
              [](const TScreenSpan& a, const TScreenSpan& b) { return a.NativePath < b.NativePath; });
    std::lock_guard lock(m_lock);
    m_spans = std::move(spans);
    m_probes += probes;
}

std::optional<TScreenMatch> TScreenIndex::Find(int32_t operatorNumber, int64_t recordingUtcMs) const
{
    std::lock_guard lock(m_lock);
    const TScreenSpan* covering = nullptr; // began at or before the moment: the latest
    const TScreenSpan* after = nullptr;    // began soon after it: the earliest
    // Ties go to the longer file, then to the first name: the answer never depends on the listing.
    auto better = [](const TScreenSpan* old, const TScreenSpan& s, bool later) {
        if (!old)
            return true;
        if (s.StartUtcMs != old->StartUtcMs)
            return later ? s.StartUtcMs > old->StartUtcMs : s.StartUtcMs < old->StartUtcMs;
        if (s.DurationMs != old->DurationMs)
            return s.DurationMs > old->DurationMs;
        return s.NativePath < old->NativePath;
    };
    for (const TScreenSpan& s : m_spans) {
        if (s.OperatorNumber != operatorNumber)
            continue;
        if (s.StartUtcMs <= recordingUtcMs && recordingUtcMs <= s.EndUtcMs()) {
            if (better(covering, s, true))
                covering = &s;
        } else if (s.StartUtcMs > recordingUtcMs && s.StartUtcMs - recordingUtcMs <= kLeadMs) {
            if (better(after, s, false))
                after = &s;
        }
    }
    const TScreenSpan* chosen = covering ? covering : after;
    if (!chosen)
        return std::nullopt;
    return TScreenMatch{*chosen, recordingUtcMs - chosen->StartUtcMs};
}

std::vector<TScreenSpan> TScreenIndex::Spans() const
{
    std::lock_guard lock(m_lock);
    return m_spans;
}

int TScreenIndex::ProbeCount() const
{
    std::lock_guard lock(m_lock);
    return m_probes;
}
