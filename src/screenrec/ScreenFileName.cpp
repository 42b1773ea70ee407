/*
 * Builds the names of screen files and reads them back, turning UTC milliseconds into a stamp of
 * 17 digits and back. FileName and Parse mirror each other, so a change of separator, field order
 * or stamp has to be made in both.
 */
#include "ScreenFileName.h"

#include <QDateTime>
#include <QTimeZone>

QString ScreenTimeStamp(int64_t utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()).toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

std::optional<int64_t> ParseScreenTimeStamp(QStringView digits)
{
    if (digits.size() != 17)
        return std::nullopt;
    // toInt would also take a sign or leading blanks, so each character is tested first.
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // "20270102132058123" is cut into 2027-01-02 and 13:20:58.123.
    auto n = [&](int from, int count) { return digits.mid(from, count).toInt(); };
    const QDate date(n(0, 4), n(4, 2), n(6, 2));
    const QTime time(n(8, 2), n(10, 2), n(12, 2), n(14, 3));
    // Digits alone make no date: month 13 or hour 24 ends here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

QString ScreenIsoTime(int64_t utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString TScreenFileName::FileName() const
{
    return QStringLiteral("%1_%2_%3%4")
        .arg(OperatorNumber)
        .arg(ScreenTimeStamp(StartUtcMs))
        .arg(Workstation)
        .arg(QLatin1StringView(kExtension));
}

std::optional<TScreenFileName> TScreenFileName::Parse(QStringView fileName)
{
    const QLatin1StringView ext(kExtension);
    if (!fileName.endsWith(ext))
        return std::nullopt;
    const QStringView base = fileName.chopped(ext.size());
    const qsizetype first = base.indexOf(u'_');
    // A missing first separator makes the second -1 too, so one test covers both; a third
    // separator is refused as well.
    const qsizetype second = first < 0 ? -1 : base.indexOf(u'_', first + 1);
    if (second < 0 || base.indexOf(u'_', second + 1) >= 0)
        return std::nullopt;
    bool okOperator = false, okWorkstation = false;
    TScreenFileName name;
    // "7_20270102132058123_12" gives operator 7 and workstation 12.
    name.OperatorNumber = base.left(first).toInt(&okOperator);
    name.Workstation = base.mid(second + 1).toInt(&okWorkstation);
    const std::optional<int64_t> start = ParseScreenTimeStamp(base.mid(first + 1, second - first - 1));
    if (!okOperator || !okWorkstation || !start)
        return std::nullopt;
    name.StartUtcMs = *start;
    return name;
}
