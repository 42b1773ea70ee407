/*
 * Cells pair the text shown with the raw number behind it, so rounding in the text does not reach
 * the value exporters compute with.
 */
#include "ReportTable.h"

#include <cmath>

TReportCell TReportCell::Of(const QString& text)
{
    return {Kind::Text, text, 0};
}

TReportCell TReportCell::Count(int64_t n)
{
    return {Kind::Count, QString::number(n), double(n)};
}

TReportCell TReportCell::Duration(int64_t seconds)
{
    return {Kind::Seconds, FormatDuration(seconds), double(seconds)};
}

TReportCell TReportCell::Share(double share)
{
    return {Kind::Share, FormatShare(share), share};
}

QString FormatDuration(int64_t seconds)
{
    const bool negative = seconds < 0;
    const int64_t s = negative ? -seconds : seconds;
    // 97389 seconds give 97389 / 3600 = 27, then 3 minutes and 9 seconds: "27:03:09".
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString FormatShare(double share)
{
    // Rounded in tenths of a percent: 0.8534 becomes 853.4, then 853, then 85.3.
    const double percent = std::round(share * 1000.0) / 10.0;
    return QString::number(percent, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}
