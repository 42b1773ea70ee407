/*
 * Shows the alert strip, the marked tiles and the settings dialog in a running Qt application and
 * checks them by text, geometry and grabbed pixels. Alert() and At() build records with
 * predictable ids, operators and times, which the strip takes through SetAlerts and lists in the
 * given order. Acknowledging travels the other way, as a signal carrying the alert's id. The blink
 * phase comes from outside, through SetBlinkOn for the strip and through a callback for the tiles.
 * The sound test puts a counting output in place of a real device, so plays can be counted.
 */
#include "AlertDialog.h"
#include "AlertSound.h"
#include "AlertStrip.h"
#include "BoardWindow.h"
#include "SupervisionTestRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A positive ws gets operator number 100 + ws and a matching name: 6 gives 106 and "Operator 6".
// The server-link alert passes -1, which leaves number 0 and an empty name, so its row can show
// the server instead of a workstation.
AlertRecord Alert(int64_t id, AlertRule rule, int32_t ws, int64_t raisedMs)
{
    AlertRecord r;
    r.Id = id;
    r.Rule = rule;
    r.Workstation = ws;
    r.OperatorNumber = ws > 0 ? 100 + ws : 0;
    r.OperatorName = ws > 0 ? QStringLiteral("Operator %1").arg(ws) : QString();
    r.RaisedMs = raisedMs;
    return r;
}

// Noon of 2 January 2027 in local time, and a minute and two later.
int64_t At(int minute)
{
    // The minute goes straight into QTime, so it must stay within 0 to 59; At(2) is 12:02:05.
    return QDateTime(QDate(2027, 1, 2), QTime(12, minute, 5)).toMSecsSinceEpoch();
}

struct StripFixture : testing::Test
{
    TAlertStrip strip;
    // Newest first, so row 0 is id 3, row 1 is id 2 and row 2 is id 1. The tests below rely on
    // this pairing of rows and ids.
    std::vector<AlertRecord> open{Alert(3, AlertRule::ServerLink, -1, At(2)), Alert(2, AlertRule::Idle, 6, At(1)),
                                  Alert(1, AlertRule::LongCall, 5, At(0))};

    void SetUp() override
    {
        strip.resize(800, 100);
        strip.SetAlerts(open);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }
    // Renders the strip afresh on each call, so a change of blink state shows without waiting for
    // a paint event. The row must be scrolled into view, as RowRect is empty otherwise.
    QRgb Pixel(int row)
    {
        const QImage shot = strip.grab().toImage();
        const QRect r = strip.RowRect(row);
        // A point of the row's face clear of the text, the frame and the rule under it.
        return shot.pixel(r.right() - 4, r.center().y());
    }
};

TEST_F(StripFixture, ListsTheOpenAlertsAsGivenNewestFirstWithTimeRuleWorkstationAndOperator)
{
    ASSERT_EQ(strip.Count(), 3);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.RowText(0), QStringLiteral("12:02:05   Нет связи с сервером   Сервер"));
    EXPECT_EQ(strip.RowText(1), QStringLiteral("12:01:05   Простой   РМТ 6 (106) Operator 6"));
    EXPECT_EQ(strip.RowText(2), QStringLiteral("12:00:05   Долгий разговор   РМТ 5 (105) Operator 5"));
    EXPECT_EQ(strip.SelectedRow(), 0);
    EXPECT_TRUE(strip.MoreText().isEmpty());
    // More than the strip shows: it says how many more, and the selection scrolls to them.
    std::vector<AlertRecord> many;
    for (int i = 10; i > 0; --i)
        many.push_back(Alert(i, AlertRule::Idle, i, At(i)));
    strip.SetAlerts(many);
    // Ten alerts with four rows in view leave 10 - 4 = 6 for the text, and the height check
    // confirms the four rows.
    EXPECT_EQ(strip.MoreText(), QStringLiteral("ещё 6 (↑↓)"));
    EXPECT_EQ(strip.height(), 4 * strip.RowRect(strip.SelectedRow()).height());
    strip.SelectRow(9);
    // Selecting the last row scrolls the first one out, and a row out of view has an empty
    // rectangle.
    EXPECT_TRUE(strip.RowRect(0).isEmpty());
    EXPECT_FALSE(strip.RowRect(9).isEmpty());
    // Nothing open: the strip gives its room back to the tiles.
    strip.SetAlerts({});
    EXPECT_FALSE(strip.isVisible());
}

TEST_F(StripFixture, EnterAndAClickAcknowledgeTheSelectedAlert)
{
    QSignalSpy acks(&strip, &TAlertStrip::acknowledgeRequested);
    strip.setFocus();
    // The selection starts at row 0, so one Down reaches row 1, whose alert has id 2.
    QTest::keyClick(&strip, Qt::Key_Down);
    QTest::keyClick(&strip, Qt::Key_Return);
    ASSERT_EQ(acks.count(), 1);
    EXPECT_EQ(acks.at(0).at(0).toLongLong(), 2);
    // One click both selects the row and requests the acknowledgement: row 2 gives id 1 without a
    // key press.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.RowRect(2).center());
    ASSERT_EQ(acks.count(), 2);
    EXPECT_EQ(acks.at(1).at(0).toLongLong(), 1);
    EXPECT_EQ(strip.SelectedRow(), 2);
    // A new alert on top: the selection stays with its alert.
    std::vector<AlertRecord> more = open;
    // Id 4 pushes id 1 from row 2 down to row 3. The selection is kept by id, so Enter must still
    // acknowledge 1 and not whatever now stands in row 2.
    more.insert(more.begin(), Alert(4, AlertRule::LongCall, 7, At(3)));
    strip.SetAlerts(more);
    EXPECT_EQ(strip.SelectedId(), 1);
    // Key_Enter is the keypad key and differs from the Key_Return used above; both must
    // acknowledge.
    QTest::keyClick(&strip, Qt::Key_Enter);
    EXPECT_EQ(acks.at(2).at(0).toLongLong(), 1);
}

TEST_F(StripFixture, UnacknowledgedAlertsBlinkAndAcknowledgedOnesStayMarked)
{
    // One second after the alert was raised at 12:01:05, which gives the 12:01:06 expected in the
    // row text.
    open[1].AcknowledgedMs = At(1) + 1000;
    open[1].AcknowledgedBy = 25;
    strip.SetAlerts(open);
    EXPECT_TRUE(strip.RowText(1).endsWith(QStringLiteral("— подтверждён 12:01:06, оператор 25")));
    const QRgb alert = TAlertStrip::kAlertColor.rgb();
    strip.SetBlinkOn(true);
    EXPECT_EQ(Pixel(0), alert);
    // Taken while the blink is on and compared again with it off, so the test fixes that the
    // colour is steady without naming it.
    const QRgb acknowledged = Pixel(1);
    EXPECT_NE(acknowledged, alert);
    strip.SetBlinkOn(false);
    EXPECT_NE(Pixel(0), alert);
    EXPECT_EQ(Pixel(1), acknowledged) << "an acknowledged alert does not blink";
    // The tiles' mark follows the same blink.
    EXPECT_FALSE(TAlertStrip::MarkColor(&open[0], false).isValid());
    EXPECT_EQ(TAlertStrip::MarkColor(&open[0], true), TAlertStrip::kAlertColor);
    EXPECT_EQ(TAlertStrip::MarkColor(&open[1], false), TAlertStrip::kAlertColor);
    // An invalid QColor means no mark, which is the answer both for the dark half of the blink and
    // for a workstation without an alert.
    EXPECT_FALSE(TAlertStrip::MarkColor(nullptr, true).isValid());
}

TEST(AlertMarks, TheAlertedTileTakesTheAlertColourAndTheStripStandsAboveTheTiles)
{
    int64_t now = 0;
    TFloorTracker tracker{[&now] { return now; }};
    TBoardModel model{tracker};
    tracker.SetWorkstations(Records({{.number = 1, .operatorNumber = 101, .operatorName = "A"},
                                     {.number = 2, .operatorNumber = 102, .operatorName = "B"}}));
    TBoardWindow window(model);
    auto* strip = new TAlertStrip(&window);
    window.AddAboveTiles(strip);
    strip->SetAlerts({Alert(1, AlertRule::LongCall, 2, At(0))});
    bool lit = true;
    // The callback holds lit by reference, so clearing it later changes the answer without setting
    // the callback again. The condition groups as (ws == 2 && lit), so other workstations get the
    // invalid colour.
    window.SetAlertMark([&](int32_t ws) { return ws == 2 && lit ? TAlertStrip::kAlertColor : QColor(); });
    window.resize(1024, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Refresh();
    QApplication::processEvents();
    EXPECT_LT(strip->geometry().bottom(), window.TilesArea()->geometry().top());
    // Looks up the tile by workstation number and samples the header two pixels in from its right
    // edge, on a fresh grab each time.
    auto head = [&](int ws) {
        const QImage shot = window.TilesWidget()->grab().toImage();
        const TBoardTiles::Parts parts = window.TilesWidget()->PartsOf(model.TileIndex(ws));
        return shot.pixel(parts.Head.right() - 2, parts.Head.center().y());
    };
    EXPECT_EQ(head(2), TAlertStrip::kAlertColor.rgb());
    EXPECT_NE(head(1), TAlertStrip::kAlertColor.rgb());
    lit = false;
    window.TilesWidget()->update();
    EXPECT_NE(head(2), TAlertStrip::kAlertColor.rgb());
}

TEST(AlertDialog, ShowsAndReturnsEveryRulesThresholdAndSound)
{
    TAlertSettings settings;
    // The arrays are indexed by the rule's enum value. A zero threshold has to pass through the
    // dialog unchanged and not fall back to a default.
    settings.Seconds[size_t(AlertRule::Idle)] = 0;
    TAlertDialog dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сигналы"));
    EXPECT_EQ(dialog.Threshold(AlertRule::LongCall)->value(), 300);
    EXPECT_EQ(dialog.Threshold(AlertRule::Idle)->value(), 0);
    EXPECT_TRUE(dialog.Sound(AlertRule::ServerLink)->isChecked());
    EXPECT_FALSE(dialog.Sound(AlertRule::Idle)->isChecked());
    dialog.Threshold(AlertRule::LongCall)->setValue(3);
    dialog.Sound(AlertRule::Idle)->setChecked(true);
    const TAlertSettings result = dialog.Result();
    // Only the first two thresholds differ from the defaults: LongCall was edited from 300 to 3
    // and Idle was passed in as 0. In the sounds below, Idle's is the one switched on.
    EXPECT_EQ(result.Seconds, (std::array<int, 6>{3, 0, 20, 120, 60, 10}));
    EXPECT_EQ(result.Sound, (std::array<bool, 6>{true, true, true, false, false, true}));
}

// An output that only counts what it was asked to play.
class CountingOutput : public TAudioOutput
{
public:
    // The counter belongs to the test, because the output itself is handed over in a unique_ptr
    // and may be gone when the count is read.
    explicit CountingOutput(int* started) : m_started(started) {}
    bool Start(TPull pull) override
    {
        int16_t frames[64];
        // Pulls a block of frames before counting, so the sound's supplying callback is run as
        // well.
        pull(frames, 64);
        ++*m_started;
        return true;
    }
    int64_t PlayedUs() const override { return 0; }
    void Suspend() override {}
    void Resume() override {}
    bool Failed() const override { return false; }

private:
    int* m_started;
};

TEST(AlertSound, OncePerRaisedAlertWhoseSoundIsOnNeverOverARecording)
{
    int started = 0;
    int rate = 0;
    bool recordingPlays = false;
    // Both callables capture by reference: the first is asked whether a recording plays at that
    // moment, the second creates the output and notes the rate it was given.
    TAlertSound sound([&] { return recordingPlays; },
                      [&](int r, int) -> std::unique_ptr<TAudioOutput> {
                          rate = r;
                          return std::make_unique<CountingOutput>(&started);
                      });
    // Every rule ships a short sound of its own.
    for (int i = 0; i < kAlertRuleCount; ++i) {
        // At the rate of 8000 checked below, these bounds mean longer than 0.1 s and shorter than
        // 2 s.
        EXPECT_GT(sound.Frames(AlertRule(i)).size(), 800u) << i;
        EXPECT_LT(sound.Frames(AlertRule(i)).size(), 16000u) << i;
    }
    const TAlertSettings settings; // sounds on for long_call, intercom_waiting, server_link
    AlertRecord r = Alert(1, AlertRule::LongCall, 5, At(0));
    EXPECT_TRUE(sound.OnAlert(r, settings));
    EXPECT_EQ(rate, 8000);
    r.What = AlertRecord::Change::Acknowledged;
    EXPECT_FALSE(sound.OnAlert(r, settings));
    r.What = AlertRecord::Change::Cleared;
    EXPECT_FALSE(sound.OnAlert(r, settings));
    EXPECT_FALSE(sound.OnAlert(Alert(2, AlertRule::Idle, 5, At(0)), settings));
    AlertRecord resumed = Alert(3, AlertRule::ServerLink, -1, At(0));
    // The server-link sound is on in the default settings, so the refusal comes from Resumed
    // alone.
    resumed.Resumed = true;
    EXPECT_FALSE(sound.OnAlert(resumed, settings));
    recordingPlays = true;
    // This rule's sound is on too, so it is the playing recording that keeps it silent.
    EXPECT_FALSE(sound.OnAlert(Alert(4, AlertRule::IntercomWaiting, 5, At(0)), settings));
    // Of the six alerts offered, the first alone reached an output.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(sound.Played(), 1);
}

} // namespace
