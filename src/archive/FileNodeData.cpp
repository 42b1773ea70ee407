/*
 * Builds a list row from the fields in a recording's name plus a stat and the header's length, and
 * formats lengths for display. What cannot be read leaves its field at the default, so a row is
 * filled in any case.
 */
#include "FileNodeData.h"

#include "WaveHeader.h"
#include "WaveName.h"

#include <QFile>
#include <sys/stat.h>

TFileNodeData FillNodeData(const QString& fullPath)
{
    // Text decoded from odd bytes may not encode back to the same ones, so a caller that has the
    // native path should pass it to the other overload.
    return FillNodeData(fullPath, QFile::encodeName(fullPath));
}

TFileNodeData FillNodeData(const QString& fullPath, const QByteArray& nativePath)
{
    TFileNodeData d;
    d.FullPath = fullPath;
    d.NativePath = nativePath;
    d.BaseName = BaseNameOf(fullPath);
    d.OperatorNumber = ParseOperator(d.BaseName);
    const TRecordTimeResult t = ParseRecordTime(d.BaseName);
    if (t.Ok)
        d.RecordTime = t.Time;
    d.CallerNumber = TaggedField(d.BaseName, u'a');
    d.DialledNumber = TaggedField(d.BaseName, u'o');
    d.Forms = TaggedFields(d.BaseName, u'b');
    d.SizeKb = FileSizeKb(nativePath);
    struct stat st
    {
    };
    if (::stat(nativePath.constData(), &st) == 0) {
        d.SizeBytes = int64_t(st.st_size);
        d.ModifiedMs = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    d.DurationMs = wavheader::FileDurationMs(nativePath);
    return d;
}

QString FormatPlayTime(int64_t ms, bool forceHours)
{
    if (ms < 0)
        ms = 0;
    const int64_t seconds = ms / 1000;
    const int64_t minutes = seconds / 60;
    const int64_t hours = minutes / 60;
    const int64_t days = hours / 24;
    QString text = QString::asprintf("%.2d:%.2d", int(minutes % 60), int(seconds % 60));
    if (forceHours || hours % 24 > 0)
        text = QString::asprintf("%.2d:", int(hours % 24)) + text;
    // Days are not padded: 90061001 ms gives "1:01:01:01.001".
    if (days > 0)
        text = QString::number(days) + u':' + text;
    return text + QString::asprintf(".%.3d", int(ms % 1000));
}
