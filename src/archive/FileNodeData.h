#pragma once

#include "ArchiveTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// What one row of the archive list shows, worked out when the row is first shown.
struct TFileNodeData
{
    QString FullPath;
    QByteArray NativePath;
    QString BaseName;
    int32_t OperatorNumber = -1;
    std::optional<TArchiveTime> RecordTime; // none when the name carries no readable time stamp
    QString CallerNumber;
    QString DialledNumber;
    QString Forms;
    int64_t SizeKb = 0;
    std::optional<int64_t> DurationMs; // from the WAV header; none when it cannot be read
    int64_t SizeBytes = 0;
    int64_t ModifiedMs = 0; // wall-clock milliseconds; 0 when the file cannot be looked at
};

// Fills a row from the name, and the size and the length from the file itself (a stat and a
// read of the first bytes).
TFileNodeData FillNodeData(const QString& fullPath);
TFileNodeData FillNodeData(const QString& fullPath, const QByteArray& nativePath);

// "mm:ss.zzz", with "hh:" in front when hours (mod 24) are above 0 or forced, and "d:" in front
// of that when whole days are above 0: 75500 gives "01:15.500", 3725004 gives "01:02:05.004".
QString FormatPlayTime(int64_t ms, bool forceHours = false);
