#pragma once

#include "BoardModel.h"
#include "BoardOrder.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <functional>

class QScrollArea;

// The tiles' grid, painted in one widget so a change repaints only its own tile. The order and
// the group headers come from a TBoardOrder; the board and the wallboard each have one.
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

    // view: the scroll area the tiles sit in (their room), or none when they fill their widget.
    TBoardTiles(const TBoardModel& model, const TBoardOrder& order, QScrollArea* view = nullptr);

    // With miniatures off a tile is only as tall as its text.
    void SetMiniatures(bool on);
    bool Miniatures() const { return m_miniatures; }
    // Lays the tiles out again when the lines one of these workstations' tiles needs changed.
    void FollowLines(const QSet<int32_t>& workstations);
    // A group's header and its figures.
    struct Header
    {
        QRect Rect;
        QString Text;
    };
    const std::vector<Header>& Headers() const { return m_headers; }
    // The shown tiles' model indices in reading order.
    const std::vector<int>& ShownOrder() const { return m_shown; }
    // The text a node's line says in the tooltip; the board gives its own.
    std::function<QString(int32_t node)> NodeText;
    // Draws an alert's colour on a tile; empty when no alert. Set by whoever follows the alerts.
    std::function<QColor(int32_t workstation)> AlertColor;
    // An alert's mark: the header and the frame of the tile take it (invalid: no alert).
    std::function<QColor(int32_t workstation)> AlertMark;

    int Columns() const { return m_grid.Columns; }
    QRect TileRect(int index) const;
    int IndexAt(const QPoint& pos) const;
    void Relayout();
    // The tile beside index in reading order (dx) or a row up or down (dy); -1 when none.
    int Neighbour(int index, int dx, int dy) const;
    int32_t m_selected = -1;
    QHash<int32_t, QImage> m_pictures; // miniatures by workstation
    QSet<int32_t> m_pictureFailed;
    QSize m_screenShape = kScreenShape;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Everything the tile says, unshortened, for its tooltip.
    QString TileText(int index) const;
    // The state's mark: busy filled, idle a ring, away a dashed ring, a blocked line crossed.
    enum class Mark { Busy, Idle, Away, Blocked };
    Mark MarkOf(int index) const;
    static QColor MarkColor(Mark mark);

signals:
    void tileClicked(int32_t workstation, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     const QPoint& globalPos);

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
    int CompactHeight(int lines) const;
    std::vector<int> LineCounts() const; // the band's lines each tile needs, by model index
    int CompactContent(int columns, const std::vector<int>& counts) const;
    int HeaderHeight() const;
    bool Headed() const;
    Grid CompactGridFor(const QSize& area, const std::vector<int>& counts) const;
    QSize ViewArea() const;
    int ContentHeight(const Grid& grid) const;
    void Place();
    void PaintTile(class QPainter& p, int index);
    const TBoardModel& m_model;
    const TBoardOrder& m_order;
    QScrollArea* m_view = nullptr;
    bool m_miniatures = false;
    std::vector<int> m_counts; // the band's lines of each compact tile, by model index
    Grid m_grid;
    std::vector<QRect> m_rects; // by model index; empty when not shown
    std::vector<int> m_shown;
    std::vector<int> m_row;    // by shown position: row in the grid
    std::vector<int> m_column; // by shown position
    std::vector<Header> m_headers;
    int m_height = 0;
};
