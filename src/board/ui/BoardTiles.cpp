/*
 * Arranges the workstations' tiles in a grid, paints them and reports clicks by workstation
 * number. Relayout drives it: it counts text lines, chooses a grid with GridFor when miniatures
 * are shown or CompactGridFor when not, and has Place turn the order's sections into rectangles.
 * Painting, hit testing and keyboard neighbours then read those rectangles, while the texts come
 * from the model at the time of painting. Tiles are addressed by their index in the model's list,
 * so after that list or the order changes Relayout must run before the stored rectangles are used
 * again.
 */
#include "BoardTiles.h"

#include "uTranslatorStrings.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Joins what applies, in a fixed order: recording, waiting screen, intercom. The result is empty
// when nothing applies, and Lines and TileText rely on that to leave the line out.
QString MarkText(const TBoardModel::Tile& t, const TBoardModel& model)
{
    QStringList marks;
    if (t.Record == TBoardModel::Recording::Recorded)
        marks << Message(142);
    else if (t.Record == TBoardModel::Recording::Waiting)
        marks << Message(143);
    if (t.ScreenWaiting)
        marks << Message(450);
    switch (t.Talk) {
    case TBoardModel::Intercom::CallingMe:
        marks << Message(144);
        break;
    case TBoardModel::Intercom::TalkingWithMe:
        marks << Message(145);
        break;
    case TBoardModel::Intercom::TalkingWithOther: {
        const QString name = model.NameOf(t.IntercomPeer);
        // A peer without a known name is given by number alone; with one it reads like "17 Name".
        marks << Message(146).arg(name.isEmpty() ? QString::number(t.IntercomPeer)
                                                 : QStringLiteral("%1 %2").arg(t.IntercomPeer).arg(name));
        break;
    }
    case TBoardModel::Intercom::None:
        break;
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace

// The model and the order are kept by reference and must outlive the widget. The view may be null;
// ViewArea then falls back on the widget's own size.
TBoardTiles::TBoardTiles(const TBoardModel& model, const TBoardOrder& order, QScrollArea* view)
    : QWidget(nullptr), m_model(model), m_order(order), m_view(view)
{
    setObjectName(QStringLiteral("Tiles"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TBoardTiles::SetMiniatures(bool on)
{
    // Setting the same mode again would otherwise cost a full layout and repaint.
    if (on == m_miniatures)
        return;
    m_miniatures = on;
    Relayout();
}

// The height at which a picture fills the tile's width with nothing left over: header, kept text
// lines, picture and the gaps between. At a 16:9 screen shape a tile 324 wide has a picture 320
// wide and 320 * 9 / 16 = 180 high. GridFor uses it as the upper limit, since more height would
// only add blank space.
int TBoardTiles::NaturalHeight(int tileWidth) const
{
    const int line = QFontMetrics(font()).height();
    const int picture = (tileWidth - 4) * m_screenShape.height() / m_screenShape.width();
    return line + 4 + 2 + kBandLines * line + 2 + picture + 2;
}

// Indexed by the model's tile index, not by position on the board. Tiles that are not shown keep
// 1, and a tile with no text counts as 1 as well, so it keeps one blank line under its header.
std::vector<int> TBoardTiles::LineCounts() const
{
    std::vector<int> counts(size_t(m_model.Tiles().size()), 1);
    for (int i : m_order.Shown())
        counts[size_t(i)] = std::max(1, int(Lines(i).size()));
    return counts;
}

// The 3 pixels under the text are needed by PartsOf: it finds lines * line + 1 pixels of room and
// divides by the line height. With fewer than 2 of them the division would drop the last line.
int TBoardTiles::CompactHeight(int lines) const
{
    const int line = QFontMetrics(font()).height();
    return line + 4 + 2 + lines * line + 3;
}

int TBoardTiles::HeaderHeight() const
{
    return QFontMetrics(font()).height() + 4;
}

// A single section without a name is the plain, ungrouped board and gets no header line.
bool TBoardTiles::Headed() const
{
    const std::vector<TBoardOrder::Section>& sections = m_order.Sections();
    return sections.size() > 1 || (sections.size() == 1 && !sections[0].Name.isEmpty());
}

// Adds up the same gaps, headers and rows as Place does in compact mode; the two must stay in
// step, or a grid judged to fit would need scrolling. Columns must be at least 1, or the loop over
// a section would not advance.
int TBoardTiles::CompactContent(int columns, const std::vector<int>& counts) const
{
    // Each row is as tall as the most lines one of its tiles holds.
    int height = kGap;
    for (const TBoardOrder::Section& s : m_order.Sections()) {
        if (Headed())
            height += HeaderHeight() + kGap;
        for (size_t k = 0; k < s.Tiles.size(); k += size_t(columns)) {
            int lines = 1;
            // Five tiles in two columns make rows of 2, 2 and 1. A tile beyond the end of counts
            // is taken as one line: heightForWidth passes the counts of the last layout, while the
            // sections are read as they are now.
            for (size_t j = k; j < std::min(s.Tiles.size(), k + size_t(columns)); ++j)
                lines = std::max(lines, size_t(s.Tiles[j]) < counts.size() ? counts[size_t(s.Tiles[j])] : 1);
            height += CompactHeight(lines) + kGap;
        }
    }
    return height;
}

// Cheap to call on frequent changes: it lays out again only when a placed tile's line count
// differs from the one its row was sized by. With miniatures the tile size does not depend on the
// lines, so there is nothing to follow.
void TBoardTiles::FollowLines(const QSet<int32_t>& workstations)
{
    if (m_miniatures)
        return;
    for (int32_t ws : workstations) {
        const int i = m_model.TileIndex(ws);
        if (i < 0 || size_t(i) >= m_counts.size() || m_rects[size_t(i)].isEmpty())
            continue;
        if (std::max(1, int(Lines(i).size())) != m_counts[size_t(i)]) {
            // One layout counts all shown tiles afresh, so the remaining workstations need no
            // check.
            Relayout();
            return;
        }
    }
}

TBoardTiles::Grid TBoardTiles::CompactGridFor(const QSize& area, const std::vector<int>& counts) const
{
    // The fewest columns that show every tile without scrolling: the widest tiles, so names
    // stay whole. When none does, as many columns as fit, scrolled.
    auto widthFor = [&](int columns) { return std::min(kMaxTileWidth, (area.width() - kGap) / columns - kGap); };
    const int most = std::max(1, (area.width() - kGap) / (kMinTileWidth + kGap));
    // More columns mean fewer but narrower tiles in height, so going up from one and stopping at
    // the first that fits gives the widest. The height in the result is for one line; Place works
    // out the real height of each row.
    for (int columns = 1; columns <= most; ++columns)
        if (CompactContent(columns, counts) <= area.height())
            return Grid{columns, QSize(std::max(1, widthFor(columns)), CompactHeight(1))};
    return Grid{most, QSize(std::max(1, widthFor(most)), CompactHeight(1))};
}

// Tries the possible column counts and judges each by the width its pictures would have. A grid
// drops out when its rows would be lower than kMinTileHeight or leave no room for a picture.
TBoardTiles::Grid TBoardTiles::GridFor(int count, const QSize& area) const
{
    const int line = QFontMetrics(font()).height();
    // NaturalHeight without the picture; a change to the parts of a tile has to be made in both.
    const int textHeight = line + 4 + 2 + kBandLines * line + 2 + 2;
    auto widthFor = [&](int columns) { return std::min(kMaxTileWidth, (area.width() - kGap) / columns - kGap); };
    const int most = std::max(1, (area.width() - kGap) / (kMinTileWidth + kGap));
    // The grid whose pictures come out largest wins, and the tiles stay as wide as they can be
    // then, which gives the names and lines their room. Among grids whose pictures are nearly as
    // large, the one with fewer rows wins: it spreads the few tiles over the board.
    struct Candidate
    {
        Grid Layout;
        int Rows;
        int Picture;
    };
    std::vector<Candidate> candidates;
    // More columns than tiles would only make the tiles narrower. With no tiles one column is
    // still tried, so the result is a usable grid.
    for (int columns = 1; columns <= std::min(most, std::max(1, count)); ++columns) {
        const int width = widthFor(columns);
        const int rows = std::max(1, (count + columns - 1) / columns);
        // The rows share the view's height, but a tile gets no taller than its picture and text
        // can use.
        const int height = std::min(NaturalHeight(width), (area.height() - kGap) / rows - kGap);
        if (height < kMinTileHeight)
            continue;
        // The picture's width is limited by the tile's width or by the height left under the text,
        // whichever is tighter. It comes out negative when the text alone is taller than the tile.
        const int picture = std::min(width - 4, (height - textHeight) * m_screenShape.width() / m_screenShape.height());
        candidates.push_back({Grid{columns, QSize(std::max(width, 1), height)}, rows, picture});
    }
    int largest = -1;
    for (const Candidate& c : candidates)
        largest = std::max(largest, c.Picture);
    Grid best;
    int bestPicture = -1;
    int bestRows = 0;
    for (const Candidate& c : candidates) {
        // Keeps pictures of at least nine tenths of the largest. With widths 300 in 3 rows, 280 in
        // 2 rows and 200 in 1 row the limit is 270: the last drops out and the 280 wins by having
        // fewer rows. Negative widths are dropped here too, as largest is never below -1 and -10 <
        // -9.
        if (c.Picture * 10 < largest * 9)
            continue;
        if (bestPicture < 0 || c.Rows < bestRows || (c.Rows == bestRows && c.Picture > bestPicture)) {
            best = c.Layout;
            bestPicture = c.Picture;
            bestRows = c.Rows;
        }
    }
    if (bestPicture < 0) {
        // Too many to fit: the smallest tiles, scrolled.
        const int width = std::max(1, widthFor(most));
        // The height comes from the tile's width alone here, not from the view, so the content can
        // be taller than the view.
        best = Grid{most, QSize(width, std::max(kMinTileHeight, NaturalHeight(width)))};
    }
    return best;
}

QSize TBoardTiles::ViewArea() const
{
    // The tiles follow the scroll area's view, which keeps its height however tall the grid is.
    if (m_view)
        return m_view->viewport()->size();
    return size();
}

// The height Place would reach with this grid, without moving a tile. Rows are rounded up per
// section, because a section always starts a new row: 5 and 2 tiles in 4 columns take 2 + 1 = 3
// rows.
int TBoardTiles::ContentHeight(const Grid& grid) const
{
    if (!m_miniatures)
        return CompactContent(grid.Columns, m_counts);
    int rows = 0;
    for (const TBoardOrder::Section& s : m_order.Sections())
        rows += (int(s.Tiles.size()) + grid.Columns - 1) / grid.Columns;
    return kGap + (Headed() ? int(m_order.Sections().size()) * (HeaderHeight() + kGap) : 0) +
           rows * (grid.Tile.height() + kGap);
}

// Fills m_rects by tile index, with an empty rectangle for tiles in no section, and m_shown, m_row
// and m_column side by side in reading order. Neighbour depends on those three having the same
// length and order. m_grid and m_counts must be up to date before the call, as Relayout sees to.
void TBoardTiles::Place()
{
    m_rects.assign(size_t(m_model.Tiles().size()), QRect());
    m_shown.clear();
    m_row.clear();
    m_column.clear();
    m_headers.clear();
    const bool headed = Headed();
    int y = kGap;
    int row = 0;
    const int rowWidth = m_grid.Columns * (m_grid.Tile.width() + kGap) - kGap;
    const size_t columns = size_t(m_grid.Columns);
    for (const TBoardOrder::Section& s : m_order.Sections()) {
        if (headed) {
            const QString name = s.Others ? Message(353) : s.Name;
            // The header is as wide as the row of tiles, not as the widget, so its rule ends where
            // the last column does.
            m_headers.push_back({QRect(kGap, y, std::max(rowWidth, 1), HeaderHeight()),
                                 Message(354).arg(name).arg(s.Present).arg(s.Holding).arg(s.Idle)});
            y += HeaderHeight() + kGap;
        }
        for (size_t k = 0; k < s.Tiles.size(); k += columns) {
            const size_t end = std::min(s.Tiles.size(), k + columns);
            int height = m_grid.Tile.height();
            if (!m_miniatures) {
                int lines = 1;
                // Tiles of a row share the height of the one with the most lines, which keeps the
                // next row's top edge straight.
                for (size_t j = k; j < end; ++j)
                    lines = std::max(lines, m_counts[size_t(s.Tiles[j])]);
                height = CompactHeight(lines);
            }
            for (size_t j = k; j < end; ++j) {
                const int column = int(j - k);
                m_rects[size_t(s.Tiles[j])] =
                    QRect(kGap + column * (m_grid.Tile.width() + kGap), y, m_grid.Tile.width(), height);
                m_shown.push_back(s.Tiles[j]);
                m_row.push_back(row);
                m_column.push_back(column);
            }
            y += height + kGap;
            // Rows are numbered on through the sections, so moving up or down can cross from one
            // section to the next.
            ++row;
        }
    }
    m_height = y;
}

// An unknown index and a tile that is not shown both give an empty rectangle, which contains no
// point and intersects nothing.
QRect TBoardTiles::TileRect(int index) const
{
    if (index < 0 || size_t(index) >= m_rects.size())
        return {};
    return m_rects[size_t(index)];
}

// The gaps and headers belong to no tile and give -1.
int TBoardTiles::IndexAt(const QPoint& pos) const
{
    for (int i : m_shown)
        if (TileRect(i).contains(pos))
            return i;
    return -1;
}

// Gives the tile to move to, or -1 at the board's edge. A starting index that is not shown, such
// as no selection, leads to the first tile, so a first key press has somewhere to land.
int TBoardTiles::Neighbour(int index, int dx, int dy) const
{
    if (m_shown.empty())
        return -1;
    const auto at = std::find(m_shown.begin(), m_shown.end(), index);
    if (at == m_shown.end())
        return m_shown.front();
    const size_t k = size_t(at - m_shown.begin());
    // Sideways moves follow the reading order: one step right from the end of a row is the first
    // tile of the next row. When dx is given, dy is ignored.
    if (dx != 0) {
        const qsizetype next = qsizetype(k) + dx;
        return next >= 0 && size_t(next) < m_shown.size() ? m_shown[size_t(next)] : -1;
    }
    // Up or down: the tile of the row above or below nearest to this column.
    const int wanted = m_row[k] + dy;
    int best = -1;
    int bestDistance = 0;
    for (size_t j = 0; j < m_shown.size(); ++j) {
        if (m_row[j] != wanted)
            continue;
        // A short row still gives a target: going down from column 3 into a row with columns 0 and
        // 1 ends in column 1, at distance 2 rather than 3.
        const int distance = std::abs(m_column[j] - m_column[k]);
        if (best < 0 || distance < bestDistance) {
            best = m_shown[j];
            bestDistance = distance;
        }
    }
    return best;
}

// Chooses a grid for the asked width as Relayout would, but leaves the placed tiles alone. The
// height is the view's, since the widget's own is what is being worked out.
int TBoardTiles::heightForWidth(int width) const
{
    const QSize area(width, ViewArea().height());
    return ContentHeight(m_miniatures ? GridFor(int(m_order.Shown().size()), area) : CompactGridFor(area, m_counts));
}

QSize TBoardTiles::sizeHint() const
{
    return QSize(4 * (kMinTileWidth + kGap), ContentHeight(m_grid));
}

// The order matters: the counts feed the compact grid and Place, and Place gives the height set as
// the minimum. That last step can resize the widget and so run Relayout again; with a view the
// height used is the view's, so at the same width the inner pass finds the same grid and it ends
// there.
void TBoardTiles::Relayout()
{
    m_counts = LineCounts();
    const QSize area(width(), ViewArea().height());
    m_grid = m_miniatures ? GridFor(int(m_order.Shown().size()), area) : CompactGridFor(area, m_counts);
    Place();
    setMinimumHeight(m_height);
    updateGeometry();
    update();
}

void TBoardTiles::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

bool TBoardTiles::eventFilter(QObject* watched, QEvent* event)
{
    // A taller or shorter view changes how large the tiles may be, even when this widget, held
    // at its minimum height, keeps its size.
    if (event->type() == QEvent::Resize)
        Relayout();
    // Passing the event on to the base class, which does not swallow it, lets the watched object
    // handle its own resize as usual.
    return QWidget::eventFilter(watched, event);
}

// The text under a tile's header: away, then the marks, then one line for each node held. Compact
// rows are sized by how many lines this returns, so a new kind of line makes tiles taller as well.
// The index is not checked here; callers pass a valid one.
std::vector<TBoardTiles::TextLine> TBoardTiles::Lines(int index) const
{
    const TBoardModel& model = m_model;
    const TBoardModel::Tile& t = model.Tiles()[index];
    std::vector<TextLine> lines;
    if (t.Away)
        lines.push_back({Message(181), palette().text().color()});
    const QString marks = MarkText(t, model);
    // A call to this operator is red, to stand out from the other marks' blue.
    if (!marks.isEmpty())
        lines.push_back({marks, t.Talk == TBoardModel::Intercom::CallingMe ? QColor(180, 0, 0) : QColor(0, 90, 160)});
    for (int32_t node : model.HeldBy(t.Number)) {
        const TBoardModel::Node& n = model.NodeAt(node);
        // The three texts go in with one call to arg, so a percent sign inside one of them is not
        // taken for a placeholder. The caller's number is added below only when the details are
        // known and hold one.
        QString text = QStringLiteral("%1 %2 %3  %4")
                           .arg(node)
                           .arg(n.Type.isEmpty() ? Message(159) : n.Type, n.Direction, model.HeldText(node));
        const TBoardModel::NodeDetail d = model.Detail(node);
        if (d.Known && !d.CallerNumber.isEmpty())
            text += QStringLiteral("  %1").arg(QString::fromLatin1(d.CallerNumber));
        lines.push_back({text, palette().text().color()});
    }
    return lines;
}

// Works out a tile's geometry and shortened texts in one place, and PaintTile only draws them. It
// returns empty parts for an index outside the model's list. Everything is derived from the tile's
// current rectangle, so nothing here needs updating after a layout.
TBoardTiles::Parts TBoardTiles::PartsOf(int index) const
{
    Parts parts;
    const TBoardModel& model = m_model;
    if (index < 0 || index >= model.Tiles().size())
        return parts;
    const TBoardModel::Tile& t = model.Tiles()[index];
    const QRect r = TileRect(index);
    const QFontMetrics fm(font());
    const int line = fm.height();
    parts.Head = QRect(r.x(), r.y(), r.width(), line + 4);
    // Ten pixels wide and ending 4 short of the tile's right edge; the title stops before it, so a
    // long name never runs under the marker.
    parts.Marker = QRect(parts.Head.right() - 13, parts.Head.y() + (parts.Head.height() - 10) / 2, 10, 10);
    parts.Title = QRect(QPoint(r.x() + 4, r.y()), QPoint(parts.Marker.left() - 4, parts.Head.bottom()));
    QFont bold = font();
    // Weight and slant must match the font PaintTile sets for the title, as the text is shortened
    // by this font's widths.
    bold.setBold(true);
    bold.setItalic(t.Away);
    // A compact tile gives the name the room of the operator's number, which its tooltip says.
    const QString title = m_miniatures
                              ? QStringLiteral("%1 (%2) %3").arg(t.Number).arg(t.OperatorNumber).arg(t.OperatorName)
                              : QStringLiteral("%1 %2").arg(t.Number).arg(t.OperatorName);
    parts.TitleShown = QFontMetrics(bold).elidedText(title, Qt::ElideRight, parts.Title.width());
    // The band is as tall as its lines need, at least its kept lines; the picture has the rest.
    const std::vector<TextLine> lines = Lines(index);
    const int top = parts.Head.bottom() + 1 + 2;
    const int room = std::max(0, r.bottom() - 1 - top);
    // With 5 lines of text and room for 3, just 3 are shown, and the tooltip still lists the rest.
    // With fewer lines than kBandLines the band keeps its height, so pictures don't jump when a
    // node is taken or released.
    const int shown = std::min(std::max(int(lines.size()), kBandLines), room / line);
    parts.Band = QRect(r.x() + 4, top, r.width() - 8, shown * line);
    for (int i = 0; i < std::min(shown, int(lines.size())); ++i)
        parts.BandShown << fm.elidedText(lines[size_t(i)].Text, Qt::ElideRight, parts.Band.width());
    // A workstation without a picture gives a null image, and the picture's rectangle then stays
    // empty.
    const QImage picture = m_pictures.value(t.Number);
    const QRect area(QPoint(r.x() + 2, parts.Band.bottom() + 1 + 2), QPoint(r.right() - 2, r.bottom() - 2));
    if (!picture.isNull() && area.width() > 8 && area.height() > 8) {
        // Keeps the picture's own proportions: it is centred across the tile and starts right
        // under the band, with any spare height left below.
        const QSize scaled = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        parts.Picture = QRect(QPoint(area.center().x() - (scaled.width() - 1) / 2, area.y()), scaled);
    }
    if (m_pictureFailed.contains(t.Number)) {
        // Said where the picture goes, over the bottom of an older one, so no number of lines
        // held can push it out of the tile; a tile without that room says it on its last line.
        if (area.height() >= line)
            parts.Note = parts.Picture.isEmpty()
                             ? QRect(area.x(), area.y(), area.width(), std::min(area.height(), 2 * line))
                             : QRect(parts.Picture.x(), parts.Picture.bottom() + 1 - line, parts.Picture.width(), line);
        else
            parts.Note = QRect(parts.Band.x(), std::max(parts.Band.y(), parts.Band.bottom() + 1 - line),
                               parts.Band.width(), line);
    }
    return parts;
}

// Away comes before all else, then idle when nothing is held. One blocked node among several held
// is enough for the cross, so a blocked line is not hidden behind a busy one.
TBoardTiles::Mark TBoardTiles::MarkOf(int index) const
{
    const TBoardModel::Tile& t = m_model.Tiles()[index];
    if (t.Away)
        return Mark::Away;
    if (!m_model.Holds(t.Number))
        return Mark::Idle;
    for (int32_t node : m_model.HeldBy(t.Number))
        if (m_model.NodeAt(node).Blocked)
            return Mark::Blocked;
    return Mark::Busy;
}

QColor TBoardTiles::MarkColor(Mark mark)
{
    // Dark enough to stand 3:1 against the light header and the alert colours' light tints.
    switch (mark) {
    case Mark::Busy:
        return QColor(185, 25, 25);
    case Mark::Idle:
        return QColor(0, 115, 0);
    case Mark::Away:
        return QColor(100, 100, 100);
    case Mark::Blocked:
        return QColor(30, 30, 30);
    }
    // Only for a value outside the enumerators.
    return Qt::black;
}

void TBoardTiles::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The widget paints without a cleared background, so the gaps between tiles have to be filled
    // here before anything is drawn.
    p.fillRect(event->rect(), palette().window());
    const QColor text = palette().windowText().color();
    for (const Header& h : m_headers) {
        if (!h.Rect.intersects(event->rect()))
            continue;
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(text);
        p.drawText(h.Rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(bold).elidedText(h.Text, Qt::ElideRight, h.Rect.width() - 4));
        p.fillRect(QRect(h.Rect.left(), h.Rect.bottom(), h.Rect.width(), 1), palette().mid());
    }
    p.setFont(font());
    // Tiles outside the exposed area are skipped before their texts are worked out, which is the
    // costly part of a tile.
    for (int i : m_shown)
        if (TileRect(i).intersects(event->rect()))
            PaintTile(p, i);
}

// Draws from the back to the front: ground, header, marker, picture, text lines, note and frame.
// The painter is shared by all tiles, so its state is saved first and restored at the end; an
// early return between the two would leave the clip and font set for the next tile.
void TBoardTiles::PaintTile(QPainter& p, int index)
{
    const TBoardModel& model = m_model;
    const TBoardModel::Tile& t = model.Tiles()[index];
    const QRect r = TileRect(index);
    const Parts parts = PartsOf(index);
    const bool controlled = t.Number == model.Controlled();
    const bool selected = t.Number == m_selected;
    // Both alert callbacks may be unset, and an invalid colour means no alert; either way the tile
    // keeps its plain look.
    const QColor alert = AlertColor ? AlertColor(t.Number) : QColor();
    p.save();
    p.setClipRect(r);
    p.fillRect(r, alert.isValid() ? alert : QColor(Qt::white));
    // The header: under control or accompany it takes a dark blue with white text (7:1), which
    // the selection's frame and the marks still stand out against.
    const QColor alertMark = AlertMark ? AlertMark(t.Number) : QColor();
    // An alert's mark takes the header even from a tile under control, which is then still told by
    // its frame and white marker.
    const QColor headBack = alertMark.isValid() ? alertMark : controlled ? QColor(20, 70, 140) : QColor(232, 232, 232);
    const QColor headText = alertMark.isValid() || controlled ? QColor(Qt::white) : QColor(Qt::black);
    p.fillRect(parts.Head, headBack);
    p.setPen(headText);
    QFont bold = font();
    bold.setBold(true);
    bold.setItalic(t.Away); // away: its name as last listed
    p.setFont(bold);
    p.drawText(parts.Title, Qt::AlignVCenter | Qt::AlignLeft, parts.TitleShown);
    p.setFont(font());
    // The state is told by shape as well as colour: busy a filled disc, idle a ring, away a
    // dashed ring, a blocked line a cross.
    const Mark mark = MarkOf(index);
    QColor markColor = MarkColor(mark);
    // The state colours are dark and would be lost on the dark blue header; the shape alone tells
    // the state there.
    if (controlled)
        markColor = Qt::white;
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel further in, so a wide pen's outer half stays within the marker's square.
    const QRectF m = QRectF(parts.Marker).adjusted(1, 1, -1, -1);
    switch (mark) {
    case Mark::Busy:
        p.setPen(Qt::NoPen);
        p.setBrush(markColor);
        p.drawEllipse(QRectF(parts.Marker));
        break;
    case Mark::Idle:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(markColor, 2.5));
        p.drawEllipse(m);
        break;
    case Mark::Away:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(markColor, 1.5, Qt::DotLine));
        p.drawEllipse(m);
        break;
    case Mark::Blocked:
        p.setPen(QPen(markColor, 2.5));
        p.drawLine(m.topLeft(), m.bottomRight());
        p.drawLine(m.topRight(), m.bottomLeft());
        break;
    }
    // Smoothing is for the round marker only; the straight frames below are drawn sharp without
    // it.
    p.setRenderHint(QPainter::Antialiasing, false);

    if (!parts.Picture.isEmpty())
        p.drawImage(parts.Picture, m_pictures.value(t.Number));
    // The colours come from a second call to Lines, matched by position to the texts PartsOf
    // shortened. BandShown never has more entries than this list as long as the model does not
    // change in between.
    const std::vector<TextLine> lines = Lines(index);
    const int line = QFontMetrics(font()).height();
    for (int i = 0; i < parts.BandShown.size(); ++i) {
        p.setPen(lines[size_t(i)].Color);
        p.drawText(QRect(parts.Band.x(), parts.Band.y() + i * line, parts.Band.width(), line),
                   Qt::AlignVCenter | Qt::AlignLeft, parts.BandShown[i]);
    }
    if (!parts.Note.isEmpty()) {
        p.fillRect(parts.Note, QColor(255, 235, 235));
        p.setPen(QColor(150, 0, 0));
        p.drawText(parts.Note, Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(Message(157), Qt::ElideRight, parts.Note.width()));
    }
    p.setClipping(false);
    // The frame: the selection thick and dark, a tile under control in the header's colour.
    if (selected || controlled) {
        // Selection is blue and 3 wide, control has the header's colour and is 2 wide, and a tile
        // with both gets a thick black frame, since blue would hardly show beside the blue header.
        QPen pen(selected ? QColor(0, 60, 200) : headBack, selected ? 3 : 2);
        if (selected && controlled)
            pen.setColor(Qt::black);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen 3 wide reaches one pixel to either side of its line. On a tile over pixels 0 to 99
        // the lines run at 1 and 98, so the ink covers 0 to 99 and stays inside the tile.
        p.drawRect(r.adjusted(1, 1, -2, -2));
    } else if (alertMark.isValid()) {
        p.setPen(QPen(alertMark, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -2, -2));
    } else {
        p.setPen(QPen(QColor(118, 118, 118), 1, t.Away ? Qt::DashLine : Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

// Changes nothing itself and leaves the meaning of the button and modifier keys to the receiver.
// The workstation's number is sent rather than the index, which is good only for the current list.
void TBoardTiles::mousePressEvent(QMouseEvent* event)
{
    const int i = IndexAt(event->position().toPoint());
    if (i < 0)
        return;
    emit tileClicked(m_model.Tiles()[i].Number, event->button(), event->modifiers(), event->globalPosition().toPoint());
}

// The tooltip has what the tile may cut short or leave out: the operator's number, and the held
// nodes in full, however many fit on the tile.
QString TBoardTiles::TileText(int index) const
{
    const TBoardModel& model = m_model;
    if (index < 0 || index >= model.Tiles().size())
        return {};
    const TBoardModel::Tile& t = model.Tiles()[index];
    QStringList lines{QStringLiteral("%1 (%2) %3").arg(t.Number).arg(t.OperatorNumber).arg(t.OperatorName)};
    if (t.Away)
        lines << Message(181);
    if (const QString marks = MarkText(t, model); !marks.isEmpty())
        lines << marks;
    // A node's text may span several lines; joined with commas it stays one line per node. Without
    // the callback the model's shorter text is used.
    for (int32_t node : model.HeldBy(t.Number))
        lines << (NodeText ? NodeText(node).replace(u'\n', QStringLiteral(", ")) : model.HeldText(node));
    if (m_pictureFailed.contains(t.Number))
        lines << Message(157);
    return lines.join(u'\n');
}

bool TBoardTiles::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = IndexAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), TileText(i), this, TileRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// QWidget's own handler would call mousePressEvent for the second press and so emit tileClicked
// again; the base class is therefore not called.
void TBoardTiles::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is one request, not two.
    event->accept();
}
