#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// Dates, times and numbers the way the Russian user interface writes them, whatever locale the
// process runs in: a machine in the C locale would otherwise show "2 Jan 2027" and "1,562" (read
// as one and a half by a Russian reader) inside Russian windows.
namespace RussianFormat {

// Russian as spoken in Russia: day.month.year, a comma before decimals, a no-break space
// between groups of thousands.
QLocale Locale();

// "02.01.2027"
QString Date(const QDate& date);
// "09:05:07"
QString Time(const QTime& time);
// "02.01.2027 09:05:07"
QString DateTime(const QDateTime& moment);
// "1 562", "-1 234 567" (groups of thousands separated by a no-break space).
QString Number(qint64 value);
// "1,5" with the decimals given; "1 562,25" for larger values.
QString Decimal(double value, int decimals);

} // namespace RussianFormat
