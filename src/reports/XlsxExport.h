#pragma once

#include "ReportTable.h"

// A table as one sheet of an XLSX workbook: the title in the first row, the column titles in
// bold under it, counts as numbers, times as durations ("[h]:mm:ss", so they add up), shares as
// percentages, the totals row in bold. Returns an empty text on success, else the reason.
namespace XlsxExport {

QString Write(const QString& path, const TReportTable& table);

} // namespace XlsxExport
