#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <cstdint>

// Recordings still being written: the recorder appends to a file, which changes no directory
// entry, so the directory's watch and time stamp never tell. A shown file modified lately is
// followed: each Poll looks at its size and time again and names the files that changed, so their
// rows can be read anew. A file left alone for kQuietMs is finished and no longer followed.
// Times are wall-clock milliseconds (the files' modification times are).
class TGrowthFollower
{
public:
    static constexpr int64_t kRecentMs = 120'000;
    static constexpr int64_t kQuietMs = 120'000;
    static constexpr int kMaxFollowed = 1000; // a bound should a whole archive look new

    // A file whose row has just been read, with what was read of it.
    void Consider(const QByteArray& nativePath, int64_t size, int64_t modifiedMs, int64_t nowMs);
    QList<QByteArray> Poll(int64_t nowMs);
    int Count() const { return int(m_files.size()); }
    void Clear() { m_files.clear(); }

private:
    struct TFile
    {
        int64_t size = 0;
        int64_t modifiedMs = 0;
        int64_t changedAtMs = 0;
    };
    QHash<QByteArray, TFile> m_files;
};
