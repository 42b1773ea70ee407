#pragma once

#include "BoardModel.h"
#include "BoardOrder.h"
#include "WallboardFigures.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

class IHistoryQueries;
class QLabel;
class QScrollArea;
class TBoardTiles;

// The wallboard "Табло": a window of its own for a second monitor or a television, full screen,
// never a child of the main window. Large figures of the floor over the compact tiles of every
// workstation, the longest call first. It reads the board's model, which the board's window
// drives: Follow is given the changes the board took. It needs no keys; Esc closes it.
class TWallboard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFiguresInterval = 1000;
    // How often the day's calls are asked of the history.
    static constexpr int kHistoryInterval = 60'000;
    // The figures' pixel height on a 1920 × 1080 screen; smaller screens scale it down.
    static constexpr int kFigureHeight = 56;

    explicit TWallboard(const TBoardModel& model);
    ~TWallboard() override;

    // Shows it full screen on screen index (of QGuiApplication::screens()); the first screen
    // when there is no such screen.
    void ShowOnScreen(int index);
    // The history the day's figures come from; null: they show "—". Not owned; must outlive this.
    void SetHistory(IHistoryQueries* history);
    // The open alerts' count, from whoever follows the alerts; -1: not known ("—").
    void SetOpenAlerts(int count);
    // Draws an alert's colour on a tile (as on the board); an invalid colour for none.
    void SetAlertColor(std::function<QColor(int32_t workstation)> color);
    void UpdateTile(int32_t workstation);
    // The alerts' mark of a tile's header and frame, as on the board (invalid: none).
    void SetAlertMark(std::function<QColor(int32_t workstation)> mark);
    // The board took these changes of the model.
    void Follow(const TBoardModel::Changes& changes);
    // Asks the history now (the timer does every kHistoryInterval); the answer comes later.
    void AskHistory();

    // For the tests: what it shows.
    QString FigureText(const QString& name) const;
    QLabel* Figure(const QString& name) const;
    TBoardTiles* TilesWidget() const { return m_tiles; }
    const TBoardOrder& Order() const { return m_order; }
    int Updates() const { return m_updates; }

signals:
    void historyAnswered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateFigures();
    void ApplyCalls(std::optional<TWallboardCalls> calls);
    void Reorder(bool tilesChanged);

    const TBoardModel& m_model;
    TBoardOrder m_order;
    QScrollArea* m_area = nullptr;
    TBoardTiles* m_tiles = nullptr;
    QHash<QString, QLabel*> m_figures;
    QTimer m_clock;
    QTimer m_historyTimer;
    IHistoryQueries* m_history = nullptr;
    std::optional<TWallboardCalls> m_calls;
    int m_openAlerts = -1;
    int m_updates = 0;
    // Shared with the history's worker, which drops its answer once the window has gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> m_asking = std::make_shared<std::atomic<bool>>(false);
};
