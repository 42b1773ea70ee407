#pragma once

#include "ReportTable.h"

#include <QRect>
#include <functional>

class QPainter;

// A table as an A4 landscape PDF: the title and the period at the top, then a picture when the
// tab has one (the hours' chart, the operator's time line), then the table over as many pages
// as it needs, the column titles repeated on each. Returns an empty text on success, else the
// reason.
namespace PdfExport {

using Picture = std::function<void(QPainter& painter, const QRect& area)>;

QString Write(const QString& path, const TReportTable& table, const QString& subtitle, const Picture& picture = {},
              double pictureShare = 0.45);

} // namespace PdfExport
