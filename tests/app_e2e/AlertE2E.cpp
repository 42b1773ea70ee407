// The alerts end to end: the real program against the simulator, a call forced longer than the
// LongCall threshold, offscreen.
#include "E2EFixture.h"

#include "AlertLink.h"
#include "AlertStrip.h"
#include "BoardLink.h"
#include "BoardWindow.h"
#include "HistoryLink.h"
#include "ReportCommand.h"
#include "SimServer.h"
#include "ZolProgram.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 15000;

class AlertE2E : public SimFixture
{
protected:
    AlertE2E() : SimFixture(kWaitMs, QSize(1280, 1024)) {}
};

TEST_F(AlertE2E, ACallLongerThanLongCallRaisesItOnItsTileWithinASecondAndClearsAtItsEnd)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    config.churnSeconds = 0;
    config.presenceSeconds = 0;
    config.callSeconds = 0;
    config.trafficCallsPerMinute = 0;
    config.longCallPercent = 0;
    // Only the rule under test, with a threshold a test can wait for.
    ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(config), "[Alerts]\r\nLongCall=3\r\nIdle=0\r\n"));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    TAlertLink& alerts = *m_program->Alerts();
    TBoardLink& board = *m_program->Board();
    EXPECT_EQ(alerts.Rules().Settings().Threshold(AlertRule::LongCall), 3);
    std::vector<AlertRecord> written;
    // Seen on their way to the program's own history.
    alerts.SetHistorySink([&, toHistory = alerts.HistorySink()](const AlertRecord& r) {
        written.push_back(r);
        if (toHistory)
            toHistory(r);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Tracker().IsPresent(1); }, kWaitMs));

    // As the console's "longcall 1 6" does: workstation 1 takes a line for 6 seconds.
    m_sim->withCore([](talvsim::SimCore& core) { core.traffic().forceCall(1, 6); });
    int32_t node = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int32_t n : board.Tracker().HeldBy(1))
                if (board.Tracker().NodeAt(n).Open && !board.Tracker().NodeAt(n).Headset)
                    node = n;
            return node >= 0;
        },
        kWaitMs));
    const int64_t taken = board.Tracker().NodeAt(node).Since;

    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.Rules().Open().empty(); }, kWaitMs));
    const AlertRecord raised = alerts.Rules().Open().front();
    EXPECT_EQ(raised.Rule, AlertRule::LongCall);
    EXPECT_EQ(raised.Workstation, 1);
    EXPECT_EQ(raised.Node, node);
    EXPECT_EQ(raised.OperatorNumber, 101);
    EXPECT_GE(raised.RaisedMs - taken, 3000) << "raised before its threshold";
    EXPECT_LE(raised.RaisedMs - taken, 4000) << "raised more than a second after its threshold";
    // On its tile: the alert colour, blinking with the header line.
    bool lit = false, dark = false;
    QTest::qWaitFor(
        [&] {
            const QColor mark = board.Window()->AlertMarkOf(1);
            lit = lit || mark == TAlertStrip::kAlertColor;
            dark = dark || !mark.isValid();
            return lit && dark;
        },
        1500);
    EXPECT_TRUE(lit);
    EXPECT_TRUE(dark);
    EXPECT_FALSE(board.Window()->AlertMarkOf(2).isValid());
    EXPECT_EQ(alerts.Strip()->Count(), 1);
    EXPECT_TRUE(alerts.Strip()->RowText(0).contains(QStringLiteral("Долгий разговор   РМТ 1 (101)")));

    // The call ends after its 6 seconds: the alert clears by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.Rules().Open().empty(); }, kWaitMs));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].What, AlertRecord::Change::Raised);
    EXPECT_EQ(written[1].What, AlertRecord::Change::Cleared);
    EXPECT_EQ(written[1].Id, raised.Id);
    EXPECT_GE(written[1].ClearedMs - taken, 5500);
    EXPECT_LE(written[1].ClearedMs - taken, 8000);
    EXPECT_FALSE(board.Window()->AlertMarkOf(1).isValid());
    EXPECT_EQ(alerts.Strip()->Count(), 0);

    // zol-report alerts (its code, on the program's own history) lists it with its clearing.
    THistoryLink* history = m_program->History();
    ASSERT_TRUE(history && history->History());
    ASSERT_TRUE(history->History()->Flush());
    QString error;
    const auto args = TReportCommand::Parse({QStringLiteral("alerts")}, &error);
    ASSERT_TRUE(args) << error.toStdString();
    const auto answer = TReportCommand::Answer(*history->Queries(), *args, &error);
    ASSERT_TRUE(answer) << error.toStdString();
    const QList<QByteArray> lines = answer->trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << answer->constData();
    EXPECT_EQ(lines[0], QByteArray("rule,workstation,operator,node,raised,acknowledged,acknowledged_by,cleared"));
    const QList<QByteArray> row = lines[1].split(',');
    ASSERT_EQ(row.size(), 8) << lines[1].constData();
    EXPECT_EQ(row[0], "long_call");
    EXPECT_EQ(row[1], "1");
    EXPECT_EQ(row[2], "101");
    EXPECT_EQ(row[3], QByteArray::number(node));
    EXPECT_EQ(row[4], TReportCommand::FormatTime(QDateTime::fromMSecsSinceEpoch(raised.RaisedMs)).toUtf8());
    EXPECT_TRUE(row[5].isEmpty());
    EXPECT_TRUE(row[6].isEmpty());
    EXPECT_EQ(row[7], TReportCommand::FormatTime(QDateTime::fromMSecsSinceEpoch(written[1].ClearedMs)).toUtf8());
}

} // namespace
