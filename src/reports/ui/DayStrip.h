#pragma once

#include "OperatorDayReport.h"

#include <QWidget>

// The operator's day as a strip: one row each for presence, line holdings, recording and the
// intercom, time running left to right over the period with the hours marked. A holding whose
// start is only a bound is drawn with a hatched start; one still going reaches the period's end.
class TDayStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TDayStrip(QWidget* parent = nullptr);

    void SetReport(const TOperatorDayReport* report);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Paints into any device (the window, a PDF page) at the given size.
    void Render(QPainter& p, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect BarsArea(const QRect& area) const;
    QString TipAt(const QPoint& pos) const;

    const TOperatorDayReport* m_report = nullptr;
};
