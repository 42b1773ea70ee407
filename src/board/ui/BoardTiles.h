#pragma once

#include "BoardModel.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>

class TBoardWindow;

// The tiles' grid, painted in one widget so a change repaints only its own tile.
class TBoardTiles : public QWidget
{
    Q_OBJECT
public:
    // Tiles grow with the room there is, between these bounds; below the smallest the grid
    // scrolls instead of shrinking further.
    static constexpr int kMinTileWidth = 150;
    static constexpr int kMaxTileWidth = 480;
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
