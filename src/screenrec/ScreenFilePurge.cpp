/*
 * Deletes old screen files, taking their age from the name and not from the file's dates, so
 * copying a file does not make it younger.
 */
#include "ScreenFilePurge.h"

#include "ScreenFileName.h"

#include <QDir>
#include <QFile>

QStringList PurgeScreenFiles(const QString& directory, int keepDays, int64_t nowUtcMs, const QStringList& inUse,
                             const std::function<void(const QString& fileName)>& deleted)
{
    QStringList gone;
    // Zero or fewer days turns the purge off.
    if (keepDays <= 0)
        return gone;
    // Widened before multiplying: 30 days are 2,592,000,000 ms, too many for a 32-bit int.
    const int64_t before = nowUtcMs - int64_t(keepDays) * 24 * 3600 * 1000;
    const QDir dir(directory);
    for (const QString& fileName : dir.entryList(QStringList{QStringLiteral("*.mkv")}, QDir::Files | QDir::Hidden)) {
        const std::optional<TScreenFileName> name = TScreenFileName::Parse(fileName);
        const QString path = dir.filePath(fileName);
        if (!name || name->StartUtcMs >= before || inUse.contains(path))
            continue;
        // A file that cannot be removed is not reported, and the loop goes on.
        if (QFile::remove(path)) {
            gone << fileName;
            if (deleted)
                deleted(fileName);
        }
    }
    return gone;
}
