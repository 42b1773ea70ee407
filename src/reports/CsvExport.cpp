/*
 * Turns a report table into CSV bytes and writes them to a file. Bytes runs the titles, the rows
 * and the totals through the same line builder, which passes each text through Field before
 * joining; Write stores the result and reports a failure as text.
 */
#include "CsvExport.h"

namespace CsvExport {

QString Field(const QString& text)
{
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString q = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a;"b" becomes "a;""b""".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

void AppendLine(QByteArray& out, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << Field(f);
    out += quoted.join(QLatin1Char(';')).toUtf8();
    out += "\r\n";
}

void AppendCells(QByteArray& out, const std::vector<TReportCell>& cells)
{
    QStringList fields;
    for (const TReportCell& c : cells)
        fields << c.Text;
    AppendLine(out, fields);
}

} // namespace

QByteArray Bytes(const TReportTable& table)
{
    QByteArray out("\xEF\xBB\xBF");
    AppendLine(out, table.Columns);
    for (const auto& row : table.Rows)
        AppendCells(out, row);
    // A table without totals ends at its last row, with no blank line after it.
    if (!table.Totals.empty())
        AppendCells(out, table.Totals);
    return out;
}

} // namespace CsvExport

#include <QFile>

namespace CsvExport {

QString Write(const QString& path, const TReportTable& table)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return f.errorString();
    const QByteArray bytes = Bytes(table);
    // QFile buffers what it is given, so a full disk may show only at the flush; without it the
    // error would pass unreported.
    if (f.write(bytes) != bytes.size() || !f.flush())
        return f.errorString();
    return QString();
}

} // namespace CsvExport
