// The level device: what the sliders stand for, where reports put them, and the hold-off that
// keeps reports from pulling a slider out of the user's hand.
#include "VolumeControlDevice.h"
#include "VolumeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// After the name come the lowest and highest volume, then the lowest and highest balance. The
// microphone spans 50 dB over 50 slider steps, so a step is exactly 1 dB; the telephone spans 47
// dB, so its values need rounding.
const TVolumeChannel kMic{QStringLiteral("Микрофон"), -44, 6, 0, 0};
const TVolumeChannel kPhone{QStringLiteral("Телефон"), -44, 3, 0, 0};
// The only channel here with a non-empty balance range, and so the only one whose balance slider
// counts.
const TVolumeChannel kStereo{QStringLiteral("Линия"), -30, 0, -10, 10};

TVolumeLevel Level(const QString& name, int32_t volume, int32_t balance = 0)
{
    return TVolumeLevel{name, volume, balance};
}

// A device over the headset's two channels and a channel with a balance, with a clock the test
// sets and a record of every callback.
class VolumeDevice : public testing::Test
{
protected:
    // The device gets user value 7, which each callback must hand back. Its clock reads m_now, so
    // time passes only when a test adds to it.
    VolumeDevice()
        : m_device(
              std::vector<TVolumeChannel>{kMic, kPhone, kStereo}, 7,
              [this](int32_t user, const TVolumeLevel& levels) {
                  EXPECT_EQ(user, 7);
                  m_calls.push_back(levels);
              },
              [this] { return m_now; })
    {
        m_device.SetPositionsSet([this](int channel) { m_shown.push_back(channel); });
    }

    uint32_t m_now = 100000;
    std::vector<TVolumeLevel> m_calls;
    std::vector<int> m_shown;
    // Has to stay the last member: its callbacks and clock use the members above, which must be
    // built before it and destroyed after it.
    TVolumeControlDevice m_device;
};

// The volume is the lowest level plus (50 - position) * span / 50 in whole numbers, so position 0
// is the loudest. The telephone at 40 gives -44 + 470 / 50 = -44 + 9 = -35.
TEST_F(VolumeDevice, CurrentLevelsAtTheEndsAndTheStart)
{
    struct Case
    {
        int channel;
        int position;
        int32_t volume;
    } cases[] = {
        {0, 40, -34}, {1, 40, -35},                                        // the start position
        {0, 0, 6},    {0, 50, -44}, {1, 0, 3}, {1, 50, -44}, {1, 48, -43}, // -44 + 94 / 50, truncated
        {2, 25, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " at " << c.position);
        // The rows at the start position read sliders that nobody has touched. They have to come
        // first in the table, because a moved slider keeps its place for the rows after it.
        if (c.position != TVolumeControlDevice::kVolumeSliderStart)
            m_device.UserMovedVolume(c.channel, c.position);
        EXPECT_EQ(m_device.CurrentLevels(c.channel), Level(m_device.Channel(c.channel).Name, c.volume));
    }
    // Outside the device: no name, volume -1.
    for (int channel : {-1, 3, 8})
        EXPECT_EQ(m_device.CurrentLevels(channel), Level(QString(), -1, 0)) << channel;
}

TEST_F(VolumeDevice, BalanceFollowsItsSliderAndAnInvertedRangeReadsZero)
{
    // Balance positions run from -5 to 5 over the channel's range, so 5 gives -10 + (10 * 20) / 10
    // = 10.
    m_device.UserMovedBalance(2, 5);
    EXPECT_EQ(m_device.CurrentLevels(2).Balance, 10);
    m_device.UserMovedBalance(2, -3);
    EXPECT_EQ(m_device.CurrentLevels(2).Balance, -6); // -10 + (2 * 20) / 10
    // The lowest balance lies above the highest here. Such a range, like the microphone's 0 to 0,
    // shows no balance slider, and its balance reads 0.
    const TVolumeChannel inverted{QStringLiteral("Обратный"), 0, 10, 5, -5};
    TVolumeControlDevice device(std::vector<TVolumeChannel>{inverted}, 0, {});
    EXPECT_FALSE(device.BalanceShown(0));
    EXPECT_EQ(device.CurrentLevels(0).Balance, 0);
    EXPECT_FALSE(m_device.BalanceShown(0));
    EXPECT_TRUE(m_device.BalanceShown(2));
}

// The reverse of the volume formula: 50 * (level - highest) / (lowest - highest), truncated.
// Balance goes from -10..10 to -5..5, so -4 lands at -5 + (6 * 10) / 20 = -2. Reports out of range
// stop at the nearest end, and the int32 limits make sure that no subtraction overflows on the way
// there.
TEST_F(VolumeDevice, ReportsSetThePositions)
{
    struct Case
    {
        TVolumeLevel report;
        int channel;
        int volume;
        int balance;
    } cases[] = {
        {Level(kMic.Name, -40), 0, 46, 0}, // (50 x -46) / -50
        {Level(kMic.Name, 6), 0, 0, 0},
        {Level(kMic.Name, -44), 0, 50, 0},
        {Level(kPhone.Name, -35), 1, 40, 0}, // (50 x -38) / -47 = 40.4
        {Level(kPhone.Name, 12), 1, 0, 0},   // above the range: the top
        {Level(kMic.Name, -100), 0, 50, 0},  // below the range: the bottom
        {Level(kMic.Name, std::numeric_limits<int32_t>::min()), 0, 50, 0},
        {Level(kMic.Name, std::numeric_limits<int32_t>::max()), 0, 0, 0},
        {Level(kStereo.Name, -15, 10), 2, 25, 5},
        {Level(kStereo.Name, 0, -4), 2, 0, -2},
        {Level(kStereo.Name, 0, std::numeric_limits<int32_t>::min()), 2, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.report.Name.toStdString() << " " << c.report.Volume);
        m_shown.clear();
        m_device.ApplyLevels(c.report);
        EXPECT_EQ(m_device.VolumePosition(c.channel), c.volume);
        EXPECT_EQ(m_device.BalancePosition(c.channel), c.balance);
        // One report sets one channel, and the display hook is told exactly once.
        EXPECT_EQ(m_shown, std::vector<int>{c.channel});
    }
    // If a report triggered the user callback, the level would be sent back to where it came from.
    EXPECT_TRUE(m_calls.empty()) << "a report came back as a move";
}

TEST_F(VolumeDevice, ReportsAreMatchedByTheWholeName)
{
    // A prefix, another letter case, a trailing blank and an empty name must all miss, which
    // leaves the slider at its start position 40 and the display hook silent.
    for (const QString& name :
         {QStringLiteral("Микро"), QStringLiteral("микрофон"), QStringLiteral("Микрофон "), QString()}) {
        m_device.ApplyLevels(Level(name, 6));
        EXPECT_EQ(m_device.VolumePosition(0), 40) << name.toStdString();
    }
    EXPECT_TRUE(m_shown.empty());
}

TEST(VolumeDeviceNames, ALongNameIsKeptAndMatchedByItsFirstTwenty)
{
    const QString longName = QStringLiteral("Линейный выход пульта"); // 21
    const QString name25 = QStringLiteral("Громкоговоритель зала №12");
    ASSERT_EQ(name25.size(), 25);
    TVolumeControlDevice device(std::vector<TVolumeChannel>{{name25, -44, 6, 0, 0}, {longName, -44, 6, 0, 0}}, 0, {});
    EXPECT_EQ(device.Channel(0).Name, name25.left(20));
    EXPECT_EQ(device.CurrentLevels(0).Name, name25.left(20));
    // The report carries all 25 characters while the device stores 20, so the incoming name must
    // be cut in the same way before the comparison.
    device.ApplyLevels(Level(name25, 6));
    EXPECT_EQ(device.VolumePosition(0), 0);
    device.ApplyLevels(Level(name25.left(20), -44));
    EXPECT_EQ(device.VolumePosition(0), 50);
    // Two names that differ only after the twentieth character are the same channel: the first.
    device.ApplyLevels(Level(longName.left(20) + QStringLiteral("XYZ"), 6));
    EXPECT_EQ(device.VolumePosition(1), 0);
}

TEST(VolumeDeviceNames, MoreThanEightChannelsAreCutToEight)
{
    std::vector<TVolumeChannel> channels;
    for (int i = 0; i < 12; ++i)
        channels.push_back({QStringLiteral("К%1").arg(i), 0, 10, 0, 0});
    TVolumeControlDevice device(channels, 0, {});
    EXPECT_EQ(device.ChannelCount(), 8);
    // К9 was cut off with the channels past the eighth, so its report has no slider to set and
    // must be ignored.
    device.ApplyLevels(Level(QStringLiteral("К9"), 0));
    EXPECT_EQ(device.CurrentLevels(7).Name, QStringLiteral("К7"));
}

TEST_F(VolumeDevice, AUserMoveIsReportedAndHoldsOffReports)
{
    // A move starts a hold-off of 1000 ms. A report that arrives meanwhile is kept and applied by
    // the first CheckHolds at or after the deadline, here 1000 ms after the move but not at 999.
    m_device.UserMovedVolume(0, 10); // -44 + 40 = -4 dB
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0], Level(kMic.Name, -4));

    // 300 ms later the switch reports another level: the slider stays.
    m_now += 300;
    m_device.ApplyLevels(Level(kMic.Name, -40));
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 10);
    // The other channels are not held.
    m_device.ApplyLevels(Level(kPhone.Name, 3));
    EXPECT_EQ(m_device.VolumePosition(1), 0);

    m_now += 699; // 999 ms after the move
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 10);
    m_now += 1; // the deadline
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 46);
    EXPECT_EQ(m_calls.size(), 1u) << "applying the kept report called back";
}

TEST_F(VolumeDevice, OnlyTheLastReportOfOneHoldOffIsApplied)
{
    m_device.UserMovedVolume(1, 20);
    m_now += 200;
    m_device.ApplyLevels(Level(kPhone.Name, -44));
    m_now += 200;
    m_device.ApplyLevels(Level(kPhone.Name, -35));
    m_now += 1000;
    // The first report alone would have put the slider at 50 and the second puts it at 40, so the
    // result shows that a later report replaces the kept one.
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(1), 40);
}

TEST_F(VolumeDevice, WithoutAReportTheSliderStaysWhereTheUserPutIt)
{
    m_device.UserMovedVolume(0, 13);
    m_now += 1500;
    m_shown.clear();
    // When a hold-off ends with nothing kept, the display hook still runs for the channel, with
    // the position unchanged.
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 13);
    EXPECT_EQ(m_shown, std::vector<int>{0}); // re-applied, where it was
    // The hold-off is over: a report now applies at once.
    m_device.ApplyLevels(Level(kMic.Name, -40));
    EXPECT_EQ(m_device.VolumePosition(0), 46);
}

// The second move, at 800 ms, shifts the deadline from 1000 to 1800 ms. The check at 1300 ms would
// already release the slider if the first deadline still counted.
TEST_F(VolumeDevice, AMoveWhileHeldRestartsTheHoldOff)
{
    m_device.UserMovedVolume(0, 10);
    m_now += 800;
    m_device.UserMovedVolume(0, 12);
    m_device.ApplyLevels(Level(kMic.Name, -40));
    m_now += 500; // 1300 ms after the first move, 500 after the second
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 12);
    m_now += 500;
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 46);
}

TEST_F(VolumeDevice, AReportAfterTheDeadlineBeforeTheTimerIsApplied)
{
    // The hold has run out by the time the second report arrives, but no CheckHolds has run yet.
    // ApplyLevels must settle the kept report itself; if that stayed queued, the later CheckHolds
    // would move the slider from 46 back to 0.
    m_device.UserMovedVolume(0, 10);
    m_device.ApplyLevels(Level(kMic.Name, 6));
    m_now += 1050;
    // The kept report goes first, then this one.
    m_device.ApplyLevels(Level(kMic.Name, -40));
    EXPECT_EQ(m_device.VolumePosition(0), 46);
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 46);
}

TEST_F(VolumeDevice, TheHoldOffSurvivesTheTickCountWrapping)
{
    // The deadline 0xFFFFFF00 + 1000 wraps to 744, and 300 ms after the move the clock reads 44. A
    // plain comparison of now with the deadline would end the hold at once, so the remaining time
    // has to be judged by the wrapped difference.
    m_now = 0xFFFFFF00u; // 256 ms before the tick count wraps
    m_device.UserMovedVolume(0, 10);
    m_device.ApplyLevels(Level(kMic.Name, -40));
    m_now += 300; // wrapped, 300 ms after the move
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 10);
    m_now += 700;
    m_device.CheckHolds();
    EXPECT_EQ(m_device.VolumePosition(0), 46);
}

TEST_F(VolumeDevice, HoldCheckOutsideTheDeviceOrWithNothingPendingIsNotHeld)
{
    const TVolumeLevel report = Level(kMic.Name, -40);
    // Channels -1, 3 and 8 do not exist and channel 0 has no hold running. HoldCheck answers false
    // for all four and does not apply the report it was given, which the unchanged position 40
    // confirms.
    for (int channel : {-1, 0, 3, 8})
        EXPECT_FALSE(m_device.HoldCheck(channel, &report)) << channel;
    EXPECT_EQ(m_device.VolumePosition(0), 40);
    // HoldOff sets a hold without a move and with a length of its own. At exactly 50 ms the
    // channel is free again.
    m_device.HoldOff(0, 50);
    EXPECT_TRUE(m_device.HoldCheck(0));
    m_now += 50;
    EXPECT_FALSE(m_device.HoldCheck(0));
}

TEST_F(VolumeDevice, AFailingCallbackLeavesTheMoveInPlace)
{
    TVolumeControlDevice device(
        std::vector<TVolumeChannel>{kMic}, 1,
        [](int32_t, const TVolumeLevel&) { throw std::runtime_error("link gone"); }, [this] { return m_now; });
    // The exception must not leave UserMovedVolume. The new position stays and the hold-off runs
    // as usual, so the report that follows waits instead of moving the slider to 46.
    device.UserMovedVolume(0, 0);
    EXPECT_EQ(device.VolumePosition(0), 0);
    device.ApplyLevels(Level(kMic.Name, -40));
    EXPECT_EQ(device.VolumePosition(0), 0) << "the move was not held off";
}

} // namespace
