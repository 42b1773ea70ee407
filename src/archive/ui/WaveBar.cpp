/*
 * Paints a progress bar that, once it has peaks, shows them as an outline with the played part
 * shaded. The setters store their data and ask for a repaint; the drawing happens in paintEvent,
 * which lays the background first and then marks, loop and notice over it, so a later layer covers
 * an earlier one. Positions share the bar's minimum-to-maximum units and are scaled to pixels at
 * paint time, so a resize needs no new data.
 */
#include "WaveBar.h"

#include <QPainter>
#include <algorithm>

void TWaveBar::SetPeaks(std::vector<uint8_t> peaks)
{
    m_peaks = std::move(peaks);
    update();
}

void TWaveBar::SetSilences(std::vector<std::pair<int64_t, int64_t>> silences)
{
    m_silences = std::move(silences);
    update();
}

void TWaveBar::SetNotice(const QString& text)
{
    m_notice = text;
    update();
}

void TWaveBar::PaintNotice()
{
    if (m_notice.isEmpty())
        return;
    // Each painting method has a QPainter of its own that ends on return. Qt allows one active
    // painter per widget, so these methods run one after another and must not be nested.
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QRect r = rect().adjusted(4, 2, -4, -2);
    const QRect text = p.fontMetrics().boundingRect(r, Qt::AlignRight | Qt::AlignTop, m_notice).adjusted(-3, 0, 3, 0);
    p.fillRect(text, QColor(255, 255, 224, 230));
    p.setPen(QColor(0x60, 0x40, 0x00));
    p.drawText(text, Qt::AlignCenter, m_notice);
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
        // Without peaks the base class draws the bar. PaintOutline must not run then, since it
        // looks up m_peaks.size() - 1.
        QProgressBar::paintEvent(event);
        PaintMarks();
        PaintLoop();
        PaintNotice();
        return;
    }
    PaintOutline();
    PaintMarks();
    PaintLoop();
    PaintNotice();
}

void TWaveBar::SetMarks(std::vector<std::pair<int64_t, int64_t>> marks)
{
    m_marks = std::move(marks);
    update();
}

void TWaveBar::SetDragSpan(int64_t start, int64_t end)
{
    // A drag to the left arrives with its ends swapped: (900, 400) is kept as 400 to 900. The pair
    // (-1, -1) stays as it is and means no drag.
    m_dragStart = std::min(start, end);
    m_dragEnd = std::max(start, end);
    update();
}

// Notes in blue, apart from the loop's red: a mark with a small flag at the top, a span as a
// band along the bar's lower half so the outline stays readable.
void TWaveBar::PaintMarks()
{
    const int range = maximum() - minimum();
    if (range <= 0 || (m_marks.empty() && m_dragStart < 0))
        return;
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const auto xOf = [&](int64_t v) {
        // The clamp gives int64_t, so the product is 64 bits wide: 3,600,000 ms times 1000 pixels
        // would overflow an int. With a range of 0 to 1000 and 200 pixels, 250 lands 50 pixels
        // from the left; a note beyond the range sits on the edge.
        return r.left() + int((std::clamp<int64_t>(v, minimum(), maximum()) - minimum()) * r.width() / range);
    };
    const QColor note(0x20, 0x50, 0xc0);
    QColor band = note;
    band.setAlpha(70);
    const QRect lower(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2);
    for (const auto& [start, end] : m_marks) {
        const int x1 = xOf(start);
        if (end > start) {
            // At least two pixels, or a short span in a long recording would vanish.
            p.fillRect(QRect(x1, lower.top(), std::max(2, xOf(end) - x1), lower.height()), band);
        } else {
            p.setPen(QPen(note, 2));
            p.drawLine(x1, r.top(), x1, r.bottom());
            p.fillRect(QRect(x1, r.top(), 5, 4), note);
        }
    }
    if (m_dragStart >= 0 && m_dragEnd > m_dragStart) {
        QColor drag = note;
        drag.setAlpha(45);
        p.fillRect(QRect(xOf(m_dragStart), r.top(), std::max(2, xOf(m_dragEnd) - xOf(m_dragStart)), r.height()), drag);
    }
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
    // An end of -1 fails this test, which leaves only the start line. Zero is a valid start, hence
    // the check for below zero above.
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
    // Silence as a grey band with its outline pale, so the speech stands apart.
    std::vector<bool> silent(size_t(std::max(0, r.width() + 1)), false);
    if (range > 0) {
        for (const auto& [from, to] : m_silences) {
            const int x1 = r.left() + int((from - minimum()) * r.width() / range);
            const int x2 = r.left() + int((to - minimum()) * r.width() / range);
            p.fillRect(QRect(x1, r.top(), std::max(1, x2 - x1), r.height()), QColor(0, 0, 0, 22));
            // Limited to the drawn columns, because x - r.left() indexes the vector.
            for (int x = std::max(x1, r.left()); x < std::min(x2, r.right() + 1); ++x)
                silent[size_t(x - r.left())] = true;
        }
    }
    const int middle = r.center().y();
    const int half = std::max(1, r.height() / 2 - 1);
    const QColor played = palette().highlight().color().darker(120);
    const QColor ahead = palette().text().color();
    for (int x = r.left(); x <= r.right(); ++x) {
        // Spreads the peaks over the width by picking one per column: with 400 peaks on 200
        // pixels, column 50 shows peak 100 and every second peak is passed over.
        const size_t i = size_t(int64_t(x - r.left()) * int64_t(m_peaks.size()) / std::max(1, r.width()));
        // A peak of 255 reaches the full half height; a peak of 0 still gets 1, so quiet parts
        // show as a thin line.
        const int h = std::max(1, m_peaks[std::min(i, m_peaks.size() - 1)] * half / 255);
        QColor pen = x < playedX ? played : ahead;
        if (silent[size_t(x - r.left())])
            pen.setAlpha(90);
        p.setPen(pen);
        p.drawLine(x, middle - h, x, middle + h);
    }
}
