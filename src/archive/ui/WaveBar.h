#pragma once

#include <QProgressBar>
#include <QString>
#include <utility>
#include <vector>

// The playback bar: a plain bar until the playing recording's outline is known, then the outline
// with the played part shaded.
class TWaveBar : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    void SetPeaks(std::vector<uint8_t> peaks);
    bool HasPeaks() const { return !m_peaks.empty(); }
    // The stretches without speech, in the bar's units, drawn apart from the speech.
    void SetSilences(std::vector<std::pair<int64_t, int64_t>> silences);
    const std::vector<std::pair<int64_t, int64_t>>& Silences() const { return m_silences; }
    // A short notice over the bar (a skipped silence); empty clears it.
    void SetNotice(const QString& text);
    QString Notice() const { return m_notice; }
    // The loop being listened to, in the bar's units (-1: not set), drawn over the outline.
    void SetLoop(int64_t start, int64_t end);
    int64_t LoopStart() const { return m_loopStart; }
    int64_t LoopEnd() const { return m_loopEnd; }

    // The notes, in the bar's units: a moment (start == end) as a mark, a span as a band; and
    // the span being dragged for a new note (-1: none).
    void SetMarks(std::vector<std::pair<int64_t, int64_t>> marks);
    const std::vector<std::pair<int64_t, int64_t>>& Marks() const { return m_marks; }
    void SetDragSpan(int64_t start, int64_t end);
    std::pair<int64_t, int64_t> DragSpan() const { return {m_dragStart, m_dragEnd}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintOutline();
    void PaintLoop();
    void PaintNotice();
    void PaintMarks();

    std::vector<uint8_t> m_peaks;
    std::vector<std::pair<int64_t, int64_t>> m_silences;
    QString m_notice;
    int64_t m_loopStart = -1;
    int64_t m_loopEnd = -1;
    std::vector<std::pair<int64_t, int64_t>> m_marks;
    int64_t m_dragStart = -1;
    int64_t m_dragEnd = -1;
};
