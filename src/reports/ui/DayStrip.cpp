/*
 * Draws an operator's day as lanes of bars under an hour axis and answers tooltips about them.
 * SetReport stores only a pointer, so the report must outlive the strip or be replaced by null
 * first, and SetReport has to be called again when the report's contents change. Painting goes
 * through Render, which takes its size from the given area and not from the widget, while TipAt
 * turns a mouse position in the widget back into a lane and a time. Both rely on BarsArea and the
 * row constants, so geometry changed in one of them must be changed in the other.
 */
#include "DayStrip.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kRowHeight = 28;
constexpr int kRowGap = 6;
constexpr int kAxisHeight = 22;
constexpr int kLabelWidth = 110;

// Both arrays are indexed by the segment's Row converted to int, so their order has to follow the
// lanes of TOperatorDayReport.
const int kLaneTitles[TOperatorDayReport::kLaneCount] = {ReportMsg::Presence, ReportMsg::Calls, ReportMsg::Recorded,
                                                         ReportMsg::Intercom};
const QColor kLaneColours[TOperatorDayReport::kLaneCount] = {QColor(0x8f, 0xc9, 0x8f), QColor(0x4a, 0x7e, 0xbb),
                                                             QColor(0xc0, 0x39, 0x2b), QColor(0xd9, 0x8c, 0x1e)};

} // namespace

TDayStrip::TDayStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DayStrip"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TDayStrip::SetReport(const TOperatorDayReport* report)
{
    m_report = report;
    update();
}

QSize TDayStrip::sizeHint() const
{
    // With four lanes this is 22 + 4 * (28 + 6) + 8 = 166 pixels; the vertical size policy is
    // fixed, so a layout keeps to it.
    return {800, kAxisHeight + TOperatorDayReport::kLaneCount * (kRowHeight + kRowGap) + 8};
}

QSize TDayStrip::minimumSizeHint() const
{
    return {kLabelWidth + 200, sizeHint().height()};
}

QRect TDayStrip::BarsArea(const QRect& area) const
{
    // An area of 800 by 166 at the origin leaves bars 682 pixels wide, starting at x 110 and y 22.
    return area.adjusted(kLabelWidth, kAxisHeight, -8, -4);
}

void TDayStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Render(p, rect());
}

void TDayStrip::Render(QPainter& p, const QRect& area) const
{
    // The painter belongs to the caller, who may go on drawing with it, so each way out of this
    // method restores it.
    p.save();
    p.fillRect(area, palette().base());
    const QRect bars = BarsArea(area);
    p.setPen(palette().text().color());
    for (int lane = 0; lane < TOperatorDayReport::kLaneCount; ++lane) {
        const QRect label(area.left() + 4, bars.top() + lane * (kRowHeight + kRowGap), kLabelWidth - 8, kRowHeight);
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, Message(kLaneTitles[lane]));
        p.fillRect(QRect(bars.left(), label.top(), bars.width(), kRowHeight), QColor(0xf2, 0xf2, 0xf2));
    }
    // The labels and the empty lanes are already drawn by now. A period without length stops here,
    // before its span becomes a divisor.
    if (!m_report || !m_report->From().isValid() || m_report->From() >= m_report->To()) {
        p.restore();
        return;
    }
    const double span = double(m_report->From().secsTo(m_report->To()));
    // Maps a time to a pixel in proportion to the period: noon of a 24-hour period starting at
    // midnight lands 341 pixels into bars 682 wide.
    auto x = [&](const QDateTime& t) {
        return bars.left() + int(double(m_report->From().secsTo(t)) / span * bars.width());
    };

    // Hour marks, as many as fit: every hour, or every few over a long period.
    const QDateTime firstLocal = m_report->From().toLocalTime();
    // The first mark is the first full hour not before the start: a period from 08:20 begins at
    // 08:00 here and is moved on to 09:00.
    QDateTime tick(firstLocal.date(), QTime(firstLocal.time().hour(), 0));
    if (tick < firstLocal)
        tick = tick.addSecs(3600);
    const int hours = int(span / 3600.0);
    // Each mark gets at least 48 pixels. For 24 hours over 682 pixels, 24 * 48 / 682 is 1.69,
    // rounded up to a mark every 2 hours. The step is tested against the hour of the day, so the
    // marks fall on the same hours each day and midnight is always among them.
    const int step = std::max(1, int(std::ceil(hours * 48.0 / std::max(bars.width(), 1))));
    const bool days = span > 36 * 3600.0;
    p.setPen(QColor(0x90, 0x90, 0x90));
    for (int i = 0; tick < m_report->To(); tick = tick.addSecs(3600), ++i) {
        if (tick.time().hour() % step != 0)
            continue;
        const int tx = x(tick.toUTC());
        p.drawLine(tx, bars.top() - 4, tx, bars.bottom());
        const QString text = days && tick.time().hour() == 0 ? tick.toString(QStringLiteral("dd.MM"))
                                                             : tick.toString(QStringLiteral("HH"));
        p.drawText(QRect(tx - 30, area.top() + 2, 60, kAxisHeight - 6), Qt::AlignCenter, text);
    }
    for (const TOperatorDayReport::Segment& s : m_report->Segments()) {
        const int lane = int(s.Row);
        const int top = bars.top() + lane * (kRowHeight + kRowGap);
        const int left = x(s.Start);
        // A segment of a few seconds would round to no width at all, so two pixels are the least.
        const int width = std::max(2, x(s.End) - left);
        QRect r(left, top + 3, width, kRowHeight - 6);
        QColor colour = kLaneColours[lane];
        if (s.Waiting)
            colour = colour.lighter(170);
        p.fillRect(r, colour);
        if (s.StartBound)
            p.fillRect(QRect(r.left(), r.top(), std::min(r.width(), 6), r.height()),
                       QBrush(colour.darker(160), Qt::BDiagPattern));
        // A label that does not fit with 6 pixels to spare is left out; the tooltip still gives
        // it.
        if (r.width() > p.fontMetrics().horizontalAdvance(s.Label) + 6) {
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, s.Label);
        }
    }
    p.restore();
}

QString TDayStrip::TipAt(const QPoint& pos) const
{
    if (!m_report || m_report->From() >= m_report->To())
        return {};
    const QRect bars = BarsArea(rect());
    // The gap under a row counts as part of that row, because the division is by height and gap
    // together.
    const int lane = (pos.y() - bars.top()) / (kRowHeight + kRowGap);
    if (pos.x() < bars.left() || lane < 0 || lane >= TOperatorDayReport::kLaneCount)
        return {};
    const double span = double(m_report->From().secsTo(m_report->To()));
    const QDateTime at = m_report->From().addSecs(qint64(double(pos.x() - bars.left()) / bars.width() * span));
    // The position is rounded to the start of its pixel, so a segment may begin up to one pixel's
    // worth of time later and still match, about 126 seconds for a day over 682 pixels. Where
    // segments overlap, the first in the report's order wins.
    for (const TOperatorDayReport::Segment& s : m_report->Segments())
        if (int(s.Row) == lane && s.Start <= at.addSecs(qint64(span / bars.width())) && at <= s.End)
            return QStringLiteral("%1 %2–%3 %4")
                .arg(Message(kLaneTitles[lane]), s.Start.toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                     s.End.toLocalTime().toString(QStringLiteral("HH:mm:ss")), s.Label);
    return {};
}

bool TDayStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // The event counts as handled even without a tip, so it does not travel on to the parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}
