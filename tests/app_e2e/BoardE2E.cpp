// The floor board end to end: the real program against the simulator with call traffic, offscreen.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "BoardLink.h"
#include "BoardWindow.h"
#include "IntBytes.h"
#include "SimServer.h"
#include "ZolProgram.h"
#include "fmMain.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 15000;

class BoardE2E : public SimFixture
{
protected:
    BoardE2E() : SimFixture(kWaitMs, QSize(1280, 1024)) {}

    void StartWithTraffic(int callsPerMinute)
    {
        talvsim::SimConfig config = talvsim::SimConfig::demo();
        config.churnSeconds = 0;
        config.presenceSeconds = 0;
        config.callSeconds = 0;
        config.trafficCallsPerMinute = callsPerMinute;
        ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(config)));
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().Count() > 0; }, kWaitMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return BLK && BLK->HeadsetNode >= 0 && BLK->IsMine(BLK->HeadsetNode); }, kWaitMs));
    }

    TBoardLink& Board() { return *m_program->Board(); }
};

} // namespace

TEST_F(BoardE2E, ShowsAfterRegistrationAndSitsFirstInTheFunctionsMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTraffic(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Board().Frame()->isVisible(); }, kWaitMs));
    EXPECT_EQ(Main().ClientArea()->currentSubWindow(), Board().Frame());
    EXPECT_EQ(Board().Window()->windowTitle(), QStringLiteral("Обзор"));
    const QList<QAction*> items = Main().FunctionsMenu()->actions();
    int board = -1, intercom = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->text() == QStringLiteral("Обзор"))
            board = i;
        if (items[i]->text() == QStringLiteral("Служебная связь"))
            intercom = i;
    }
    ASSERT_GE(board, 0);
    EXPECT_EQ(board + 1, intercom);
    EXPECT_EQ(items[board]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
    // The demo's four operator workstations present, in list order.
    const QList<TBoardModel::Tile>& tiles = Board().Model().Tiles();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].Number, 1);
    EXPECT_EQ(tiles[0].OperatorName, QStringLiteral("Иванова Анна"));
    // The demo's configured nodes are all in the switch panel.
    int cells = 0;
    for (int32_t node = 0; node < TBoardModel::kNodeCount; ++node)
        cells += !Board().Window()->SwitchWidget()->CellRect(node).isEmpty();
    EXPECT_EQ(cells, int(talvsim::SimConfig::demo().nodes.size()));
}

TEST_F(BoardE2E, ALineAnOperatorTakesShowsOnItsTileAndInTheSwitchPanel)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTraffic(600));
    std::vector<talvsim::SimCall> calls;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_sim->withCore([&](talvsim::SimCore& core) { calls = core.traffic().calls(); });
            return !calls.empty() && Board().Model().Holds(calls.front().workstation);
        },
        kWaitMs));
    const talvsim::SimCall call = calls.front();
    EXPECT_EQ(Board().Model().HeldBy(call.workstation), std::vector<int32_t>{call.node});
    EXPECT_EQ(BLK->Node(call.node).Owner, call.workstation);
    // Drawn: the node's cell in the operator colour, and the tile differs from an idle one.
    Board().Open();
    QTest::qWait(2 * TBoardWindow::kRepaintInterval);
    TBoardSwitch* panel = Board().Window()->SwitchWidget();
    const QImage shot = panel->grab().toImage();
    EXPECT_EQ(shot.pixelColor(panel->CellRect(call.node).center()),
              TBoardSwitch::ColorOf(TBoardModel::OwnerKind::Operator));
    EXPECT_TRUE(Board().Window()->NodeText(call.node).contains(QStringLiteral("Владелец: %1").arg(call.workstation)));
}

TEST_F(BoardE2E, EnterOnATileSendsTheControlRequestOfThatWorkstation)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTraffic(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Board().Frame()->isVisible(); }, kWaitMs));
    TBoardWindow* window = Board().Window();
    window->Select(2);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(WaitSent(27, 1));
    EXPECT_EQ(Sent(27).value(0), QByteArray(1, char(27)) + IntBytes(2) + char(0));
    EXPECT_EQ(ControlledRMT(), 2);
    // While control runs the board stays below the control window, and Ctrl+F3 brings it back.
    QTest::qWait(3 * TBoardLink::kStateInterval);
    EXPECT_NE(Main().ClientArea()->currentSubWindow(), Board().Frame());
    Main().OpenBoard();
    EXPECT_EQ(Main().ClientArea()->currentSubWindow(), Board().Frame());
}
