#pragma once

#include "AlertRecord.h"

#include <QColor>
#include <QWidget>
#include <vector>

// The open alerts above the board's tiles, newest first, one line each: the time raised, the
// rule, the workstation and its operator. An alert not yet acknowledged blinks with the header
// line's blink; Enter or a click acknowledges the one selected (the strip only asks, through
// acknowledgeRequested; the rules decide). Hidden while no alert is open.
class TAlertStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 4; // more scroll with the selection
    static const QColor kAlertColor;   // the tiles', the summary's and the strip's alert colour
    static const QColor kAlertText;

    explicit TAlertStrip(QWidget* parent = nullptr);

    // The open alerts, newest first; the selection stays with its alert while it is open.
    void SetAlerts(const std::vector<AlertRecord>& open);
    // The blink's phase: on shows the alert colour, off the plain face.
    void SetBlinkOn(bool on);
    bool BlinkOn() const { return m_blinkOn; }
    int Count() const { return int(m_alerts.size()); }
    int64_t SelectedId() const;
    int SelectedRow() const { return m_selected; }
    void SelectRow(int row);
    QString RowText(int row) const;
    QRect RowRect(int row) const; // empty when the row is scrolled away
    // "ещё N" while more alerts are open than the strip shows; empty otherwise.
    QString MoreText() const;
    // The alert colour for a mark that blinks until acknowledged: invalid in the blink's off phase.
    static QColor MarkColor(const AlertRecord* alert, bool blinkOn);

    QSize sizeHint() const override;

signals:
    void acknowledgeRequested(int64_t id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int RowHeight() const;
    void Fit();

    std::vector<AlertRecord> m_alerts;
    int m_selected = -1;
    int m_first = 0; // the first row shown
    bool m_blinkOn = true;
};
