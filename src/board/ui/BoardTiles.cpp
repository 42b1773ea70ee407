#include "BoardTiles.h"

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

namespace {

QString MarkText(const TBoardModel::Tile& t, const TBoardModel& model)
{
    QStringList marks;
    if (t.Record == TBoardModel::Recording::Recorded)
        marks << Message(142);
    else if (t.Record == TBoardModel::Recording::Waiting)
        marks << Message(143);
    switch (t.Talk) {
    case TBoardModel::Intercom::CallingMe:
        marks << Message(144);
        break;
    case TBoardModel::Intercom::TalkingWithMe:
        marks << Message(145);
        break;
    case TBoardModel::Intercom::TalkingWithOther: {
        const QString name = model.NameOf(t.IntercomPeer);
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

TBoardTiles::TBoardTiles(TBoardWindow& board) : QWidget(nullptr), m_board(board)
{
    setObjectName(QStringLiteral("Tiles"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

int TBoardTiles::NaturalHeight(int tileWidth) const
{
    const int line = QFontMetrics(font()).height();
    const int picture = (tileWidth - 4) * m_screenShape.height() / m_screenShape.width();
    return line + 4 + 2 + kBandLines * line + 2 + picture + 2;
}

TBoardTiles::Grid TBoardTiles::GridFor(int count, const QSize& area) const
{
    const int line = QFontMetrics(font()).height();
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
    for (int columns = 1; columns <= std::min(most, std::max(1, count)); ++columns) {
        const int width = widthFor(columns);
        const int rows = std::max(1, (count + columns - 1) / columns);
        const int height = std::min(NaturalHeight(width), (area.height() - kGap) / rows - kGap);
        if (height < kMinTileHeight)
            continue;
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
        best = Grid{most, QSize(width, std::max(kMinTileHeight, NaturalHeight(width)))};
    }
    return best;
}

QSize TBoardTiles::ViewArea() const
{
    // The tiles follow the scroll area's view, which keeps its height however tall the grid is.
    if (m_board.m_tilesArea)
        return m_board.m_tilesArea->viewport()->size();
    return size();
}

int TBoardTiles::ContentHeight(const Grid& grid) const
{
    const int count = int(m_board.m_model.Tiles().size());
    const int rows = (count + grid.Columns - 1) / grid.Columns;
    return kGap + rows * (grid.Tile.height() + kGap);
}

QRect TBoardTiles::TileRect(int index) const
{
    if (index < 0)
        return {};
    const int row = index / m_grid.Columns;
    const int column = index % m_grid.Columns;
    return QRect(QPoint(kGap + column * (m_grid.Tile.width() + kGap), kGap + row * (m_grid.Tile.height() + kGap)),
                 m_grid.Tile);
}

int TBoardTiles::IndexAt(const QPoint& pos) const
{
    for (int i = 0; i < m_board.m_model.Tiles().size(); ++i)
        if (TileRect(i).contains(pos))
            return i;
    return -1;
}

int TBoardTiles::heightForWidth(int width) const
{
    return ContentHeight(GridFor(int(m_board.m_model.Tiles().size()), QSize(width, ViewArea().height())));
}

QSize TBoardTiles::sizeHint() const
{
    return QSize(4 * (kMinTileWidth + kGap), ContentHeight(m_grid));
}

void TBoardTiles::Relayout()
{
    m_grid = GridFor(int(m_board.m_model.Tiles().size()), QSize(width(), ViewArea().height()));
    setMinimumHeight(ContentHeight(m_grid));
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
    return QWidget::eventFilter(watched, event);
}

std::vector<TBoardTiles::TextLine> TBoardTiles::Lines(int index) const
{
    const TBoardModel& model = m_board.m_model;
    const TBoardModel::Tile& t = model.Tiles()[index];
    std::vector<TextLine> lines;
    if (t.Away)
        lines.push_back({Message(181), palette().text().color()});
    const QString marks = MarkText(t, model);
    if (!marks.isEmpty())
        lines.push_back({marks, t.Talk == TBoardModel::Intercom::CallingMe ? QColor(180, 0, 0) : QColor(0, 90, 160)});
    for (int32_t node : model.HeldBy(t.Number)) {
        const TBoardModel::Node& n = model.NodeAt(node);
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

TBoardTiles::Parts TBoardTiles::PartsOf(int index) const
{
    Parts parts;
    const TBoardModel& model = m_board.m_model;
    if (index < 0 || index >= model.Tiles().size())
        return parts;
    const TBoardModel::Tile& t = model.Tiles()[index];
    const QRect r = TileRect(index);
    const QFontMetrics fm(font());
    const int line = fm.height();
    parts.Head = QRect(r.x(), r.y(), r.width(), line + 4);
    parts.Marker = QRect(parts.Head.right() - 13, parts.Head.y() + (parts.Head.height() - 10) / 2, 10, 10);
    parts.Title = QRect(QPoint(r.x() + 4, r.y()), QPoint(parts.Marker.left() - 4, parts.Head.bottom()));
    QFont bold = font();
    bold.setBold(true);
    bold.setItalic(t.Away);
    parts.TitleShown = QFontMetrics(bold).elidedText(
        QStringLiteral("%1 (%2) %3").arg(t.Number).arg(t.OperatorNumber).arg(t.OperatorName), Qt::ElideRight,
        parts.Title.width());
    // The band is as tall as its lines need, at least its kept lines; the picture has the rest.
    const std::vector<TextLine> lines = Lines(index);
    const int top = parts.Head.bottom() + 1 + 2;
    const int room = std::max(0, r.bottom() - 1 - top);
    const int shown = std::min(std::max(int(lines.size()), kBandLines), room / line);
    parts.Band = QRect(r.x() + 4, top, r.width() - 8, shown * line);
    for (int i = 0; i < std::min(shown, int(lines.size())); ++i)
        parts.BandShown << fm.elidedText(lines[size_t(i)].Text, Qt::ElideRight, parts.Band.width());
    const QImage picture = m_pictures.value(t.Number);
    const QRect area(QPoint(r.x() + 2, parts.Band.bottom() + 1 + 2), QPoint(r.right() - 2, r.bottom() - 2));
    if (!picture.isNull() && area.width() > 8 && area.height() > 8) {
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

void TBoardTiles::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    for (int i = 0; i < m_board.m_model.Tiles().size(); ++i)
        if (TileRect(i).intersects(event->rect()))
            PaintTile(p, i);
}

void TBoardTiles::PaintTile(QPainter& p, int index)
{
    const TBoardModel& model = m_board.m_model;
    const TBoardModel::Tile& t = model.Tiles()[index];
    const QRect r = TileRect(index);
    const Parts parts = PartsOf(index);
    const bool controlled = t.Number == model.Controlled();
    const bool holds = model.Holds(t.Number);
    const bool selected = t.Number == m_board.Selected();
    p.save();
    p.setClipRect(r);
    p.fillRect(r, palette().base());
    // The header: under control or accompany it takes the header line's colours.
    const QColor headBack = controlled ? palette().highlight().color() : palette().button().color();
    const QColor headText = controlled ? palette().highlightedText().color() : palette().buttonText().color();
    p.fillRect(parts.Head, headBack);
    p.setPen(headText);
    QFont bold = font();
    bold.setBold(true);
    bold.setItalic(t.Away); // away: its name as last listed
    p.setFont(bold);
    p.drawText(parts.Title, Qt::AlignVCenter | Qt::AlignLeft, parts.TitleShown);
    p.setFont(font());
    // The busy marker: a filled circle while the workstation holds any line.
    p.setRenderHint(QPainter::Antialiasing);
    if (t.Away) {
        // Away: an empty ring, neither busy nor idle.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().mid().color(), 2));
        p.drawEllipse(parts.Marker.adjusted(1, 1, -1, -1));
    } else {
        p.setBrush(holds ? QColor(220, 40, 40) : QColor(60, 170, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(parts.Marker);
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    if (!parts.Picture.isEmpty())
        p.drawImage(parts.Picture, m_pictures.value(t.Number));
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
    // The frame: the selection thick, a tile under control in the header's colour.
    if (selected || controlled) {
        QPen pen(selected ? palette().highlight().color() : headBack, selected ? 3 : 2);
        if (selected && controlled)
            pen.setColor(palette().text().color());
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -2, -2));
    } else {
        p.setPen(QPen(palette().mid().color(), 1, t.Away ? Qt::DashLine : Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

void TBoardTiles::mousePressEvent(QMouseEvent* event)
{
    const int i = IndexAt(event->position().toPoint());
    if (i < 0)
        return;
    const int32_t ws = m_board.m_model.Tiles()[i].Number;
    m_board.Select(ws);
    m_board.setFocus();
    if (event->button() == Qt::RightButton)
        m_board.OpenTileMenu(ws, event->globalPosition().toPoint());
    else if (event->button() == Qt::LeftButton)
        emit m_board.controlRequested(ws, event->modifiers().testFlag(Qt::ShiftModifier));
}

QString TBoardTiles::TileText(int index) const
{
    const TBoardModel& model = m_board.m_model;
    if (index < 0 || index >= model.Tiles().size())
        return {};
    const TBoardModel::Tile& t = model.Tiles()[index];
    QStringList lines{QStringLiteral("%1 (%2) %3").arg(t.Number).arg(t.OperatorNumber).arg(t.OperatorName)};
    if (t.Away)
        lines << Message(181);
    if (const QString marks = MarkText(t, model); !marks.isEmpty())
        lines << marks;
    for (int32_t node : model.HeldBy(t.Number))
        lines << m_board.NodeText(node).replace(u'\n', QStringLiteral(", "));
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

void TBoardTiles::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is one request, not two.
    event->accept();
}
