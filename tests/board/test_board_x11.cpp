// The wallboard on the second screen of a real X server with a window manager.
#include "BoardWindow.h"
#include "SupervisionTestRecords.h"
#include "Wallboard.h"
#include "X11Session.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(WallboardX11, OpensFullScreenOnTheChosenScreenApartFromTheBoard)
{
    SKIP_WITHOUT_X11();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "each X screen is a screen of its own";
    EXPECT_EQ(screens[1]->geometry().size(), QSize(1920, 1080));
    int64_t now = 0;
    TFloorTracker tracker{[&] { return now; }};
    TBoardModel model{tracker};
    std::vector<TestRec> recs;
    for (int i = 1; i <= 127; ++i)
        recs.push_back({.number = i, .operatorNumber = 1000 + i, .operatorName = "Operator"});
    tracker.SetWorkstations(Records(recs));
    for (int ws = 1; ws <= 127; ws += 3)
        tracker.ApplyTakeResult(ws, 1, ws);
    now = 75'000;
    TBoardWindow board(model);
    board.setGeometry(QRect(screens[0]->geometry().topLeft() + QPoint(20, 20), QSize(1000, 700)));
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    TWallboard wall(model);
    QObject::connect(&board, &TBoardWindow::modelChanged, &wall, &TWallboard::Follow);
    wall.ShowOnScreen(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wall.geometry() == screens[1]->geometry(); }, 5000))
        << wall.geometry().x() << "," << wall.geometry().y() << " " << wall.width() << "x" << wall.height();
    EXPECT_TRUE(wall.isFullScreen());
    EXPECT_EQ(wall.screen(), screens[1]);
    // The board's own window stays on the first screen, uncovered.
    EXPECT_EQ(board.screen(), screens[0]);
    EXPECT_TRUE(screens[0]->geometry().contains(board.geometry()));
    // Every workstation's tile in view, without scrolling.
    for (int ws = 1; ws <= 127; ++ws) {
        const QRect r = wall.TilesWidget()->TileRect(model.TileIndex(ws));
        ASSERT_FALSE(r.isEmpty()) << ws;
        ASSERT_TRUE(wall.rect().contains(QRect(wall.TilesWidget()->mapTo(&wall, r.topLeft()), r.size()))) << ws;
    }
    // A screenshot of the whole display shows it there: the wallboard's white over the second
    // screen.
    const QImage shot = screens[1]->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    const QImage own = wall.grab().toImage();
    if (const QString dir = qEnvironmentVariable("ZOL_BOARD_SHOTS"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/wallboard-1920x1080.png"));
    EXPECT_EQ(shot.pixelColor(5, 5), own.pixelColor(5, 5));
}

} // namespace
