/*
 * Keeps the last seen size and time of recently modified files; Poll compares them with a new
 * stat, reports the differences and drops files that are gone or quiet.
 */
#include "GrowthFollower.h"

#include <sys/stat.h>

void TGrowthFollower::Consider(const QByteArray& nativePath, int64_t size, int64_t modifiedMs, int64_t nowMs)
{
    const auto it = m_files.find(nativePath);
    if (it != m_files.end()) {
        // changedAtMs stays as it was, so reading a row again does not prolong the following.
        it->size = size;
        it->modifiedMs = modifiedMs;
        return;
    }
    if (nowMs - modifiedMs > kRecentMs || m_files.size() >= kMaxFollowed)
        return;
    m_files.insert(nativePath, TFile{size, modifiedMs, nowMs});
}

QList<QByteArray> TGrowthFollower::Poll(int64_t nowMs)
{
    QList<QByteArray> changed;
    for (auto it = m_files.begin(); it != m_files.end();) {
        struct stat st
        {
        };
        if (::stat(it.key().constData(), &st) != 0) {
            it = m_files.erase(it); // gone: the next listing drops its row
            continue;
        }
        const int64_t modifiedMs = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (int64_t(st.st_size) != it->size || modifiedMs != it->modifiedMs) {
            it->size = int64_t(st.st_size);
            it->modifiedMs = modifiedMs;
            it->changedAtMs = nowMs;
            changed.append(it.key());
        } else if (nowMs - it->changedAtMs > kQuietMs) {
            // Quiet is counted from the last change seen, or from when following began: with 0
            // there, a poll at 120000 keeps the file and one at 120001 drops it.
            it = m_files.erase(it);
            continue;
        }
        ++it;
    }
    return changed;
}
