#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// One screen file as the archive sees it: whose screen, and from when to when (UTC, ms).
struct TScreenSpan
{
    QByteArray NativePath; // the directory's bytes and the entry's, as listed
    int32_t OperatorNumber = -1;
    int32_t Workstation = -1;
    int64_t StartUtcMs = 0;
    int64_t DurationMs = 0;
    bool Damaged = false; // not closed properly: its span is what it still holds

    int64_t EndUtcMs() const { return StartUtcMs + DurationMs; }
};

// A recording's screen, and how far apart they started.
struct TScreenMatch
{
    TScreenSpan Screen;
    // The recording's start less the screen's: added to an audio position it gives the screen's.
    int64_t OffsetMs = 0;

    int64_t ScreenPosition(int64_t audioMs) const { return audioMs + OffsetMs; }
};

// The screen files of a folder, for finding a recording's screen. Scan reads the folder
// (blocking: the archive calls it off the window's thread) and opens only the files it has not
// seen with that size and modification time, so a folder is read whole once and a file being
// written is read again as it grows. Find and Spans may be called from any thread meanwhile.
class TScreenIndex
{
public:
    // What opening one file tells: its start (the metadata's, else its name's), how long it is.
    struct TProbe
    {
        bool Ok = false;
        int64_t StartUtcMs = 0;
        int64_t DurationMs = 0;
        bool Damaged = false;
    };
    using TProber = std::function<TProbe(const QByteArray& nativePath)>;

    // The console notices that a recording started with the workstation list's next news, and
    // only then opens the screen link: a screen file begins up to this long after its recording.
    static constexpr int64_t kLeadMs = 10000;

    // Without a prober each file is opened with TScreenFileReader.
    explicit TScreenIndex(TProber prober = {});

    // nativeDir ends with '/'. A folder that cannot be read leaves the index empty.
    void Scan(const QByteArray& nativeDir);
    // The screen of the operator's recording that started at recordingUtcMs: a file of the same
    // operator whose span covers that moment, or that began at most kLeadMs after it. Of several,
    // the one that began last at or before the moment, else the first to begin after it.
    std::optional<TScreenMatch> Find(int32_t operatorNumber, int64_t recordingUtcMs) const;
    std::vector<TScreenSpan> Spans() const;
    // How many times a file was opened so far (the cache's work).
    int ProbeCount() const;

    static TProbe ReadFile(const QByteArray& nativePath);

private:
    struct TCached
    {
        int64_t Size = -1;
        int64_t MtimeNs = -1;
        std::optional<TScreenSpan> Span;
    };

    TProber m_prober;
    std::mutex m_scanLock; // one scan at a time: it owns the cache
    std::map<QByteArray, TCached> m_cache;
    mutable std::mutex m_lock; // guards the spans and the count
    std::vector<TScreenSpan> m_spans;
    int m_probes = 0;
};
