/*
 * Builds a recording's key from its path, one stat call and the time parsed out of its name.
 */
#include "ArchiveRecordingKey.h"

#include "WaveName.h"

#include <QFile>
#include <sys/stat.h>

TRecordingKey ArchiveRecordingKey(const QByteArray& nativePath)
{
    TRecordingKey key;
    // Without a slash lastIndexOf gives -1, so the whole path is taken.
    key.Name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    struct stat st
    {
    };
    if (::stat(nativePath.constData(), &st) == 0)
        key.Size = int64_t(st.st_size);
    const TRecordTimeResult time = ParseRecordTime(BaseNameOf(QFile::decodeName(key.Name)));
    if (time.Ok)
        key.RecordedAt = time.Time.ToDateTime();
    return key;
}
