/*
 * Lays out the lines of an evaluation sheet from top to bottom on A4 pages. Each line becomes one
 * or more pieces with their own share of the width, and the place lambda measures them, breaks the
 * page when needed, draws them and moves y down. The vertical position y is the only layout state,
 * so lines must be placed in their order. Errors come back as text at the step where they arise.
 */
#include "EvaluationPdf.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace EvaluationPdf {

QString Write(const QString& path, const std::vector<TSheetLine>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    {
        // The writer and the painter live in an inner block, so that both are gone and have
        // written their last bytes before the file is flushed.
        QPdfWriter pdf(&file);
        // An empty sheet has no front line to take the title from.
        pdf.setTitle(lines.empty() ? QString() : lines.front().Value);
        pdf.setCreator(QStringLiteral("zol"));
        pdf.setResolution(150);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf))
            return QStringLiteral("cannot draw the PDF");
        // At 150 dots per inch, A4 less margins of 15 mm is about 1063 by 1577 pixels; all
        // positions below are in these units.
        const int width = pdf.pageLayout().paintRectPixels(pdf.resolution()).width();
        const int height = pdf.pageLayout().paintRectPixels(pdf.resolution()).height();
        const QString family = QStringLiteral("DejaVu Sans");
        const QFont title(family, 15, QFont::Bold);
        const QFont font(family, 9);
        QFont bold = font;
        bold.setBold(true);
        QFont heading(family, 11, QFont::Bold);
        QFont remark = font;
        remark.setItalic(true);
        const QColor grey(0x60, 0x60, 0x60);
        const QColor red(0xb0, 0x00, 0x00);
        // Font metrics are taken for the PDF device, since those of the screen would give heights
        // for another resolution.
        const int gap = QFontMetrics(font, &pdf).height() / 3;
        int y = 0;

        // A line's pieces: a rectangle's share of the width, its font, colour and text.
        struct Piece
        {
            double From;
            double To;
            QFont Font;
            QColor Colour;
            QString Text;
            int Align = Qt::AlignLeft;
        };
        // Places the pieces of one line side by side, with their tops level. The space before a
        // line is dropped when the line starts a new page, and the test for y above 0 keeps a tall
        // first line from leaving an empty page behind.
        const auto place = [&](const std::vector<Piece>& pieces, int before, bool rule) {
            int h = 0;
            for (const Piece& c : pieces) {
                // The box is practically endless in height, so the wrapped text shows its full
                // height. Its width, 8 pixels short of the share to part the columns, must equal
                // the one used for drawing, or the text would wrap differently from what was
                // measured.
                const QRect box(int(c.From * width), 0, int((c.To - c.From) * width) - 8, 100000);
                h = std::max(h, QFontMetrics(c.Font, &pdf).boundingRect(box, Qt::TextWordWrap, c.Text).height());
            }
            if (y > 0 && y + before + h > height) {
                pdf.newPage();
                y = 0;
            } else {
                y += before;
            }
            for (const Piece& c : pieces) {
                p.setFont(c.Font);
                p.setPen(c.Colour);
                p.drawText(QRect(int(c.From * width), y, int((c.To - c.From) * width) - 8, h),
                           c.Align | Qt::TextWordWrap, c.Text);
            }
            y += h;
            if (rule) {
                p.setPen(QColor(0xa0, 0xa0, 0xa0));
                p.drawLine(0, y + gap / 2, width, y + gap / 2);
                y += gap;
            }
        };
        using K = TSheetLine::Kind;
        for (const TSheetLine& l : lines) {
            switch (l.What) {
            case K::Title:
                place({{0, 1, title, Qt::black, l.Value}}, 0, true);
                y += gap;
                break;
            case K::Field:
                place({{0, 0.25, bold, grey, l.Label}, {0.25, 1, font, Qt::black, l.Value}}, gap / 2, false);
                break;
            case K::Remark:
                place({{0, 1, remark, red, l.Value}}, gap * 2, false);
                break;
            case K::Section:
            case K::Notes:
                place({{0, 1, heading, Qt::black, l.Value}}, gap * 3, true);
                break;
            case K::Question:
                // Question, answer and weight take 62, 15 and 23 percent: on 1063 pixels the
                // answer starts at 659.
                place({{0, 0.62, font, Qt::black, l.Label},
                       {0.62, 0.77, l.Failed ? bold : font, l.Failed ? red : Qt::black, l.Value},
                       {0.77, 1, font, l.Critical ? red : grey, l.Weight, Qt::AlignRight}},
                      gap, false);
                break;
            case K::Score:
                // The first of a run of scores gets three gaps above it, the following ones a
                // single gap. The line before is found by pointer arithmetic, so l must stay a
                // reference into the vector, and the front line is ruled out before the step back.
                place({{0, 0.4, heading, Qt::black, l.Label}, {0.4, 1, heading, l.Failed ? red : Qt::black, l.Value}},
                      y > 0 && (&l == &lines.front() || (&l - 1)->What != K::Score) ? gap * 3 : gap, false);
                break;
            case K::Note:
                place({{0, 0.15, bold, grey, l.Label}, {0.15, 1, font, Qt::black, l.Value}}, gap, false);
                break;
            }
        }
        if (!p.end())
            return QStringLiteral("cannot finish the PDF");
    }
    // Buffered data reaches the disk only here, so an error such as a full disk can still be
    // reported.
    if (!file.flush())
        return file.errorString();
    return QString();
}

} // namespace EvaluationPdf
