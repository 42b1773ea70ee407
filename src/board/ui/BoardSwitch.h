#pragma once

#include "BoardModel.h"

#include <QImage>
#include <QWidget>

class TBoardWindow;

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
    // Draws a node's cell again after its owner changed.
    void UpdateCell(int32_t node);
    QRect CellRect(int32_t node) const; // empty for a node that is not shown
    int32_t NodeAt(const QPoint& pos) const;
    int ContentHeight(int width) const;
    int32_t m_selectedNode = -1;
    static QColor ColorOf(TBoardModel::OwnerKind kind);
    // A cell's colour and shape: free outlined, an operator's filled, mine filled with a light
    // centre, a supervisor's half filled, blocked crossed.
    static void DrawCell(class QPainter& p, const QRect& cell, TBoardModel::OwnerKind kind);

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
    void Render();
    QImage m_cache;
    bool m_cacheValid = false;
};
