#include "WaveBar.h"

#include <QPainter>

void TWaveBar::SetPeaks(std::vector<uint8_t> peaks)
{
    m_peaks = std::move(peaks);
    update();
}

void TWaveBar::SetLoop(int64_t start, int64_t end)
{
    m_loopStart = start;
    m_loopEnd = end;
    update();
}

void TWaveBar::paintEvent(QPaintEvent* event)
{
    if (m_peaks.empty()) {
        QProgressBar::paintEvent(event);
        PaintLoop();
        return;
    }
    PaintOutline();
    PaintLoop();
}

// The loop as a band with its ends marked; only its start while its end is not yet set.
void TWaveBar::PaintLoop()
{
    const int range = maximum() - minimum();
    if (m_loopStart < 0 || range <= 0)
        return;
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const auto xOf = [&](int64_t v) { return r.left() + int((v - minimum()) * r.width() / range); };
    const QColor edge(0xc0, 0x30, 0x30);
    const int x1 = xOf(m_loopStart);
    if (m_loopEnd > m_loopStart) {
        const int x2 = xOf(m_loopEnd);
        QColor band = edge;
        band.setAlpha(50);
        p.fillRect(QRect(x1, r.top(), std::max(1, x2 - x1), r.height()), band);
        p.setPen(QPen(edge, 2));
        p.drawLine(x2, r.top(), x2, r.bottom());
    }
    p.setPen(QPen(edge, 2));
    p.drawLine(x1, r.top(), x1, r.bottom());
}

void TWaveBar::PaintOutline()
{
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int range = maximum() - minimum();
    const int playedX = range > 0 ? r.left() + int(int64_t(value() - minimum()) * r.width() / range) : r.left();
    p.fillRect(QRect(r.left(), r.top(), playedX - r.left(), r.height()), palette().highlight().color().lighter(170));
    const int middle = r.center().y();
    const int half = std::max(1, r.height() / 2 - 1);
    const QColor played = palette().highlight().color().darker(120);
    const QColor ahead = palette().text().color();
    for (int x = r.left(); x <= r.right(); ++x) {
        const size_t i = size_t(int64_t(x - r.left()) * int64_t(m_peaks.size()) / std::max(1, r.width()));
        const int h = std::max(1, m_peaks[std::min(i, m_peaks.size() - 1)] * half / 255);
        p.setPen(x < playedX ? played : ahead);
        p.drawLine(x, middle - h, x, middle + h);
    }
}
