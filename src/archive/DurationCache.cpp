/*
 * Answers from the cache while a file's size and modification time are unchanged, and otherwise
 * reads the header and replaces the entry.
 */
#include "DurationCache.h"

#include "WaveHeader.h"

#include <sys/stat.h>

std::optional<int64_t> TDurationCache::Duration(const QByteArray& nativePath)
{
    struct stat st
    {
    };
    // A FIFO, a directory or a dangling link is never a recording; nothing to keep.
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int64_t mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard guard(m_lock);
        const auto it = m_entries.constFind(nativePath);
        if (it != m_entries.constEnd() && it->size == st.st_size && it->mtimeNs == mtimeNs)
            return it->ms;
    }
    // The lock is not held while the header is read, so a slow file holds up no other thread; two
    // threads may both read the same new file.
    ++m_reads;
    const std::optional<int64_t> ms = wavheader::FileDurationMs(nativePath);
    std::lock_guard guard(m_lock);
    m_entries.insert(nativePath, Entry{int64_t(st.st_size), mtimeNs, ms});
    return ms;
}
