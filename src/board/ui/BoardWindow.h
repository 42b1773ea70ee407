#pragma once

#include "BoardModel.h"
#include "BoardSwitch.h"
#include "BoardTiles.h"

#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;

// The floor board: a summary line, one tile per operator workstation and the switch panel with
// every configured node. It draws the model and hands the supervisor's choices to the main
// window through its signals; it changes nothing itself.
class TBoardWindow : public QWidget
{
    Q_OBJECT
public:
    // Changes are drawn at most this often; a flood of ownership changes costs one repaint.
    static constexpr int kRepaintInterval = 250;
    static constexpr int kClockInterval = 1000;

    explicit TBoardWindow(TBoardModel& model, QWidget* parent = nullptr);

    TBoardModel& Model() { return m_model; }
    // The workstation selected, -1 when there are no tiles.
    int32_t Selected() const;
    void Select(int32_t workstation);
    // Draws what changed in the model since the last call; the repaint timer calls it.
    void Refresh();
    // Picture of an operator's screen for its tile; a null image with failed true marks the
    // tile's picture as missing.
    void SetMiniature(int32_t workstation, const QImage& image, bool failed);
    QImage Miniature(int32_t workstation) const;
    // The workstations present whose tiles are at least partly in view.
    QList<int32_t> TilesInView() const;
    QRect TileRect(int32_t workstation) const; // in this window's coordinates; empty when none
    QString SummaryText() const;
    // The text shown for a node when it is pointed at or selected.
    QString NodeText(int32_t node) const;
    // The tile's menu, built for workstation at each opening.
    QMenu* TileMenu(int32_t workstation);
    TBoardTiles* TilesWidget() const { return m_tiles; }
    TBoardSwitch* SwitchWidget() const { return m_switch; }
    QScrollArea* TilesArea() const { return m_tilesArea; }
    int Repaints() const { return m_repaints; }
    // The order of the tiles: the sort chosen above them, the filter typed, the groups set.
    const TBoardOrder& Order() const { return m_order; }
    void SetSort(TBoardOrder::Sort sort);
    void SetGroups(std::vector<TBoardOrder::GroupSpec> groups);
    void SetFilter(const QString& text);
    // Miniatures on: tiles keep room for their picture; off: a tile is as tall as its text.
    void SetMiniatures(bool on);
    // For the alerts: a tile's background while its workstation has an alert (an invalid colour
    // for none; the caller blinks it by answering differently and calling UpdateTile), and the
    // strip of open alerts, placed above the tiles (the window takes it over).
    void SetAlertColor(std::function<QColor(int32_t workstation)> color);
    void UpdateTile(int32_t workstation);
    void SetAlertStrip(QWidget* strip);
    // The alerts: a widget of their own between the summary line and the tiles (the strip), and
    // the colour that marks a workstation's tile header and frame and the summary line; an
    // invalid colour marks nothing. The alerts redraw the tiles when their marks change.
    void AddAboveTiles(QWidget* widget) { SetAlertStrip(widget); }
    using AlertMark = std::function<QColor(int32_t workstation)>;
    void SetAlertMark(AlertMark mark);
    QColor AlertMarkOf(int32_t workstation) const;
    void SetSummaryMark(const QColor& background);

signals:
    // After each repaint that found changes; the wallboard follows the same model through it.
    void modelChanged(const TBoardModel::Changes& changes);
    void sortChosen(TBoardOrder::Sort sort);
    void controlRequested(int32_t workstation, bool accompany);
    void callRequested(int32_t workstation);
    void recordingToggled(int32_t workstation);
    void archiveRequested(int32_t operatorNumber);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TBoardTiles;
    friend class TBoardSwitch;
    void OpenTileMenu(int32_t workstation, const QPoint& globalPos);
    void MoveSelection(int dx, int dy);
    void FitSwitchPanel();
    void Reorder(bool tilesChanged);

    TBoardModel& m_model;
    TBoardOrder m_order;
    QComboBox* m_sortBox = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QLabel* m_summary = nullptr;
    QScrollArea* m_tilesArea = nullptr;
    TBoardTiles* m_tiles = nullptr;
    QScrollArea* m_switchArea = nullptr;
    TBoardSwitch* m_switch = nullptr;
    QLabel* m_nodeInfo = nullptr;
    QMenu* m_menu = nullptr;
    QTimer m_repaint;
    QTimer m_clock;
    int m_repaints = 0;
};
