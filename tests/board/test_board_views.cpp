// The compact tiles, their order, their colours and the wallboard, drawn. These run offscreen in
// test_board_window and on a real X server with a window manager in test_board_x11.
#include "BoardWindow.h"
#include "Cp1251.h"
#include "HistoryQueries.h"
#include "SupervisionTestRecords.h"
#include "Wallboard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

namespace {

double Luminance(QColor c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel of area that stands out most from the background colour: the ink drawn there.
QColor Ink(const QImage& image, const QRect& area, QColor background)
{
    QColor best = background;
    double most = 1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (const double c = Contrast(image.pixelColor(x, y), background); c > most) {
                most = c;
                best = image.pixelColor(x, y);
            }
    return best;
}

// Names as long as a floor's real ones.
QByteArray NameOf(int i)
{
    static const char* const surnames[] = {"Константинова", "Иванова", "Петровская", "Сидоренко", "Кузнецова"};
    static const char* const names[] = {"Александра", "Анна", "Екатерина", "Мария", "Ольга"};
    return cp1251::encode(
        QStringLiteral("%1 %2").arg(QString::fromUtf8(surnames[i % 5]), QString::fromUtf8(names[(i / 5) % 5])));
}

std::vector<TestRec> Floor(int count)
{
    std::vector<TestRec> recs;
    for (int i = 1; i <= count; ++i)
        recs.push_back({.number = i, .operatorNumber = 1000 + i, .operatorName = NameOf(i)});
    recs.push_back(
        {.number = 200 - 70, .operatorNumber = 25, .serviceType = "CWSService", .operatorName = "Контролёр"});
    return recs;
}

struct ViewsFixture : testing::Test
{
    int64_t now = 0;
    TFloorTracker tracker{[this] { return now; }};
    TBoardModel model{tracker};
    std::unique_ptr<TBoardWindow> window;

    void SetUp() override
    {
        // A real floor's switch: 480 lines in 12 groups.
        for (int node = 0; node < 480; ++node)
            tracker.SetNodeConfig(node, QStringLiteral("Т%1").arg(node / 80),
                                  node % 2 ? QStringLiteral("вх") : QStringLiteral("исх"));
        model.SetOwnWorkstation(130);
    }

    void Open(int operators, QSize size)
    {
        tracker.SetWorkstations(Records(Floor(operators)));
        window = std::make_unique<TBoardWindow>(model);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A window manager may take a moment to give the size asked.
        QTest::qWaitFor([&] { return window->size() == size; }, 2000);
        window->Refresh();
        QApplication::processEvents();
    }

    void Pass(int64_t ms)
    {
        now += ms;
        window->Refresh();
        QApplication::processEvents();
    }
};

struct FitCase
{
    QSize screen;
    int operators;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.screen.width() << "x" << c.screen.height() << "/" << c.operators;
}

struct CompactFit : ViewsFixture, testing::WithParamInterface<FitCase>
{
};

TEST_P(CompactFit, EveryTileFitsWithItsNameWholeAndNothingOverlaps)
{
    const FitCase& c = GetParam();
    // The main window's working area: its header line and status line take 30 pixels each.
    Open(c.operators, QSize(c.screen.width(), c.screen.height() - 60));
    // Every other operator holds a line, one of them two.
    for (int ws = 1; ws <= c.operators; ws += 2)
        tracker.ApplyTakeResult(ws, 1, ws);
    tracker.ApplyTakeResult(400, 1, 1);
    Pass(65'000);
    QScrollBar* bar = window->TilesArea()->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0) << "the tiles must fit without scrolling";
    const QImage shot = window->grab().toImage();
    // ZOL_BOARD_SHOTS names a folder for the pictures, to look at them.
    if (const QString dir = qEnvironmentVariable("ZOL_BOARD_SHOTS"); !dir.isEmpty())
        shot.save(QStringLiteral("%1/board-%2x%3.png").arg(dir).arg(c.screen.width()).arg(c.screen.height()));
    const QRect view(window->TilesArea()->viewport()->mapTo(window.get(), QPoint(0, 0)),
                     window->TilesArea()->viewport()->size());
    TBoardTiles* tiles = window->TilesWidget();
    const QColor frame(118, 118, 118);
    const QColor gap = tiles->palette().window().color();
    QList<QRect> seen;
    for (int ws = 1; ws <= c.operators; ++ws) {
        SCOPED_TRACE(ws);
        const QRect r = window->TileRect(ws);
        ASSERT_FALSE(r.isEmpty());
        ASSERT_TRUE(view.contains(r));
        for (const QRect& other : seen)
            ASSERT_FALSE(other.intersects(r));
        seen << r;
        // The name whole, ...
        const TBoardTiles::Parts parts = tiles->PartsOf(model.TileIndex(ws));
        EXPECT_EQ(parts.TitleShown, QStringLiteral("%1 %2").arg(ws).arg(cp1251::decode(NameOf(ws))));
        // ... and from the pixels: each tile's frame is drawn whole, with the board's own colour
        // just outside it, so no tile covers another.
        for (const QPoint& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            ASSERT_EQ(shot.pixelColor(corner), frame) << corner.x() << "," << corner.y();
        for (const QPoint& outside : {r.topLeft() - QPoint(1, 1), r.bottomRight() + QPoint(1, 1)})
            ASSERT_EQ(shot.pixelColor(outside), gap) << outside.x() << "," << outside.y();
        // The title's ink ends before the state's mark.
        const QRect title = parts.Title.translated(tiles->mapTo(window.get(), QPoint(0, 0)));
        int rightmost = -1;
        for (int x = title.left(); x <= r.right(); ++x)
            for (int y = title.top() + 2; y <= title.bottom() - 2; ++y)
                if (x < parts.Marker.translated(tiles->mapTo(window.get(), QPoint(0, 0))).left() - 1 &&
                    Contrast(shot.pixelColor(x, y), QColor(232, 232, 232)) > 3)
                    rightmost = x;
        EXPECT_LT(rightmost, title.right() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CompactFit,
                         testing::Values(FitCase{{1920, 1080}, 127}, FitCase{{1280, 1024}, 64},
                                         FitCase{{1024, 768}, 40}));

TEST_F(ViewsFixture, ACompactTileIsAsTallAsItsTextAndMiniaturesGiveItsPictureBack)
{
    Open(8, QSize(1280, 964));
    const int line = QFontMetrics(window->TilesWidget()->font()).height();
    const int compact = window->TileRect(1).height();
    EXPECT_LE(compact, 2 * line + 16);
    // A workstation with two lines: its row gets the room for two, the others keep theirs.
    tracker.ApplyTakeResult(1, 1, 1);
    tracker.ApplyTakeResult(2, 1, 1);
    Pass(1000);
    EXPECT_EQ(window->TileRect(1).height(), compact + line);
    for (int ws = 2; ws <= 8; ++ws)
        if (window->TileRect(ws).top() != window->TileRect(1).top())
            EXPECT_EQ(window->TileRect(ws).height(), compact) << ws;
    EXPECT_EQ(window->TilesWidget()->PartsOf(0).BandShown.size(), 2);
    window->SetMiniatures(true);
    QApplication::processEvents();
    EXPECT_GT(window->TileRect(1).height(), 3 * compact);
}

TEST_F(ViewsFixture, TheSelectionStaysWithItsWorkstationThroughSortingArrivalsAndDepartures)
{
    Open(10, QSize(1280, 964));
    window->Select(5);
    window->SetSort(TBoardOrder::Sort::LongestCall);
    const QRect before = window->TileRect(5);
    tracker.ApplyTakeResult(7, 1, 5);
    Pass(1000);
    // 5 holds the one line: it comes first, still selected.
    EXPECT_EQ(window->Selected(), 5);
    EXPECT_NE(window->TileRect(5), before);
    EXPECT_EQ(window->TileRect(5).topLeft(), window->TileRect(5).topLeft());
    const std::vector<int>& shown = window->TilesWidget()->ShownOrder();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(model.Tiles()[shown.front()].Number, 5);
    const QImage shot = window->grab(window->TileRect(5)).toImage();
    EXPECT_EQ(shot.pixelColor(2, shot.height() / 2), QColor(0, 60, 200)) << "the selection's frame";
    // The arrows follow the order shown: right of the first is the second.
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(window->Selected(), model.Tiles()[shown[1]].Number);
    window->Select(5);
    // Others come and go; the selection stays.
    tracker.SetWorkstations(Records(Floor(12)));
    Pass(100);
    EXPECT_EQ(window->Selected(), 5);
    auto recs = Floor(12);
    recs.erase(recs.begin() + 4);
    tracker.SetWorkstations(Records(recs));
    Pass(100);
    EXPECT_EQ(window->Selected(), -1) << "a workstation that left is not selected";
    tracker.SetWorkstations(Records(Floor(12)));
    Pass(100);
    EXPECT_EQ(window->Selected(), -1) << "nor chosen again by coming back";
}

TEST_F(ViewsFixture, TheFilterBoxShowsOnlyTheMatchingTilesAsOneTypes)
{
    Open(30, QSize(1280, 964));
    auto* filter = window->findChild<QLineEdit*>(QStringLiteral("edFilter"));
    ASSERT_TRUE(filter);
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("1012"));
    QApplication::processEvents();
    EXPECT_FALSE(window->TileRect(12).isEmpty());
    for (int ws : {1, 2, 11, 13})
        EXPECT_TRUE(window->TileRect(ws).isEmpty()) << ws;
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("ekat"));
    EXPECT_EQ(window->TilesWidget()->ShownOrder().size(), 0u);
    filter->clear();
    // The test's keys are Latin only; a Cyrillic text arrives as a paste does.
    filter->insert(QStringLiteral("Екатер"));
    // Every fifth five-block of names: 10..14, and 35.. beyond the floor.
    EXPECT_EQ(window->TilesWidget()->ShownOrder().size(), 5u);
    filter->clear();
    EXPECT_EQ(window->TilesWidget()->ShownOrder().size(), 30u);
}

TEST_F(ViewsFixture, GroupsHaveAHeaderWithTheirFiguresAndTheRestAreOthers)
{
    Open(12, QSize(1280, 964));
    tracker.ApplyTakeResult(1, 1, 2);
    window->SetGroups({*TBoardOrder::ParseGroup(QStringLiteral("Справочная:1-5,9"))});
    Pass(100);
    const std::vector<TBoardTiles::Header>& headers = window->TilesWidget()->Headers();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].Text, QStringLiteral("Справочная — на месте: 6, на линии: 1, без линии: 5"));
    EXPECT_EQ(headers[1].Text, QStringLiteral("Прочие — на месте: 6, на линии: 0, без линии: 6"));
    // The group's tiles lie between its header and the next.
    auto rect = [&](int ws) { return window->TilesWidget()->TileRect(model.TileIndex(ws)); };
    EXPECT_GT(rect(1).top(), headers[0].Rect.bottom());
    for (int ws : {1, 5, 9})
        EXPECT_LT(rect(ws).bottom(), headers[1].Rect.top()) << ws;
    for (int ws : {6, 12})
        EXPECT_GT(rect(ws).top(), headers[1].Rect.bottom()) << ws;
}

TEST_F(ViewsFixture, EveryStateIsToldByShapeAndStandsOutFromWhatSurroundsIt)
{
    Open(6, QSize(1280, 964));
    tracker.ApplyTakeResult(1, 1, 1);   // busy
    tracker.SetOwner(2, 3, true);       // 3: a blocked line
    tracker.ApplyTakeResult(3, 1, 130); // mine
    tracker.ApplyTakeResult(4, 1, 25);  // no: 25 is an operator number, not a workstation
    model.SetControlled(4, false);
    auto recs = Floor(6);
    recs[4].recording = 1;
    recs[5].intercomPeer = -130;
    tracker.SetWorkstations(Records(recs));
    Pass(1000);
    const QImage shot = window->grab().toImage();
    TBoardTiles* tiles = window->TilesWidget();
    const QPoint offset = tiles->mapTo(window.get(), QPoint(0, 0));
    auto parts = [&](int ws) {
        TBoardTiles::Parts p = tiles->PartsOf(model.TileIndex(ws));
        for (QRect* r : {&p.Head, &p.Title, &p.Marker, &p.Band})
            r->translate(offset);
        return p;
    };
    // The marks: busy filled (its centre inked), idle a ring (its centre the header's), blocked
    // crossed (the centre inked, the middle of its top edge not).
    struct
    {
        int ws;
        bool centreInked;
    } marks[] = {{1, true}, {2, false}, {3, true}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.ws);
        const TBoardTiles::Parts p = parts(m.ws);
        const QColor head = shot.pixelColor(p.Head.left() + 1, p.Head.top() + 1);
        const QColor ink = Ink(shot, p.Marker, head);
        EXPECT_GE(Contrast(ink, head), 3.0);
        const QColor centre = shot.pixelColor(p.Marker.center());
        EXPECT_EQ(Contrast(centre, head) >= 3.0, m.centreInked);
        // The title's text against its header, the lines' text against the tile.
        EXPECT_GE(Contrast(Ink(shot, p.Title, head), head), 4.5);
    }
    EXPECT_LT(Contrast(shot.pixelColor(parts(3).Marker.center().x(), parts(3).Marker.top() + 1),
                       shot.pixelColor(parts(3).Head.topLeft() + QPoint(1, 1))),
              3.0);
    for (int ws : {1, 5, 6}) {
        SCOPED_TRACE(ws);
        const TBoardTiles::Parts p = parts(ws);
        const QColor base = shot.pixelColor(p.Band.right(), p.Band.bottom());
        EXPECT_GE(Contrast(Ink(shot, p.Band, base), base), 4.5);
    }
    // The tile under control: its header's text and mark.
    {
        const TBoardTiles::Parts p = parts(4);
        const QColor head = shot.pixelColor(p.Head.left() + 1, p.Head.top() + 1);
        EXPECT_GE(Contrast(Ink(shot, p.Title, head), head), 4.5);
        EXPECT_GE(Contrast(Ink(shot, p.Marker, head), head), 3.0);
    }
    // The switch panel: every kind of cell against the panel, in the cells and in the legend.
    TBoardSwitch* panel = window->SwitchWidget();
    const QImage cells = panel->grab().toImage();
    const QColor back = panel->palette().window().color();
    const std::pair<int, TBoardModel::OwnerKind> kinds[] = {{0, TBoardModel::OwnerKind::Free},
                                                            {1, TBoardModel::OwnerKind::Operator},
                                                            {2, TBoardModel::OwnerKind::Blocked},
                                                            {3, TBoardModel::OwnerKind::Mine}};
    QList<QImage> shapes;
    for (const auto& [node, kind] : kinds) {
        SCOPED_TRACE(node);
        ASSERT_EQ(model.KindOf(node), kind);
        const QRect cell = panel->CellRect(node);
        EXPECT_GE(Contrast(Ink(cells, cell, back), back), 3.0);
        EXPECT_GE(Contrast(Ink(cells, panel->LegendSwatch(kind), back), back), 3.0);
        shapes << cells.copy(cell).convertToFormat(QImage::Format_Mono);
    }
    for (const TBoardSwitch::Label& label : panel->Labels())
        EXPECT_GE(Contrast(Ink(cells, label.Rect, back), back), 4.5) << label.Text.toStdString();
    // Told apart without colour: no two kinds draw the same shape.
    for (int i = 0; i < shapes.size(); ++i)
        for (int j = i + 1; j < shapes.size(); ++j)
            EXPECT_NE(shapes[i], shapes[j]) << i << " " << j;
}

TEST_F(ViewsFixture, AnAlertsColourFillsItsTileAndTheStripSitsAboveTheTiles)
{
    Open(4, QSize(1280, 964));
    const QColor alert(255, 220, 150);
    bool on = true;
    window->SetAlertColor([&](int32_t ws) { return ws == 2 && on ? alert : QColor(); });
    auto* strip = new QLabel(QStringLiteral("strip"));
    window->SetAlertStrip(strip);
    QApplication::processEvents();
    EXPECT_LT(strip->geometry().bottom(), window->TilesArea()->geometry().top());
    auto band = [&](int ws) {
        const QImage tile = window->grab(window->TileRect(ws)).toImage();
        return tile.pixelColor(tile.width() / 2, tile.height() - 4);
    };
    EXPECT_EQ(band(2), alert);
    EXPECT_NE(band(1), alert);
    // The blink's other half.
    on = false;
    window->UpdateTile(2);
    EXPECT_NE(band(2), alert);
}

// The history's hours for the wallboard's day figures; nothing else is asked.
struct HoursOnly : IHistoryQueries
{
    std::vector<HourRow> rows;
    std::atomic<int> asked{0};
    template <typename Row> static HistoryResult<Row> None() { return {{}, QStringLiteral("not asked")}; }
    HistoryResult<HoldingRow> Holdings(const HistoryFilter&) override { return None<HoldingRow>(); }
    HistoryResult<PresenceRow> Presence(const HistoryFilter&) override { return None<PresenceRow>(); }
    HistoryResult<RecordingRow> Recordings(const HistoryFilter&) override { return None<RecordingRow>(); }
    HistoryResult<IntercomRow> Intercom(const HistoryFilter&) override { return None<IntercomRow>(); }
    HistoryResult<ActionRow> Actions(const HistoryFilter&) override { return None<ActionRow>(); }
    HistoryResult<OperatorRow> Operators(const HistoryFilter&) override { return None<OperatorRow>(); }
    HistoryResult<HourRow> Hours(const HistoryFilter& filter) override
    {
        ++asked;
        std::vector<HourRow> out = rows;
        // The rows as the history gives them: this hour's start is the filter's To's hour.
        const QDateTime local = filter.To.toLocalTime();
        const QDateTime hour = QDateTime(local.date(), QTime(local.time().hour(), 0)).toUTC();
        for (HourRow& r : out)
            if (!r.HourStart.isValid())
                r.HourStart = hour;
        return {out, {}};
    }
};

TEST_F(ViewsFixture, TheWallboardShowsTheFloorInLargeFiguresInAWindowOfItsOwn)
{
    Open(20, QSize(1280, 964));
    tracker.ApplyTakeResult(1, 1, 7);
    Pass(1000);
    tracker.ApplyTakeResult(2, 1, 3);
    Pass(125'000);
    TWallboard wall(model);
    QObject::connect(window.get(), &TBoardWindow::modelChanged, &wall, &TWallboard::Follow);
    EXPECT_EQ(wall.parentWidget(), nullptr);
    EXPECT_TRUE(wall.isWindow());
    wall.ShowOnScreen(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    QApplication::processEvents();
    EXPECT_EQ(wall.FigureText(QStringLiteral("present")), QStringLiteral("20"));
    EXPECT_EQ(wall.FigureText(QStringLiteral("holding")), QStringLiteral("2"));
    EXPECT_EQ(wall.FigureText(QStringLiteral("idle")), QStringLiteral("18"));
    EXPECT_EQ(wall.FigureText(QStringLiteral("longest")),
              QStringLiteral("02:06  РМТ 7 %1").arg(cp1251::decode(NameOf(7))));
    // Without history and without alerts known: a dash.
    for (const char* name : {"hour", "today", "average", "alerts"})
        EXPECT_EQ(wall.FigureText(QLatin1String(name)), QStringLiteral("—")) << name;
    wall.SetOpenAlerts(3);
    EXPECT_EQ(wall.FigureText(QStringLiteral("alerts")), QStringLiteral("3"));
    HoursOnly history;
    history.rows = {{QDateTime::fromSecsSinceEpoch(0, Qt::UTC), 10, 1000}, {QDateTime(), 5, 260}};
    QSignalSpy answered(&wall, &TWallboard::historyAnswered);
    wall.SetHistory(&history);
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(wall.FigureText(QStringLiteral("today")), QStringLiteral("15"));
    EXPECT_EQ(wall.FigureText(QStringLiteral("hour")), QStringLiteral("5"));
    EXPECT_EQ(wall.FigureText(QStringLiteral("average")), QStringLiteral("01:24"));
    // It follows the board's model: a call taken shows, the longest call first among the tiles.
    tracker.ApplyTakeResult(3, 1, 11);
    Pass(300);
    EXPECT_EQ(wall.FigureText(QStringLiteral("holding")), QStringLiteral("3"));
    // Its order moves on its own second's clock.
    now += 1000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.Tiles()[wall.TilesWidget()->ShownOrder()[2]].Number == 11; }, 3000));
    const std::vector<int>& shown = wall.TilesWidget()->ShownOrder();
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(model.Tiles()[shown[0]].Number, 7);
    EXPECT_EQ(model.Tiles()[shown[1]].Number, 3);
    EXPECT_EQ(model.Tiles()[shown[2]].Number, 11);
    // The figures' digits are large: measured from the pixels, in proportion to the screen.
    QLabel* figure = wall.Figure(QStringLiteral("present"));
    const QImage digits = figure->grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 0; y < digits.height(); ++y)
        for (int x = 0; x < digits.width(); ++x)
            if (Contrast(digits.pixelColor(x, y), Qt::white) > 3) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    const int screenHeight = wall.screen()->geometry().height();
    EXPECT_GE(bottom - top + 1, 28 * screenHeight / 1080) << screenHeight;
    // Esc closes it.
    QTest::keyClick(&wall, Qt::Key_Escape);
    EXPECT_FALSE(wall.isVisible());
}

} // namespace
