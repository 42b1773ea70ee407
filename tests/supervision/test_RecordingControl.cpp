#include "RecordingControl.h"
#include "SupervisionTestRecords.h"

#include <gtest/gtest.h>

namespace {

using Kind = TRecordingControl::Item::Kind;

TestRec Op(int32_t number, uint8_t recording = 0)
{
    TestRec r;
    r.number = number;
    r.operatorNumber = 100 + number;
    r.operatorName = "Op" + QByteArray::number(number);
    r.recording = recording;
    return r;
}

class RecordingControl : public testing::Test
{
protected:
    QStringList m_states;
    QList<QByteArray> m_sent;
    TRecordingControl m_control{m_states, [this](QByteArrayView b) { m_sent.append(b.toByteArray()); }};

    QStringList Hex() const
    {
        QStringList out;
        for (const QByteArray& b : m_sent)
            out << QString::fromLatin1(b.toHex(' '));
        return out;
    }
    int IndexOf(const QString& caption) const
    {
        const auto& items = m_control.Items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].Caption == caption)
                return i;
        return -1;
    }
};

TEST_F(RecordingControl, MenuWithoutWorkstationsShowsOnlyTheNotice)
{
    TestRec negative = Op(2);
    negative.status = -1;
    TestRec supervisor = Op(40);
    supervisor.serviceType = "CWSService";
    for (const auto& records : {Records({}), Records({negative, supervisor})}) {
        const auto& items = m_control.BuildMenu(records);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].Type, Kind::NoWorkstations);
        EXPECT_EQ(items[0].Caption, QStringLiteral("В системе нет активных РМТ"));
        EXPECT_TRUE(items[0].Bold);
        EXPECT_FALSE(items[0].Checked);
        EXPECT_EQ(items[0].Image, 0);
    }
}

TEST_F(RecordingControl, MenuShowsTheServersViewThenTheWaitingOnes)
{
    m_states = {"9=WaitON", "5=OFF", "12=ON", "x=WaitON"};
    TestRec negative = Op(2, 1);
    negative.status = -1;
    const auto& items = m_control.BuildMenu(Records({Op(12, 1), negative, Op(5), Op(1, 1)}));
    struct Expected
    {
        Kind kind;
        const char* caption;
        bool checked;
    };
    const Expected expected[] = {
        {Kind::Workstation, "12 (112) Op12", true},
        {Kind::Workstation, "5 (105) Op5", false},
        {Kind::Workstation, "1 (101) Op1", true},
        {Kind::Separator, "", false},
        {Kind::Waiting, "9 (-) !ОЖИДАНИЕ РМТ!", true},
        {Kind::Separator, "", false},
        {Kind::Waiting, "x (-) !ОЖИДАНИЕ РМТ!", true},
        {Kind::Separator, "", false},
        {Kind::StopAll, "Остановить запись всех РМТ", false},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(items[i].Type, expected[i].kind) << i;
        EXPECT_EQ(items[i].Caption, QString::fromUtf8(expected[i].caption)) << i;
        EXPECT_EQ(items[i].Checked, expected[i].checked) << i;
    }
    EXPECT_EQ(items.last().Image, 1);
}

TEST_F(RecordingControl, TickingAndUntickingSendsStartAndStop)
{
    m_control.BuildMenu(Records({Op(12)}));
    EXPECT_EQ(m_control.RecordOne(0), true);
    EXPECT_EQ(m_control.State(12), QStringLiteral("ON"));
    EXPECT_EQ(m_control.RecordOne(0), false);
    EXPECT_EQ(m_control.State(12), QStringLiteral("OFF"));
    EXPECT_EQ(Hex(), QStringList({"1d 0c 00 00 00", "1d f4 ff ff ff"}));
    EXPECT_EQ(m_states, QStringList({"12=OFF"}));
}

TEST_F(RecordingControl, WorkstationZeroSendsZeroBothWays)
{
    m_control.BuildMenu(Records({Op(0)}));
    m_control.RecordOne(0);
    m_control.RecordOne(0);
    EXPECT_EQ(Hex(), QStringList({"1d 00 00 00 00", "1d 00 00 00 00"}));
}

TEST_F(RecordingControl, ItemsWithoutANumberDoNothing)
{
    m_states = {"x=WaitON"};
    m_control.BuildMenu(Records({Op(12)}));
    EXPECT_FALSE(m_control.RecordOne(IndexOf(QStringLiteral("x (-) !ОЖИДАНИЕ РМТ!"))));
    EXPECT_FALSE(m_control.RecordOne(IndexOf(QStringLiteral("Остановить запись всех РМТ"))));
    EXPECT_FALSE(m_control.RecordOne(1)); // a separator
    EXPECT_FALSE(m_control.RecordOne(99));
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST(RecordingCaption, NumberBeforeTheFirstBlank)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"12 (112) Name", 12}, {"  7 (107) x ", 7}, {"12 (-) !ОЖИДАНИЕ РМТ!", 12}, {"0 (0) z", 0}, {"12", -1}, {"", -1},
        {"abc def", -1},       {"-3 (1) y", -3},
    };
    for (const auto& [caption, expected] : cases)
        EXPECT_EQ(TRecordingControl::CaptionNumber(QString::fromUtf8(caption)), expected) << caption;
}

TEST(RecordingActive, OnlyListedOperatorWorkstationsWithoutNegativeStatus)
{
    TestRec negative = Op(2);
    negative.status = -5;
    TestRec supervisor = Op(40);
    supervisor.serviceType = "CWSService";
    const auto records = Records({Op(12), negative, supervisor});
    EXPECT_TRUE(TRecordingControl::IsActiveOperatorWS(records, 12));
    EXPECT_FALSE(TRecordingControl::IsActiveOperatorWS(records, 2));
    EXPECT_FALSE(TRecordingControl::IsActiveOperatorWS(records, 40));
    EXPECT_FALSE(TRecordingControl::IsActiveOperatorWS(records, 13));
    EXPECT_FALSE(TRecordingControl::IsActiveOperatorWS(records, -1));
}

// The state of workstation 12 through the timer's ticks while it leaves and comes back.
struct TickStep
{
    bool listed;       // workstation 12 is in the active list at this tick
    const char* state; // its state after the tick
    const char* sent;  // what the tick sent, hex
};

struct TickCase
{
    const char* name;
    const char* initial; // state given by the supervisor before the ticks
    std::vector<TickStep> steps;
};

void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordingTicks : public testing::TestWithParam<TickCase>
{
};

TEST_P(RecordingTicks, StateOfTwelve)
{
    QStringList states = {QStringLiteral("12=") + QString::fromLatin1(GetParam().initial)};
    QList<QByteArray> sent;
    TRecordingControl control(states, [&](QByteArrayView b) { sent.append(b.toByteArray()); });
    int i = 0;
    for (const TickStep& step : GetParam().steps) {
        sent.clear();
        control.ReRecordTick(step.listed ? Records({Op(3), Op(12)}) : Records({Op(3)}));
        EXPECT_EQ(control.State(12), QString::fromLatin1(step.state)) << "tick " << i;
        EXPECT_EQ(sent.isEmpty() ? QByteArray() : sent.value(0).toHex(' '), QByteArray(step.sent)) << "tick " << i;
        EXPECT_LE(sent.size(), 1) << "tick " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingTicks,
    testing::Values(
        TickCase{"OnStaysOnWhileListed", "ON", {{true, "ON", ""}, {true, "ON", ""}}},
        TickCase{"OnLeavesAndComesBack",
                 "ON",
                 {{false, "WaitON", ""}, {false, "WaitON", ""}, {true, "ON", "1d 0c 00 00 00"}, {true, "ON", ""}}},
        TickCase{"WaitingIsStartedWhenListed", "WaitON", {{true, "ON", "1d 0c 00 00 00"}}},
        // A recording the supervisor stopped is not started again behind his back.
        TickCase{"StoppedStaysStopped", "OFF", {{false, "OFF", ""}, {true, "OFF", ""}}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(RecordingControl, WorkstationWithNegativeStatusCountsAsGone)
{
    m_states = {"12=ON"};
    TestRec negative = Op(12);
    negative.status = -1;
    m_control.ReRecordTick(Records({negative}));
    EXPECT_EQ(m_control.State(12), QStringLiteral("WaitON"));
    m_control.ReRecordTick(Records({negative}));
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST_F(RecordingControl, GoneWorkstationAppearsAsWaitingItemAndCanBeStopped)
{
    m_control.BuildMenu(Records({Op(12)}));
    m_control.RecordOne(0);
    m_control.ReRecordTick(Records({}));
    const auto& items = m_control.BuildMenu(Records({}));
    const int waiting = IndexOf(QStringLiteral("12 (-) !ОЖИДАНИЕ РМТ!"));
    ASSERT_GE(waiting, 1);
    EXPECT_EQ(items[waiting - 1].Type, Kind::Separator);
    EXPECT_TRUE(items[waiting].Checked);
    m_sent.clear();
    EXPECT_EQ(m_control.RecordOne(waiting), false);
    EXPECT_EQ(Hex(), QStringList({"1d f4 ff ff ff"}));
    m_control.ReRecordTick(Records({Op(12)}));
    EXPECT_EQ(m_control.State(12), QStringLiteral("OFF"));
    EXPECT_EQ(m_sent.size(), 1);
}

TEST_F(RecordingControl, StopAllStopsEveryTickedItemAndForgetsTheStates)
{
    m_states = {"9=WaitON"};
    m_control.BuildMenu(Records({Op(12, 1), Op(5), Op(7, 1)}));
    m_control.StopAllRecording();
    EXPECT_EQ(Hex(), QStringList({"1d f4 ff ff ff", "1d f9 ff ff ff", "1d f7 ff ff ff"}));
    EXPECT_TRUE(m_states.isEmpty());
    // Nothing is requested again when the workstations come and go afterwards.
    m_sent.clear();
    m_control.ReRecordTick(Records({}));
    m_control.ReRecordTick(Records({Op(9), Op(12)}));
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_TRUE(m_states.isEmpty());
}

TEST_F(RecordingControl, StopAllBeforeAnyMenuSendsNothing)
{
    m_states = {"12=ON"};
    m_control.StopAllRecording();
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_TRUE(m_states.isEmpty());
}

TEST_F(RecordingControl, SettingAStateReplacesTheLineOfThatNumberOnly)
{
    m_control.SetState(12, QStringLiteral("ON"));
    m_control.SetState(1, QStringLiteral("ON"));
    m_control.SetState(12, QStringLiteral("OFF"));
    EXPECT_EQ(m_states, QStringList({"12=OFF", "1=ON"}));
    EXPECT_EQ(m_control.State(2), QString());
}

} // namespace
