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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint8_t> m_peaks;
};
