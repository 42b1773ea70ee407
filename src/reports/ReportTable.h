#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One cell of what a report shows: the text as the window shows it, and for figures the value a
// spreadsheet should compute with (a count, seconds, a share from 0 to 1).
struct TReportCell
{
    enum class Kind { Text, Count, Seconds, Share };
    Kind CellKind = Kind::Text;
    QString Text;
    double Value = 0;

    static TReportCell Of(const QString& text);
    static TReportCell Count(int64_t n);
    static TReportCell Duration(int64_t seconds);
    static TReportCell Share(double share);
};

// What one tab shows, ready for the window's table and for every exporter: a title, the column
// titles, the rows in their shown order and an optional totals row.
struct TReportTable
{
    QString Title;
    QStringList Columns;
    std::vector<std::vector<TReportCell>> Rows;
    std::vector<TReportCell> Totals; // empty: no totals row
};

// Durations as hours, minutes and seconds; hours are not limited to a day ("27:03:09").
QString FormatDuration(int64_t seconds);
// A share as a percentage with one decimal and the decimal comma ("85,3 %").
QString FormatShare(double share);
