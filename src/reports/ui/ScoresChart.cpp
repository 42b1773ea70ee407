/*
 * Rebuilds a QChart from the weeks and lines of a TReviewChart. Each call drops the old series and
 * axes, makes a category axis for the week labels, a hidden value axis over the same positions and
 * a 0–100 axis, then adds one line series per entry, tied to the two value axes. The chart owns
 * what is added to it.
 */
#include "ScoresChart.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

namespace ScoresChart {

void Fill(QChart& chart, const TReviewChart& c)
{
    chart.removeAllSeries();
    // removeAxis hands ownership back to the caller, so the axis must be deleted here or each
    // refill would leak it.
    for (QAbstractAxis* axis : chart.axes())
        chart.removeAxis(axis), delete axis;

    // Distinct labels, as the category axis needs: the Monday, with its year when the weeks
    // pass a New Year's; many weeks write only every few.
    const bool years = !c.Weeks.empty() && c.Weeks.front().year() != c.Weeks.back().year();
    // Rounded up so that at most 16 dates are written: 17 weeks give 2, 40 give (40 + 15) / 16 =
    // 3.
    const int every = c.Weeks.size() > 16 ? int((c.Weeks.size() + 15) / 16) : 1;
    QStringList labels;
    // A week without a date gets i + 1 spaces, so it looks blank yet differs from the other
    // labels.
    for (size_t i = 0; i < c.Weeks.size(); ++i)
        labels << (i % size_t(every) == 0
                       ? c.Weeks[i].toString(years ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM"))
                       : QString(int(i) + 1, QLatin1Char(' ')));
    auto* x = new QBarCategoryAxis;
    x->append(labels.isEmpty() ? QStringList{QStringLiteral(" ")} : labels);
    chart.addAxis(x, Qt::AlignBottom);
    // The lines sit on the categories' positions through an axis of their own.
    auto* xLine = new QValueAxis;
    // Category i is centred on i and one unit wide, so 3 weeks span -0.5 to 2.5. With no weeks the
    // range still covers the one blank category.
    xLine->setRange(-0.5, double(std::max<size_t>(c.Weeks.size(), 1)) - 0.5);
    xLine->setVisible(false);
    chart.addAxis(xLine, Qt::AlignBottom);
    auto* y = new QValueAxis;
    y->setRange(0, 100);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(Message(ReportMsg::ScoreAxis));
    chart.addAxis(y, Qt::AlignLeft);

    static const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                      QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                      QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
    int colour = 0;
    for (const TReviewChart::TLine& line : c.Lines) {
        auto* s = new QLineSeries;
        const bool floor = line.OperatorNumber == 0;
        s->setName(floor ? Message(ReportMsg::AllOperators) : QString::number(line.OperatorNumber));
        // Only operators advance the colour; the ninth one gets the first colour again.
        QPen pen(floor ? QColor(0x55, 0x55, 0x55) : kColours[colour++ % std::size(kColours)]);
        pen.setWidthF(floor ? 3.5 : 2);
        if (floor)
            pen.setStyle(Qt::DashLine);
        s->setPen(pen);
        s->setPointsVisible(true);
        for (const auto& [week, share] : line.Points)
            s->append(double(week), share * 100.0);
        chart.addSeries(s);
        s->attachAxis(xLine);
        s->attachAxis(y);
    }
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->setVisible(!c.Lines.empty());
    chart.setAnimationOptions(QChart::NoAnimation);
}

} // namespace ScoresChart
