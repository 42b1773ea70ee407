/*
 * Paints the configured nodes as 6-pixel cells under a legend and a title, and turns mouse
 * positions back into node numbers. Relayout takes the groups from the board's model, has LayOut
 * and LegendFor place them for the current width, and records where each shown node's cell lies.
 * Render draws that layout into an image, UpdateCell patches single cells in it, and paintEvent
 * copies the image to the screen and adds the selection's frame. Relayout must run after the
 * groups change, as hit testing, cell positions and the cache rest on its results.
 */
#include "BoardSwitch.h"

#include "BoardWindow.h"
#include "uTranslatorStrings.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

// The position table has a slot for each node number from the start, so CellRect can index it
// before the first Relayout and simply finds nothing shown. The board is kept by reference and
// must outlive this widget.
TBoardSwitch::TBoardSwitch(TBoardWindow& board)
    : QWidget(nullptr), m_board(board), m_cellAt(TBoardModel::kNodeCount, QPoint(-1, -1))
{
    setObjectName(QStringLiteral("Switch"));
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole exposed region
    // itself; the cached image, filled edge to edge, does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor TBoardSwitch::ColorOf(TBoardModel::OwnerKind kind)
{
    // Each stands at least 3:1 against the panel's light background; kinds of like darkness
    // differ by shape too (DrawCell).
    switch (kind) {
    case TBoardModel::OwnerKind::Free:
        return QColor(70, 130, 70);
    case TBoardModel::OwnerKind::Operator:
        return QColor(180, 85, 0);
    case TBoardModel::OwnerKind::Mine:
        return QColor(20, 80, 200);
    case TBoardModel::OwnerKind::Supervisor:
        return QColor(120, 40, 160);
    case TBoardModel::OwnerKind::Blocked:
        return QColor(30, 30, 30);
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new kind has no colour.
    return Qt::gray;
}

void TBoardSwitch::DrawCell(QPainter& p, const QRect& cell, TBoardModel::OwnerKind kind)
{
    // Rectangles only, no pens: a full switch repaints thousands of cells.
    const QColor c = ColorOf(kind);
    const QColor back(255, 255, 255);
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    switch (kind) {
    case TBoardModel::OwnerKind::Free:
        // Free: an outline only.
        p.fillRect(cell, c);
        p.fillRect(inner, back);
        break;
    case TBoardModel::OwnerKind::Operator:
        p.fillRect(cell, c);
        break;
    case TBoardModel::OwnerKind::Mine:
        // Mine: filled with a light centre, so it never reads as a supervisor's.
        p.fillRect(cell, c);
        // QRect's centre rounds down: in a 6-pixel cell the light square starts 2 pixels in and is
        // 2 wide, pixels 2 and 3, so it sits in the middle. The max keeps at least one light pixel
        // in very small cells.
        p.fillRect(QRect(cell.center(), QSize(std::max(1, cell.width() / 3), std::max(1, cell.height() / 3))), back);
        break;
    case TBoardModel::OwnerKind::Supervisor:
        // A supervisor's: the upper half filled, the lower half outlined.
        p.fillRect(cell, c);
        // For a 6-pixel cell the light part starts at row (6 + 1) / 2 = 3 and is 2 rows high: rows
        // 0 to 2 stay filled, 3 and 4 are light, and row 5 is the outline.
        p.fillRect(QRect(inner.left(), cell.top() + (cell.height() + 1) / 2, inner.width(),
                         inner.bottom() - (cell.top() + (cell.height() + 1) / 2) + 1),
                   back);
        break;
    case TBoardModel::OwnerKind::Blocked:
        // Blocked: crossed.
        p.fillRect(cell, back);
        for (int i = 0; i < std::min(cell.width(), cell.height()); ++i) {
            p.fillRect(QRect(cell.left() + i, cell.top() + i, 1, 1), c);
            p.fillRect(QRect(cell.right() - i, cell.top() + i, 1, 1), c);
        }
        break;
    }
}

// Places the swatches and names from left to right with the current font. LayOut calls it just for
// the bottom edge, Relayout keeps the items; both must pass the same width, or the groups would
// start at a height that doesn't match the legend drawn.
std::vector<TBoardSwitch::LegendItem> TBoardSwitch::LegendFor(int width, int* bottom) const
{
    const QFontMetrics fm(font());
    const int line = fm.height();
    const std::pair<TBoardModel::OwnerKind, int> legend[] = {{TBoardModel::OwnerKind::Free, 147},
                                                             {TBoardModel::OwnerKind::Operator, 148},
                                                             {TBoardModel::OwnerKind::Mine, 149},
                                                             {TBoardModel::OwnerKind::Supervisor, 150},
                                                             {TBoardModel::OwnerKind::Blocked, 151}};
    std::vector<LegendItem> items;
    int x = 4;
    int y = 2;
    for (const auto& [kind, message] : legend) {
        const QString text = Message(message);
        const int textWidth = fm.horizontalAdvance(text) + 2;
        // The first item of a line is never wrapped, even when it is wider than the panel; without
        // the test of x it would leave an empty line above it. The 14 is the swatch's 10 pixels
        // and a gap of 4.
        if (x > 4 && x + 14 + textWidth > width - 4) {
            x = 4;
            y += line;
        }
        const QRect name(x + 14, y, textWidth, line);
        items.push_back({kind, QRect(x, y + (line - 10) / 2, 10, 10), {name, text, text}});
        // QRect's right edge is its last pixel, hence the 1 before the gap of 14 to the next
        // swatch.
        x = name.right() + 1 + 14;
    }
    if (bottom)
        *bottom = y + line;
    return items;
}

// Works from its arguments and the font and changes no member, so ContentHeight can try any width
// while the layout on screen stays as it is. Blocks refer to their groups by index, so they are
// good only with the list they were made from.
std::vector<TBoardSwitch::Block> TBoardSwitch::LayOut(const std::vector<TBoardModel::Group>& groups, int width,
                                                      int* height) const
{
    const QFontMetrics fm(font());
    const int line = fm.height();
    // However narrow the panel, a label and eight cells are allowed for: 120 + 8 * 7 = 176 pixels.
    // This keeps the room for cells in the division below from going negative.
    const int right = std::max(width - 4, kLabelWidth + 8 * kPitch);
    // A group's name is shortened only when it would take more than half the panel.
    const int widestLabel = std::max(kLabelWidth, right / 2);
    int legendBottom = 0;
    LegendFor(width, &legendBottom);
    std::vector<Block> blocks;
    int x = 4;
    int y = legendBottom + line + 4; // under the legend and the title
    int rowHeight = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        const TBoardModel::Group& g = groups[i];
        Block b;
        b.Group = i;
        // Type "A", direction "in" and 30 nodes give "A in (30)". When the type or direction is
        // empty, simplified removes the stray space it leaves.
        b.Text = g.Others > 0 ? QStringLiteral("%1 (%2)").arg(Message(180).arg(g.Others)).arg(g.Nodes.size())
                              : QStringLiteral("%1 %2 (%3)").arg(g.Type, g.Direction).arg(g.Nodes.size()).simplified();
        const int labelWidth = std::min(fm.horizontalAdvance(b.Text) + 8, widestLabel);
        const int n = int(g.Nodes.size());
        // Tested only when something already stands on the row; at the left edge a new row would
        // gain nothing. A group that stays beside another therefore fits whole in one row of
        // cells, and only one starting at the left edge can wrap.
        if (x > 4 && x + labelWidth + n * kPitch > right) {
            // What is left of the row is too short: a new row.
            x = 4;
            y += rowHeight + kGroupGap;
            rowHeight = 0;
        }
        // With width 600, right is 596; a group of 100 nodes with an 80-pixel label has (596 - 4 -
        // 80) / 7 = 73 cells in a row and so needs 2 rows. At least one per row keeps the next
        // line from dividing by zero, also for an empty group, which gets 0 rows.
        b.PerRow = std::max(1, std::min(n, (right - x - labelWidth) / kPitch));
        b.Rows = (n + b.PerRow - 1) / b.PerRow;
        b.Label = QRect(x, y, labelWidth - 4, line);
        // A one-row group sits on its label's line; a longer one starts at its top.
        b.Origin = QPoint(x + labelWidth, b.Rows == 1 ? y + (line - kCell) / 2 : y + 1);
        blocks.push_back(b);
        rowHeight = std::max(rowHeight, std::max(line, 1 + b.Rows * kPitch));
        // A wrapped group closes its row, as its grid may reach the right edge and nothing could
        // stand beside it; the next group starts below.
        if (b.Rows > 1) {
            x = 4;
            y += rowHeight + kGroupGap;
            rowHeight = 0;
        } else {
            x += labelWidth + n * kPitch + kBlockGap;
        }
    }
    if (height)
        *height = y + rowHeight + kGroupGap;
    return blocks;
}

// The group names are shortened by the same font and width as in Render, so that Shown is what is
// drawn; change both together. Legend names are never shortened, since their rectangles are made
// to fit the text.
QList<TBoardSwitch::Label> TBoardSwitch::Labels() const
{
    QList<Label> labels;
    for (const LegendItem& item : m_legend)
        labels << item.Name;
    const QFontMetrics fm(font());
    for (const Block& b : m_blocks)
        labels << Label{b.Label, b.Text, fm.elidedText(b.Text, Qt::ElideRight, b.Label.width())};
    return labels;
}

QRect TBoardSwitch::LegendSwatch(TBoardModel::OwnerKind kind) const
{
    for (const LegendItem& item : m_legend)
        if (item.Kind == kind)
            return item.Swatch;
    return {};
}

// Lays out the model's current groups for a width that may not be the widget's own, keeping only
// the height. This answers heightForWidth and sizeHint without disturbing the cells on screen.
int TBoardSwitch::ContentHeight(int width) const
{
    int height = 0;
    LayOut(m_board.m_model.Groups(), width, &height);
    return height;
}

// Replaces groups, blocks, positions and legend together, since blocks index the groups and NodeAt
// reads both. Node numbers in the groups must lie within 0 to kNodeCount - 1: they index the
// position table unchecked.
void TBoardSwitch::Relayout()
{
    m_groups = m_board.m_model.Groups();
    // Clears first, so a node that has left the groups doesn't keep its old cell.
    std::fill(m_cellAt.begin(), m_cellAt.end(), QPoint(-1, -1));
    m_blocks = LayOut(m_groups, width(), &m_height);
    m_legend = LegendFor(width(), &m_legendBottom);
    for (const Block& b : m_blocks) {
        const std::vector<int32_t>& nodes = m_groups[b.Group].Nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
            m_cellAt[size_t(nodes[i])] =
                b.Origin + QPoint(int(i % size_t(b.PerRow)) * kPitch, int(i / size_t(b.PerRow)) * kPitch);
    }
    // Set before setMinimumHeight, which can resize the widget at once: resizeEvent then sees an
    // unchanged width and doesn't start a second layout.
    m_laidOutWidth = width();
    m_cacheValid = false;
    setMinimumHeight(m_height);
    updateGeometry();
}

QSize TBoardSwitch::sizeHint() const
{
    return QSize(600, ContentHeight(std::max(width(), 600)));
}

// Only the width decides where rows break. A change of height alone keeps the layout, and
// paintEvent notices that the cache no longer has the widget's size.
void TBoardSwitch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (width() != m_laidOutWidth)
        Relayout();
}

// Out-of-range numbers, such as the -1 of no selection, give an empty rectangle too, so callers
// can pass m_selectedNode unchecked.
QRect TBoardSwitch::CellRect(int32_t node) const
{
    if (node < 0 || node >= TBoardModel::kNodeCount || m_cellAt[size_t(node)].x() < 0)
        return {};
    return QRect(m_cellAt[size_t(node)], QSize(kCell, kCell));
}

// The reverse of the placement in Relayout. An offset of (15, 8) from a block's first cell is
// column 15 / 7 = 2, row 8 / 7 = 1, so the node at PerRow + 2 in the group.
int32_t TBoardSwitch::NodeAt(const QPoint& pos) const
{
    for (const Block& b : m_blocks) {
        const QRect cells(b.Origin, QSize(b.PerRow * kPitch, b.Rows * kPitch));
        if (!cells.contains(pos))
            continue;
        const QPoint at = pos - b.Origin;
        if (at.x() % kPitch >= kCell || at.y() % kPitch >= kCell)
            return -1; // between cells
        const size_t i = size_t(at.y() / kPitch) * size_t(b.PerRow) + size_t(at.x() / kPitch);
        const std::vector<int32_t>& nodes = m_groups[b.Group].Nodes;
        // The last row may be shorter than the grid, so a position there can lie past the group's
        // end.
        return i < nodes.size() ? nodes[i] : -1;
    }
    return -1;
}

void TBoardSwitch::Render()
{
    // The whole panel drawn once into the cache; changes then draw only their cells into it, so a
    // flood of changes costs a few rectangles each and a blit, not the thousands of cells.
    const qreal ratio = devicePixelRatioF();
    // The image has the screen's real pixels, 1.5 times the widget's size at a ratio of 1.5;
    // setting the ratio on it lets the painter go on in widget coordinates.
    m_cache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_cache.setDevicePixelRatio(ratio);
    QPainter p(&m_cache);
    p.fillRect(rect(), palette().window());
    const QFontMetrics fm(font());
    const int line = fm.height();
    p.setFont(font());
    p.setPen(palette().text().color());
    for (const LegendItem& item : m_legend) {
        DrawCell(p, item.Swatch, item.Kind);
        p.setPen(palette().text().color());
        p.drawText(item.Name.Rect, Qt::AlignVCenter, item.Name.Shown);
    }
    int configured = 0;
    for (const TBoardModel::Group& g : m_groups)
        configured += int(g.Nodes.size());
    p.drawText(QRect(4, m_legendBottom + 2, width() - 8, line), Qt::AlignVCenter, Message(158).arg(configured));
    for (const Block& b : m_blocks)
        p.drawText(b.Label, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(b.Text, Qt::ElideRight, b.Label.width()));
    const TBoardModel& model = m_board.m_model;
    // Positions are used unchecked here: m_groups is the very list from which Relayout gave these
    // nodes their cells.
    for (const TBoardModel::Group& g : m_groups)
        for (int32_t node : g.Nodes)
            DrawCell(p, QRect(m_cellAt[size_t(node)], QSize(kCell, kCell)), model.KindOf(node));
    m_cacheValid = true;
}

void TBoardSwitch::UpdateCell(int32_t node)
{
    const QRect cell = CellRect(node);
    if (cell.isEmpty())
        return;
    // With no valid cache there is nothing to patch; the next paint renders the whole panel and
    // picks up the new owner then.
    if (m_cacheValid) {
        QPainter p(&m_cache);
        DrawCell(p, cell, m_board.m_model.KindOf(node));
    }
    update(cell);
}

void TBoardSwitch::paintEvent(QPaintEvent* event)
{
    if (!m_cacheValid || m_cache.deviceIndependentSize().toSize() != size())
        Render();
    QPainter p(this);
    // Copies just the exposed rectangles. The source rectangle counts in the image's own pixels,
    // so it is scaled by the ratio while the target is not.
    for (const QRect& r : event->region())
        p.drawImage(
            r, m_cache,
            QRectF(QPointF(r.topLeft()) * m_cache.devicePixelRatio(), QSizeF(r.size()) * m_cache.devicePixelRatio()));
    if (const QRect sel = CellRect(m_selectedNode); !sel.isEmpty()) {
        p.setPen(QPen(palette().text().color(), 1));
        // The frame is drawn over the copy, not into the cache, so moving it needs no cell
        // redrawn. For a cell on pixels 10 to 15 it runs along 9 and 16, exactly the one-pixel
        // gaps between neighbours.
        p.drawRect(sel.adjusted(-1, -1, 0, 0));
    }
}

bool TBoardSwitch::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int32_t node = NodeAt(help->pos());
        // Given the cell's rectangle, the tooltip goes away once the mouse leaves that cell.
        if (node >= 0)
            QToolTip::showText(help->globalPos(), m_board.NodeText(node), this, CellRect(node));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// A press between cells or outside the groups keeps the selection as it is. Pressing the selected
// node again still emits the signal.
void TBoardSwitch::mousePressEvent(QMouseEvent* event)
{
    const int32_t node = NodeAt(event->position().toPoint());
    if (node < 0)
        return;
    // One pixel more on each side covers the frame, which lies outside the cell; otherwise the old
    // frame would stay on screen.
    const QRect old = CellRect(m_selectedNode).adjusted(-1, -1, 1, 1);
    m_selectedNode = node;
    update(old);
    update(CellRect(node).adjusted(-1, -1, 1, 1));
    emit nodeSelected(node);
}
