#pragma once

#include <QProgressBar>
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
    // The loop being listened to, in the bar's units (-1: not set), drawn over the outline.
    void SetLoop(int64_t start, int64_t end);
    int64_t LoopStart() const { return m_loopStart; }
    int64_t LoopEnd() const { return m_loopEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintOutline();
    void PaintLoop();

    std::vector<uint8_t> m_peaks;
    int64_t m_loopStart = -1;
    int64_t m_loopEnd = -1;
};
