#include "AlertStrip.h"

#include "uTranslatorStrings.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// White on this red reads at 5.9:1, and the red stands 5.9:1 against the white tiles.
const QColor TAlertStrip::kAlertColor(0xC0, 0x10, 0x10);
const QColor TAlertStrip::kAlertText(Qt::white);

namespace {
QString Clock(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

TAlertStrip::TAlertStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AlertStrip"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    Fit();
}

void TAlertStrip::SetAlerts(const std::vector<AlertRecord>& open)
{
    const int64_t selected = SelectedId();
    m_alerts = open;
    m_selected = m_alerts.empty() ? -1 : 0;
    for (int i = 0; i < Count(); ++i)
        if (m_alerts[size_t(i)].Id == selected)
            m_selected = i;
    Fit();
    SelectRow(m_selected);
    update();
}

void TAlertStrip::SetBlinkOn(bool on)
{
    if (m_blinkOn == on)
        return;
    m_blinkOn = on;
    for (const AlertRecord& r : m_alerts)
        if (!r.Acknowledged()) {
            update();
            break;
        }
}

int64_t TAlertStrip::SelectedId() const
{
    return m_selected >= 0 && m_selected < Count() ? m_alerts[size_t(m_selected)].Id : 0;
}

void TAlertStrip::SelectRow(int row)
{
    if (m_alerts.empty()) {
        m_selected = -1;
        return;
    }
    m_selected = std::clamp(row, 0, Count() - 1);
    if (m_selected < m_first)
        m_first = m_selected;
    if (m_selected >= m_first + kMaxRows)
        m_first = m_selected - kMaxRows + 1;
    m_first = std::clamp(m_first, 0, std::max(0, Count() - kMaxRows));
    update();
}

QString TAlertStrip::RowText(int row) const
{
    if (row < 0 || row >= Count())
        return QString();
    const AlertRecord& r = m_alerts[size_t(row)];
    const QString who = r.Workstation < 0
                            ? Message(393)
                            : Message(390).arg(r.Workstation).arg(r.OperatorNumber).arg(r.OperatorName.trimmed());
    QString text = Clock(r.RaisedMs) + QStringLiteral("   ") + AlertRuleText(r.Rule) + QStringLiteral("   ") + who;
    if (r.Acknowledged())
        text += QStringLiteral("   — ") + Message(391).arg(Clock(r.AcknowledgedMs)).arg(r.AcknowledgedBy);
    return text;
}

int TAlertStrip::RowHeight() const
{
    return fontMetrics().height() + 6;
}

QRect TAlertStrip::RowRect(int row) const
{
    if (row < m_first || row >= m_first + kMaxRows || row >= Count())
        return QRect();
    return QRect(0, (row - m_first) * RowHeight(), width(), RowHeight());
}

QColor TAlertStrip::MarkColor(const AlertRecord* alert, bool blinkOn)
{
    if (!alert || (!alert->Acknowledged() && !blinkOn))
        return QColor();
    return kAlertColor;
}

QSize TAlertStrip::sizeHint() const
{
    return {400, std::min(Count(), kMaxRows) * RowHeight()};
}

void TAlertStrip::Fit()
{
    setFixedHeight(std::min(Count(), kMaxRows) * RowHeight());
    setVisible(Count() > 0);
}

void TAlertStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int row = m_first; row < Count() && row < m_first + kMaxRows; ++row) {
        const AlertRecord& r = m_alerts[size_t(row)];
        const QRect rect = RowRect(row);
        // Not acknowledged: the alert colour and the plain face in turn. Acknowledged: steady
        // in the alert colour's text on the face, so it stays marked without calling for a look.
        const bool lit = !r.Acknowledged() && m_blinkOn;
        p.fillRect(rect, lit ? kAlertColor : palette().base().color());
        p.setPen(lit ? kAlertText : kAlertColor.darker(130));
        p.drawText(rect.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(RowText(row), Qt::ElideRight, rect.width() - 16));
        if (row == m_selected) {
            p.setPen(QPen(hasFocus() ? palette().highlight().color() : palette().mid().color(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect.adjusted(1, 1, -1, -1));
        }
        p.setPen(palette().mid().color());
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    // More than the strip shows: how many more, at the right of the last row shown.
    const int hidden = Count() - kMaxRows;
    if (hidden > 0) {
        const QRect last = RowRect(m_first + kMaxRows - 1);
        const QString more = MoreText();
        const int w = fontMetrics().horizontalAdvance(more) + 16;
        const QRect box(last.right() - w, last.top() + 2, w - 2, last.height() - 4);
        p.fillRect(box, palette().base());
        p.setPen(palette().text().color());
        p.drawText(box, Qt::AlignCenter, more);
    }
}

QString TAlertStrip::MoreText() const
{
    const int hidden = Count() - kMaxRows;
    return hidden > 0 ? Message(395).arg(hidden) : QString();
}

void TAlertStrip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SelectRow(m_selected - 1);
        break;
    case Qt::Key_Down:
        SelectRow(m_selected + 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (SelectedId() > 0)
            emit acknowledgeRequested(SelectedId());
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TAlertStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int row = m_first; row < Count() && row < m_first + kMaxRows; ++row)
        if (RowRect(row).contains(event->position().toPoint())) {
            SelectRow(row);
            setFocus();
            emit acknowledgeRequested(m_alerts[size_t(row)].Id);
            return;
        }
}
