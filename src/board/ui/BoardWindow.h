#pragma once

#include "BoardModel.h"

#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QScrollArea;
class TBoardTiles;
class TBoardSwitch;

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
    // A widget of its own between the summary line and the tiles (the alert strip).
    void AddAboveTiles(QWidget* widget);
    // The alerts' colour of a workstation's tile header and of the summary line; an invalid
    // colour marks nothing. The alerts redraw the tiles when their marks change.
    using AlertMark = std::function<QColor(int32_t workstation)>;
    void SetAlertMark(AlertMark mark) { m_alertMark = std::move(mark); }
    QColor AlertMarkOf(int32_t workstation) const { return m_alertMark ? m_alertMark(workstation) : QColor(); }
    void SetSummaryMark(const QColor& background);

signals:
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

    TBoardModel& m_model;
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
    AlertMark m_alertMark;
};

// The tiles' grid, painted in one widget so a change repaints only its own tile.
class TBoardTiles : public QWidget
{
    Q_OBJECT
public:
    // Tiles grow with the room there is, between these bounds; below the smallest the grid
    // scrolls instead of shrinking further.
    static constexpr int kMinTileWidth = 150;
    static constexpr int kMaxTileWidth = 480;
    static constexpr int kMaxPictureWidth = kMaxTileWidth - 4; // the miniatures are kept at most this wide
    static constexpr int kMinTileHeight = 112;
    static constexpr int kGap = 4;
    // Lines kept under the header for the marks and the lines held, so a tile's picture does not
    // jump with every call; more lines take room from the picture.
    static constexpr int kBandLines = 2;
    // The shape a tile's picture is given room for until the first picture tells the screens' own.
    static constexpr QSize kScreenShape{4, 3};

    struct Grid
    {
        int Columns = 1;
        QSize Tile{kMinTileWidth, kMinTileHeight};
    };
    // The largest tiles that let count tiles fit in area, or the smallest ones when they cannot.
    Grid GridFor(int count, const QSize& area) const;

    // Where a tile draws its parts, and its texts as they fit there.
    struct Parts
    {
        QRect Head;
        QRect Title;
        QRect Marker;
        QRect Band;    // the marks and the lines held
        QRect Picture; // the miniature as drawn; empty without one
        QRect Note;    // where a failed picture is said; empty when it did not fail
        QString TitleShown;
        QStringList BandShown;
    };
    Parts PartsOf(int index) const;

    explicit TBoardTiles(TBoardWindow& board);

    int Columns() const { return m_grid.Columns; }
    QRect TileRect(int index) const;
    int IndexAt(const QPoint& pos) const;
    void Relayout();
    int32_t m_selected = -1;
    QHash<int32_t, QImage> m_pictures; // miniatures by workstation
    QSet<int32_t> m_pictureFailed;
    QSize m_screenShape = kScreenShape;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Everything the tile says, unshortened, for its tooltip.
    QString TileText(int index) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TextLine
    {
        QString Text;
        QColor Color;
    };
    std::vector<TextLine> Lines(int index) const;
    int NaturalHeight(int tileWidth) const;
    QSize ViewArea() const;
    int ContentHeight(const Grid& grid) const;
    void PaintTile(class QPainter& p, int index);
    TBoardWindow& m_board;
    Grid m_grid;
};

// Every configured node as one small cell coloured by its owner, grouped by type and direction.
class TBoardSwitch : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCell = 6;
    static constexpr int kPitch = 7;
    static constexpr int kLabelWidth = 120;
    static constexpr int kGroupGap = 2;
    static constexpr int kBlockGap = 12;

    explicit TBoardSwitch(TBoardWindow& board);

    void Relayout();
    QRect CellRect(int32_t node) const; // empty for a node that is not shown
    int32_t NodeAt(const QPoint& pos) const;
    int ContentHeight(int width) const;
    int32_t m_selectedNode = -1;
    static QColor ColorOf(TBoardModel::OwnerKind kind);

    // A text the panel draws: the colour legend's and the groups' names.
    struct Label
    {
        QRect Rect;
        QString Text;
        QString Shown; // as it fits in Rect
    };
    QList<Label> Labels() const;
    QRect LegendSwatch(TBoardModel::OwnerKind kind) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return ContentHeight(width); }

signals:
    void nodeSelected(int32_t node);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One group's place: its label and the grid of its cells.
    struct Block
    {
        QRect Label;
        QString Text;
        QPoint Origin; // the first cell
        int PerRow = 1;
        int Rows = 1;
        size_t Group = 0;
    };
    // Small groups share a row; a group longer than what is left of the row starts its own and
    // wraps under its label.
    std::vector<Block> LayOut(const std::vector<TBoardModel::Group>& groups, int width, int* height) const;
    struct LegendItem
    {
        TBoardModel::OwnerKind Kind;
        QRect Swatch;
        Label Name;
    };
    // The legend wraps between its items, never inside one; bottom is where it ends.
    std::vector<LegendItem> LegendFor(int width, int* bottom) const;
    TBoardWindow& m_board;
    std::vector<LegendItem> m_legend;
    int m_legendBottom = 0;
    std::vector<TBoardModel::Group> m_groups;
    std::vector<QPoint> m_cellAt; // by node; (-1, -1) for nodes not shown
    std::vector<Block> m_blocks;
    int m_height = 0;
    int m_laidOutWidth = -1;
};
