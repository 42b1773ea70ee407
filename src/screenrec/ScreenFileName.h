#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// A screen file is named like the recordings, so the archive can match them by operator and time:
//   <operator>_<YYYYMMDDhhnnsszzz>_<workstation>.mkv
// with the recording's start in UTC.
struct TScreenFileName
{
    int32_t OperatorNumber = -1;
    int64_t StartUtcMs = 0; // milliseconds since 1970
    int32_t Workstation = -1;

    static constexpr const char* kExtension = ".mkv";

    QString FileName() const;
    // The file name (without directory) read back; nothing when it is no screen file's name.
    static std::optional<TScreenFileName> Parse(QStringView fileName);
};

// 17 digits YYYYMMDDhhnnsszzz of a UTC time, and back (nothing when it is not one).
QString ScreenTimeStamp(int64_t utcMs);
std::optional<int64_t> ParseScreenTimeStamp(QStringView digits);
// ISO 8601 in UTC with milliseconds: 2027-01-02T13:20:58.123Z.
QString ScreenIsoTime(int64_t utcMs);
