/*
 * Prints a report table on A4 landscape pages: title, optional subtitle and picture, then the
 * rows. Columns are measured over the whole table before the first row is drawn, so they keep
 * their widths across pages. The lambdas share y, the top of the next row: drawRow advances it,
 * and rowFits must run before each body or totals row to open a new page and repeat the header.
 */
#include "PdfExport.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace PdfExport {

namespace {

// Reduces cells to their texts, the form that measuring and drawing share with the column titles.
std::vector<QString> Texts(const std::vector<TReportCell>& cells)
{
    std::vector<QString> t;
    for (const TReportCell& c : cells)
        t.push_back(c.Text);
    return t;
}

} // namespace

QString Write(const QString& path, const TReportTable& table, const QString& subtitle, const Picture& picture,
              double pictureShare)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    {
        // The inner block ends the writer's life before the flush below, so the file is complete
        // by then.
        QPdfWriter pdf(&file);
        pdf.setTitle(table.Title);
        pdf.setCreator(QStringLiteral("zol"));
        pdf.setResolution(150);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                      QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf))
            return QStringLiteral("cannot draw the PDF");
        // The page less its margins is about 1612 by 1098 pixels at 150 dots per inch, with the
        // origin at the corner inside the margins.
        const QRect page(QPoint(0, 0), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());

        QFont titleFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        QFont bold = font;
        bold.setBold(true);
        int y = 0;
        p.setFont(titleFont);
        const int titleHeight = QFontMetrics(titleFont, &pdf).height();
        p.drawText(QRect(0, y, page.width(), titleHeight), Qt::AlignLeft, table.Title);
        y += titleHeight;
        p.setFont(font);
        const QFontMetrics fm(font, &pdf);
        const int line = fm.height() + 8;
        if (!subtitle.isEmpty()) {
            p.drawText(QRect(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
            y += line;
        }
        y += line / 2;
        // An empty function means no picture, and the table then moves up into its place.
        if (picture) {
            const QRect area(0, y, page.width(), int(page.height() * pictureShare));
            picture(p, area);
            y = area.bottom() + line;
        }

        // Column widths by their widest text, scaled down together when they do not fit.
        const int columns = int(table.Columns.size());
        std::vector<double> widths(size_t(columns), 0);
        // The 16 pixels cover the 4 of padding that drawRow leaves on either side, plus some
        // slack. Texts beyond the last column are ignored.
        auto measure = [&](const std::vector<QString>& texts) {
            for (int c = 0; c < columns && c < int(texts.size()); ++c)
                widths[size_t(c)] = std::max(widths[size_t(c)], double(fm.horizontalAdvance(texts[size_t(c)]) + 16));
        };
        measure(std::vector<QString>(table.Columns.begin(), table.Columns.end()));
        for (const auto& row : table.Rows)
            measure(Texts(row));
        measure(Texts(table.Totals));
        // Columns adding up to 2000 pixels on a page of 1612 are scaled by 0.81; those adding up
        // to 500 would need 3.2 to fill it but stop at 2. A total of 0 takes scale 1 and avoids
        // the division.
        double total = 0;
        for (double w : widths)
            total += w;
        // Wider than the page: narrowed together; much narrower: spread, within reason.
        const double scale = total > 0 ? std::min(2.0, page.width() / total) : 1.0;
        // The header passes null for cells and is left-aligned throughout; for other rows cells
        // must be the vector that texts was made from, as both are read with the same index.
        auto drawRow = [&](const std::vector<QString>& texts, const std::vector<TReportCell>* cells, bool strong) {
            p.setFont(strong ? bold : font);
            double x = 0;
            for (int c = 0; c < columns && c < int(texts.size()); ++c) {
                const double w = widths[size_t(c)] * scale;
                const bool number = cells && (*cells)[size_t(c)].CellKind != TReportCell::Kind::Text;
                // After scaling down, a text may be wider than its column, so it is shortened with
                // an ellipsis and does not run into the next one.
                p.drawText(QRectF(x + 4, y, w - 8, line), (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           fm.elidedText(texts[size_t(c)], Qt::ElideRight, int(w - 8)));
                x += w;
            }
            y += line;
            p.setPen(QColor(0xc0, 0xc0, 0xc0));
            p.drawLine(0, y, int(total * scale), y);
            p.setPen(Qt::black);
        };
        const std::vector<QString> header(table.Columns.begin(), table.Columns.end());
        drawRow(header, nullptr, true);
        // The comparison includes the row's full height, so a row is moved whole to the next page.
        auto rowFits = [&] {
            if (y + line <= page.height())
                return;
            pdf.newPage();
            y = 0;
            drawRow(header, nullptr, true);
        };
        for (const auto& row : table.Rows) {
            rowFits();
            drawRow(Texts(row), &row, false);
        }
        // The totals row takes the same check as the others and may open a page of its own, under
        // a repeated header.
        if (!table.Totals.empty()) {
            rowFits();
            drawRow(Texts(table.Totals), &table.Totals, true);
        }
        if (!p.end())
            return QStringLiteral("cannot finish the PDF");
    }
    // Write errors held back by buffering show up here, after the writer has finished.
    if (!file.flush())
        return file.errorString();
    return QString();
}

} // namespace PdfExport
