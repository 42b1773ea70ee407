// The floor board end to end: the real program against the simulator with call traffic, offscreen.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "BoardLink.h"
#include "BoardScreens.h"
#include "BoardWindow.h"
#include "IntBytes.h"
#include "ScreenImage.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "ZolProgram.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uProtocol.h"
#include "uReceiveBmp.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr int kWaitMs = 15000;

// This process's own loopback addresses for the simulated workstations (as the screen control
// tests use them, with another second octet so both may run at once).
QString OperatorAddress(int32_t ws)
{
    const pid_t pid = getpid();
    return QStringLiteral("127.%1.%2.%3").arg(160 + ((pid >> 8) & 0x1f)).arg(pid & 0xff).arg(ws);
}

// Pixels whose colour differs by more than a little in any channel.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                 std::abs(qBlue(p) - qBlue(q)) > 40;
        }
    return n;
}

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

    void StopServers() override
    {
        m_screens.reset();
        m_sim.reset();
    }

    void StartWithScreens()
    {
        talvsim::SimConfig config = talvsim::SimConfig::demo();
        for (talvsim::SimOperator& op : config.operators)
            op.address = OperatorAddress(op.workstation);
        config.churnSeconds = 0;
        config.presenceSeconds = 0;
        config.callSeconds = 0;
        config.trafficCallsPerMinute = 0;
        ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(config), "[Board]\r\nScreens=1\r\n"));
        talvsim::ScreenOptions small;
        small.width = 320;
        small.height = 240;
        m_screens = std::make_unique<talvsim::SimScreens>(*m_sim, small);
        m_screens->sync();
        ASSERT_NO_FATAL_FAILURE(LogIn());
    }

    // One picture of a workstation's screen taken by a receiver of the test's own.
    QImage OwnPicture(int32_t ws)
    {
        QImage image;
        QObject context;
        tScreenReceiver receiver(&context);
        receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& picture) {
            if (image.isNull())
                image = ToQImage(std::move(picture)).convertToFormat(QImage::Format_RGB32);
        });
        receiver.SetConnectionParams(QStringLiteral("\\\\%1\\ScreenCaptureServer").arg(OperatorAddress(ws)));
        receiver.start();
        receiver.SetActive(true);
        // No picture in time comes back null, which the caller's size check reports.
        (void)QTest::qWaitFor([&] { return !image.isNull(); }, kWaitMs);
        return image;
    }

    std::unique_ptr<talvsim::SimScreens> m_screens;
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
    // The reports and the wallboard sit between the board and the intercom.
    EXPECT_EQ(board + 3, intercom);
    EXPECT_EQ(items[board + 1]->text(), QStringLiteral("Отчёты"));
    EXPECT_EQ(items[board + 2]->text(), QStringLiteral("Табло"));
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
    // Drawn: the node's cell in the operator colour.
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
    QTest::keyClick(m_program->ControlWindow(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(Main().ClientArea()->currentSubWindow(), Board().Frame());
    // So does Esc in plain control.
    Main().ClientArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(m_program->ControlWindow()->parentWidget()));
    ASSERT_NE(Main().ClientArea()->currentSubWindow(), Board().Frame());
    QTest::keyClick(m_program->ControlWindow(), Qt::Key_Escape);
    EXPECT_EQ(Main().ClientArea()->currentSubWindow(), Board().Frame());
    EXPECT_EQ(ControlledRMT(), 2);
}

TEST_F(BoardE2E, WithScreensOnATilesMiniatureIsTheWorkstationsPictureScaled)
{
    ASSERT_NO_FATAL_FAILURE(StartWithScreens());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Board().Frame()->isVisible(); }, kWaitMs));
    TBoardWindow* window = Board().Window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int32_t ws : {1, 2, 3, 4})
                if (window->Miniature(ws).isNull())
                    return false;
            return true;
        },
        kWaitMs));
    // Never more than two short links at once.
    EXPECT_LE(Board().Screens()->MostLinksAtOnce(), TBoardScreens::kLinks);
    const QImage miniature = window->Miniature(2).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(miniature.size(), QSize(320, 240));
    // The same workstation's screen as the test reads it: only the clock, the frame number and the
    // moving mark may differ.
    const QImage reference = OwnPicture(2);
    ASSERT_EQ(reference.size(), QSize(320, 240));
    EXPECT_LT(DifferingPixels(miniature, reference), 320 * 240 / 20);
    // On the tile it is drawn scaled under the tile's text, keeping its proportions.
    QTest::qWait(2 * TBoardWindow::kRepaintInterval);
    const QRect tile = window->TileRect(2);
    const QImage drawn = window->grab(tile).toImage().convertToFormat(QImage::Format_RGB32);
    const int index = window->Model().TileIndex(2);
    const TBoardTiles::Parts parts = window->TilesWidget()->PartsOf(index);
    const QSize scaled = parts.Picture.size();
    ASSERT_FALSE(scaled.isEmpty());
    EXPECT_NEAR(scaled.width() * 3, scaled.height() * 4, 8);
    EXPECT_FALSE(parts.Band.intersects(parts.Picture));
    const QRect at(parts.Picture.topLeft() - window->TilesWidget()->TileRect(index).topLeft(), scaled);
    const QImage expected = miniature.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(DifferingPixels(drawn.copy(at), expected), scaled.width() * scaled.height() / 10);
}

TEST_F(BoardE2E, AfterARegistrationAgainTheBoardComesBackAndHeldLinesGoOn)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTraffic(600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ClientArea()->currentSubWindow() == Board().Frame(); }, kWaitMs));
    std::vector<talvsim::SimCall> calls;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_sim->withCore([&](talvsim::SimCore& core) { calls = core.traffic().calls(); });
            return !calls.empty() && Board().Model().Holds(calls.front().workstation);
        },
        kWaitMs));
    const talvsim::SimCall call = calls.front();
    const int64_t since = Board().Tracker().NodeAt(call.node).Since;
    std::vector<FloorEvent> ended;
    const int subscription = Board().Tracker().Subscribe([&](const FloorEvent& e) {
        if (e.What == FloorEvent::Kind::HoldingEnded && e.Node == call.node)
            ended.push_back(e);
    });
    struct Unsubscribe
    {
        TFloorTracker& tracker;
        int id;
        ~Unsubscribe() { tracker.Unsubscribe(id); }
    } unsubscribe{Board().Tracker(), subscription};

    // The link drops: the control window comes to the front (control stops with the link).
    m_sim->dropAllLinks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().RegState() != rsRegistered; }, kWaitMs));
    ASSERT_TRUE(WaitRegistered());
    // Registered again: the board comes up by itself, as after the first registration.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().ClientArea()->currentSubWindow() == Board().Frame(); }, kWaitMs));
    // The new session's owner table has come: the call still held is the same holding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Board().Tracker().Resynchronising(); }, kWaitMs));
    m_sim->withCore([&](talvsim::SimCore& core) { calls = core.traffic().calls(); });
    const bool stillHeld =
        std::any_of(calls.begin(), calls.end(), [&](const talvsim::SimCall& c) { return c.serial == call.serial; });
    ASSERT_TRUE(stillHeld) << "the call ended during the reconnect; it lasts at least "
                           << talvsim::SimTraffic::kShortest << " s";
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(Board().Tracker().NodeAt(call.node).Owner, call.workstation);
    EXPECT_EQ(Board().Tracker().NodeAt(call.node).Since, since);
    EXPECT_TRUE(Board().Tracker().NodeAt(call.node).StartSeen);
}

TEST_F(BoardE2E, ARecordedWorkstationThatLeavesKeepsAWaitingTileUntilItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTraffic(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Board().Frame()->isVisible(); }, kWaitMs));
    const TBoardModel& model = Board().Model();
    auto tile = [&](int32_t ws) {
        const int i = model.TileIndex(ws);
        return i < 0 ? std::optional<TBoardModel::Tile>() : std::optional<TBoardModel::Tile>(model.Tiles()[i]);
    };
    // Recorded from the tile's menu, as the server then says.
    Board().ToggleRecording(2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tile(2) && tile(2)->Record == TBoardModel::Recording::Recorded; }, kWaitMs));
    ASSERT_TRUE(m_sim->setOperatorPresent(2, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile(2) && tile(2)->Away; }, kWaitMs));
    EXPECT_EQ(tile(2)->Record, TBoardModel::Recording::Waiting);
    EXPECT_EQ(tile(2)->OperatorName, QStringLiteral("Петрова Мария"));
    // Drawn as away: its text says so.
    QTest::qWait(2 * TBoardWindow::kRepaintInterval);
    EXPECT_TRUE(Board().Window()->TilesWidget()->TileText(model.TileIndex(2)).contains(QStringLiteral("Ждёт записи")));
    // Still so once the recording control has marked it waiting; back then, it is recorded again
    // by the program and an ordinary tile.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Main().RecordingStates().contains(QStringLiteral("2=WaitON")); }, kWaitMs));
    EXPECT_TRUE(tile(2) && tile(2)->Away);
    ASSERT_TRUE(m_sim->setOperatorPresent(2, true));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tile(2) && !tile(2)->Away && tile(2)->Record == TBoardModel::Recording::Recorded; }, kWaitMs));
}
