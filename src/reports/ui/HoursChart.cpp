/*
 * Rebuilds a chart from an hours report, replacing its series and axes. Bars and line share the
 * point's index as their horizontal position: the bars through a category axis, the line through a
 * hidden numeric axis laid over it. Each also has its own vertical axis, as calls and minutes
 * differ in scale. Series are added to the chart before axes are attached to them, which Qt
 * requires.
 */
#include "HoursChart.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

namespace HoursChart {

void Fill(QChart& chart, const THoursReport& report)
{
    // The chart deletes its series itself, but removeAxis hands the axis back to the caller, hence
    // the delete. Without this, refilling the same chart would pile up axes.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes())
        chart.removeAxis(axis), delete axis;

    auto* calls = new QBarSet(Message(ReportMsg::Calls));
    calls->setColor(QColor(0x4a, 0x7e, 0xbb));
    auto* talk = new QLineSeries;
    talk->setName(Message(ReportMsg::TalkMinutes));
    talk->setColor(QColor(0xd9, 0x6b, 0x1e));
    QPen pen = talk->pen();
    pen.setWidth(2);
    talk->setPen(pen);
    QStringList labels;
    const std::vector<THoursReport::Point>& points = report.Points();
    // The bars are labelled with the hour alone (the table has the rest); many hours keep a
    // label each (the axis needs them distinct) but write only every few.
    const int every = points.size() > 30 ? int((points.size() + 23) / 24) : 1;
    // Up to 30 points all get their hour; 72 points give (72 + 23) / 24 = 3, so every third does.
    // Trailing blanks keep labels apart: the hour at index 27 gets one blank, unlike the same hour
    // at index 3, and the unwritten labels are blanks of differing length.
    for (size_t i = 0; i < points.size(); ++i) {
        *calls << double(points[i].Calls);
        talk->append(double(i), double(points[i].TalkSeconds) / 60.0);
        // Takes the two characters in front of the last three: a label ending in 08:00 gives 08.
        const QString hour = points[i].Label.right(5).left(2);
        labels << (i % size_t(every) == 0 ? hour + QString(int(i / 24), QLatin1Char(' '))
                                          : QString(int(i) + 1, QLatin1Char(' ')));
    }
    auto* bars = new QBarSeries;
    bars->append(calls);
    bars->setBarWidth(0.8);
    chart.addSeries(bars);
    chart.addSeries(talk);

    auto* x = new QBarCategoryAxis;
    x->append(labels);

    chart.addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);

    // A line series on a category axis needs its own value axis over the same positions.
    auto* xLine = new QValueAxis;
    // Category i is centred on i and half a unit wide to each side, so 24 points need -0.5 to
    // 23.5. With no points the range stays that of one category instead of collapsing.
    xLine->setRange(-0.5, double(std::max<size_t>(points.size(), 1)) - 0.5);
    xLine->setVisible(false);
    chart.addAxis(xLine, Qt::AlignBottom);
    talk->attachAxis(xLine);

    auto* yCalls = new QValueAxis;
    // A tenth of headroom is added above the highest bar, and the range is at least 1 so that a
    // period without calls still has a valid axis.
    yCalls->setRange(0, std::max<double>(1.0, double(report.MaxCalls()) * 1.1));
    yCalls->setLabelFormat(QStringLiteral("%d"));
    yCalls->setTitleText(Message(ReportMsg::Calls));
    yCalls->applyNiceNumbers();
    chart.addAxis(yCalls, Qt::AlignLeft);
    bars->attachAxis(yCalls);

    auto* yTalk = new QValueAxis;
    yTalk->setRange(0, std::max<double>(1.0, double(report.MaxTalkSeconds()) / 60.0 * 1.1));
    yTalk->setLabelFormat(QStringLiteral("%d"));
    yTalk->setTitleText(talk->name());
    yTalk->applyNiceNumbers();
    chart.addAxis(yTalk, Qt::AlignRight);
    talk->attachAxis(yTalk);

    chart.legend()->setAlignment(Qt::AlignTop);
    chart.setAnimationOptions(QChart::NoAnimation);
}

} // namespace HoursChart
