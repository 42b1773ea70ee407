#include "RussianFormat.h"

namespace RussianFormat {

QLocale Locale()
{
    QLocale locale(QLocale::Russian, QLocale::Russia);
    // Grouping is wanted for sizes and counts; Qt leaves it on by default, but a program-wide
    // default with other options must not switch it off here.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

QString Date(const QDate& date)
{
    return Locale().toString(date, QStringLiteral("dd.MM.yyyy"));
}

QString Time(const QTime& time)
{
    return Locale().toString(time, QStringLiteral("HH:mm:ss"));
}

QString DateTime(const QDateTime& moment)
{
    return Date(moment.date()) + u' ' + Time(moment.time());
}

QString Number(qint64 value)
{
    return Locale().toString(value);
}

QString Decimal(double value, int decimals)
{
    return Locale().toString(value, 'f', decimals);
}

} // namespace RussianFormat
