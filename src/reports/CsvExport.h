#pragma once

#include "ReportTable.h"

#include <QByteArray>

// A table as the spreadsheets of Russian desktops open it by a double click: UTF-8 with a byte
// order mark (without one they take the local 8-bit code page), ';' between fields (the comma
// is their decimal sign), CR LF after each row; a field with ';', '"', a line break or spaces at
// its ends is quoted, its quotes doubled. The header row first, the totals row last.
namespace CsvExport {

QByteArray Bytes(const TReportTable& table);
QString Field(const QString& text);

} // namespace CsvExport

namespace CsvExport {
// The bytes into a file; an empty text on success, else the reason.
QString Write(const QString& path, const TReportTable& table);
} // namespace CsvExport
