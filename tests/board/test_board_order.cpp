#include "BoardOrder.h"
#include "Cp1251.h"
#include "SupervisionTestRecords.h"
#include "WallboardFigures.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using Sort = TBoardOrder::Sort;

struct GroupCase
{
    const char* value;
    bool valid;
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> ranges;
};

class GroupParse : public testing::TestWithParam<GroupCase>
{
};

TEST_P(GroupParse, ReadsANameAndItsNumbersAndRanges)
{
    const GroupCase& c = GetParam();
    const auto g = TBoardOrder::ParseGroup(QString::fromUtf8(c.value));
    ASSERT_EQ(g.has_value(), c.valid) << c.value;
    if (!g)
        return;
    EXPECT_EQ(g->Name, QString::fromUtf8(c.name));
    EXPECT_EQ(g->Ranges, c.ranges);
}

INSTANTIATE_TEST_SUITE_P(Values, GroupParse,
                         testing::Values(GroupCase{"Справочная:1-20,45", true, "Справочная", {{1, 20}, {45, 45}}},
                                         GroupCase{
                                             " Ночная смена : 3 , 7 - 9 ", true, "Ночная смена", {{3, 3}, {7, 9}}},
                                         // A name may hold a colon; the numbers follow the last one.
                                         GroupCase{"Зал: север:5", true, "Зал: север", {{5, 5}}},
                                         // What is not a number or a range is left out; nothing left leaves no group.
                                         GroupCase{"А:x,3,9-2,0", true, "А", {{3, 3}}}, GroupCase{"А:x", false, "", {}},
                                         GroupCase{":1-5", false, "", {}}, GroupCase{"А:", false, "", {}},
                                         GroupCase{"без двоеточия", false, "", {}}));

TEST(BoardOrderKeys, TheSettingsWordsGoBothWays)
{
    for (Sort s : {Sort::Workstation, Sort::LongestCall, Sort::LongestIdle, Sort::Name})
        EXPECT_EQ(TBoardOrder::SortFromKey(TBoardOrder::SortKey(s)), s);
    EXPECT_EQ(TBoardOrder::SortFromKey(QStringLiteral("longest_call")), Sort::LongestCall);
    EXPECT_EQ(TBoardOrder::SortFromKey(QStringLiteral("nonsense")), Sort::Workstation);
    EXPECT_EQ(TBoardOrder::SortFromKey(QString()), Sort::Workstation);
}

// Six operators: 1 holds a line since 0 s, 3 since 40 s, 5 two lines (since 10 s and 70 s);
// 2 arrived at 0 s, 4 ended a call at 30 s, 6 arrived at 50 s. Now is 100 s.
struct BoardOrderFixture : testing::Test
{
    int64_t now = 0;
    TFloorTracker tracker{[this] { return now; }};
    TBoardModel model{tracker};
    TBoardOrder order;

    void SetUp() override
    {
        const char* names[] = {"Петрова", "Абрамова", "Яковлева", "Борисова", "Иванова", "абрамова"};
        std::vector<TestRec> recs;
        for (int i = 1; i <= 5; ++i)
            recs.push_back({.number = i,
                            .operatorNumber = 100 + i,
                            .operatorName = cp1251::encode(QString::fromUtf8(names[i - 1]))});
        tracker.SetWorkstations(Records(recs));
        tracker.ApplyTakeResult(1, 1, 1);
        tracker.ApplyTakeResult(4, 1, 4);
        now = 10'000;
        tracker.ApplyTakeResult(5, 1, 5);
        now = 30'000;
        tracker.SetOwner(4, -1, false);
        now = 40'000;
        tracker.ApplyTakeResult(3, 1, 3);
        now = 50'000;
        recs.push_back(
            {.number = 6, .operatorNumber = 106, .operatorName = cp1251::encode(QString::fromUtf8(names[5]))});
        tracker.SetWorkstations(Records(recs));
        now = 70'000;
        tracker.ApplyTakeResult(6, 1, 5);
        now = 100'000;
    }

    std::vector<int32_t> Shown() const
    {
        std::vector<int32_t> out;
        for (int i : order.Shown())
            out.push_back(model.Tiles()[i].Number);
        return out;
    }
};

TEST_F(BoardOrderFixture, EachSortOrdersTheTilesAsItSays)
{
    const struct
    {
        Sort sort;
        std::vector<int32_t> expected;
    } cases[] = {
        {Sort::Workstation, {1, 2, 3, 4, 5, 6}},
        // Held 100, 60 and 90 s (the longer of 5's two lines); the idle ones after, by number.
        {Sort::LongestCall, {1, 5, 3, 2, 4, 6}},
        // Idle 100 s (2, since it arrived), 70 s (4, since its call ended), 50 s (6).
        {Sort::LongestIdle, {2, 4, 6, 1, 3, 5}},
        // By name, whatever the case; equal names by number.
        {Sort::Name, {2, 6, 4, 5, 1, 3}},
    };
    for (const auto& c : cases) {
        order.SetSort(c.sort);
        order.Update(model, false);
        EXPECT_EQ(Shown(), c.expected) << TBoardOrder::SortKey(c.sort).toStdString();
    }
}

TEST_F(BoardOrderFixture, TheFilterKeepsTilesWhoseNumberOperatorOrNameHoldsTheText)
{
    const struct
    {
        const char* filter;
        std::vector<int32_t> expected;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"3", {3}},                 // 3 and 103
        {"10", {1, 2, 3, 4, 5, 6}}, // every operator number
        {"105", {5}},
        {"абрам", {2, 6}}, // a name's part, whatever the case
        {"ОВА", {1, 2, 4, 5, 6}},
        {"  4 ", {4}},
        {"xyz", {}},
    };
    for (const auto& c : cases) {
        order.SetFilter(QString::fromUtf8(c.filter));
        order.Update(model, false);
        EXPECT_EQ(Shown(), c.expected) << c.filter;
    }
}

TEST_F(BoardOrderFixture, GroupsTakeTheirWorkstationsWithTheirOwnFiguresAndTheRestAreOthers)
{
    order.SetGroups(
        {*TBoardOrder::ParseGroup(QStringLiteral("А:1-3")), *TBoardOrder::ParseGroup(QStringLiteral("Б:3-4,9"))});
    order.SetSort(Sort::LongestCall);
    order.Update(model, false);
    const std::vector<TBoardOrder::Section>& s = order.Sections();
    ASSERT_EQ(s.size(), 3u);
    // A workstation named twice is in the first group.
    const struct
    {
        const char* name;
        bool others;
        std::vector<int> tiles;
        int present, holding, idle;
    } expected[] = {{"А", false, {0, 2, 1}, 3, 2, 1}, {"Б", false, {3}, 1, 0, 1}, {"", true, {4, 5}, 2, 1, 1}};
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].Name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(s[i].Others, expected[i].others);
        EXPECT_EQ(s[i].Tiles, expected[i].tiles);
        EXPECT_EQ(s[i].Present, expected[i].present);
        EXPECT_EQ(s[i].Holding, expected[i].holding);
        EXPECT_EQ(s[i].Idle, expected[i].idle);
    }
    // The filter narrows the tiles, not the group's figures; an empty group keeps its header.
    order.SetFilter(QStringLiteral("5"));
    order.Update(model, false);
    ASSERT_EQ(order.Sections().size(), 3u);
    EXPECT_TRUE(order.Sections()[0].Tiles.empty());
    EXPECT_EQ(order.Sections()[0].Present, 3);
    EXPECT_EQ(order.Sections()[2].Tiles, std::vector<int>{4});
    // Every workstation in a group: no "others".
    order.SetFilter(QString());
    order.SetGroups({*TBoardOrder::ParseGroup(QStringLiteral("Все:1-10"))});
    order.Update(model, false);
    ASSERT_EQ(order.Sections().size(), 1u);
    EXPECT_FALSE(order.Sections()[0].Others);
}

TEST_F(BoardOrderFixture, TheOrderChangesAtMostOnceASecondUnlessTheWorkstationsChange)
{
    order.SetSort(Sort::LongestCall);
    EXPECT_TRUE(order.Update(model, false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 5, 3, 2, 4, 6}));
    // 1 ends its call and 2 takes one: not shown before a second has passed.
    now += 400;
    tracker.SetOwner(1, -1, false);
    tracker.ApplyTakeResult(2, 1, 2);
    EXPECT_FALSE(order.Update(model, false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 5, 3, 2, 4, 6}));
    now += 599;
    EXPECT_FALSE(order.Update(model, false));
    now += 1;
    EXPECT_TRUE(order.Update(model, false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{5, 3, 2, 1, 4, 6}));
    // A workstation that leaves goes at once.
    now += 10;
    std::vector<TestRec> recs;
    for (int i : {1, 2, 3, 5, 6})
        recs.push_back({.number = i, .operatorNumber = 100 + i, .operatorName = "x"});
    tracker.SetWorkstations(Records(recs));
    EXPECT_TRUE(order.Update(model, true));
    EXPECT_EQ(Shown().size(), 5u);
    // A new sort too.
    order.SetSort(Sort::Workstation);
    EXPECT_TRUE(order.Update(model, false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 5, 6}));
}

TEST_F(BoardOrderFixture, TheWallboardsFiguresNameTheLongestCallAndItsOperator)
{
    const TWallboardFigures f = TWallboardFigures::Of(model);
    EXPECT_EQ(f.Present, 6);
    EXPECT_EQ(f.Holding, 3);
    EXPECT_EQ(f.Idle, 3);
    EXPECT_EQ(f.LongestWorkstation, 1);
    EXPECT_EQ(f.LongestMs, 100'000);
    EXPECT_EQ(f.LongestOperator, QStringLiteral("Петрова"));
    TFloorTracker empty{[] { return int64_t(0); }};
    TBoardModel none{empty};
    EXPECT_EQ(TWallboardFigures::Of(none).LongestWorkstation, -1);
}

TEST(WallboardCalls, TodayCountsEveryHourAndThisHourOnlyItsOwn)
{
    const QDateTime nine = QDateTime(QDate(2027, 1, 2), QTime(9, 0), Qt::UTC);
    const std::vector<HourRow> hours = {{nine.addSecs(-3600), 10, 1000}, {nine, 5, 260}, {nine.addSecs(3600), 0, 0}};
    const TWallboardCalls c = TWallboardCalls::FromHours(hours, nine);
    EXPECT_EQ(c.Today, 15);
    EXPECT_EQ(c.ThisHour, 5);
    EXPECT_EQ(c.AverageSeconds, 84); // 1260 s / 15
    const TWallboardCalls none = TWallboardCalls::FromHours({}, nine);
    EXPECT_EQ(none.Today, 0);
    EXPECT_EQ(none.AverageSeconds, 0);
}

} // namespace
