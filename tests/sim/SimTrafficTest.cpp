// The simulated call traffic: operators take free lines, hold them for a call and give them back,
// and every change reaches the supervisors' programs as an owner table.
#include "SimTraffic.h"
#include "SimServer.h"
#include "SimTestClient.h"

#include "IntBytes.h"

#include <gtest/gtest.h>

#include <set>

using namespace talvsim;
using namespace std::chrono_literals;

namespace {

TEST(SimTraffic, RateGivesCallsToFreeOperatorsOnFreeLines)
{
    SimTraffic traffic(60, 7); // one call a second
    const std::vector<int32_t> present{1, 2, 3};
    std::vector<int32_t> lines{10, 11, 12, 13, 14};
    std::set<int32_t> held;
    for (int second = 1; second <= 5; ++second) {
        std::vector<int32_t> free;
        for (int32_t l : lines)
            if (!held.count(l))
                free.push_back(l);
        const SimTraffic::Step step = traffic.tick(present, free);
        EXPECT_TRUE(step.ended.empty());
        for (const SimCall& c : step.started) {
            EXPECT_TRUE(held.insert(c.node).second) << "line " << c.node << " given twice";
            EXPECT_GE(c.seconds, 20);
            EXPECT_LE(c.seconds, 120);
            EXPECT_FALSE(c.caller.isEmpty());
            EXPECT_FALSE(c.dialled.isEmpty());
        }
        // One call a second, until every operator is on one.
        EXPECT_EQ(traffic.calls().size(), size_t(std::min(second, 3)));
    }
    std::set<int32_t> operators;
    for (const SimCall& c : traffic.calls())
        operators.insert(c.workstation);
    EXPECT_EQ(operators, (std::set<int32_t>{1, 2, 3}));
}

TEST(SimTraffic, CallsEndAfterTheirLengthOrWhenTheOperatorLeaves)
{
    SimTraffic traffic(60, 11);
    traffic.tick({1, 2}, {10, 11});
    ASSERT_EQ(traffic.calls().size(), 1u);
    traffic.tick({1, 2}, {traffic.calls().front().node == 10 ? 11 : 10});
    ASSERT_EQ(traffic.calls().size(), 2u);
    const int32_t leaving = traffic.calls().front().workstation;
    const int32_t staying = traffic.calls().back().workstation;
    const int length = traffic.calls().back().seconds;
    traffic.setRate(0);
    // The operator who left ends its call at the next second.
    SimTraffic::Step step = traffic.tick({staying}, {});
    ASSERT_EQ(step.ended.size(), 1u);
    EXPECT_EQ(step.ended.front().workstation, leaving);
    int seconds = 1; // seconds since the staying call began
    while (!traffic.calls().empty() && seconds < 200) {
        step = traffic.tick({staying}, {});
        ++seconds;
    }
    EXPECT_EQ(seconds, length);
    ASSERT_EQ(step.ended.size(), 1u);
    EXPECT_EQ(step.ended.front().elapsed, length);
}

TEST(SimTraffic, SlowRatesAndNoFreeLines)
{
    SimTraffic traffic(6, 3); // one call every ten seconds
    int started = 0;
    for (int second = 0; second < 30; ++second)
        started += int(traffic.tick({1, 2, 3, 4}, {10, 11, 12, 13}).started.size());
    EXPECT_EQ(started, 3);
    // Without a free line nothing starts, and the wait does not pile up calls for later.
    SimTraffic busy(600, 3);
    for (int second = 0; second < 60; ++second)
        EXPECT_TRUE(busy.tick({1, 2}, {}).started.empty());
    EXPECT_LE(busy.tick({1, 2}, {10, 11}).started.size(), 2u);
}

TEST(SimTraffic, LongCallsAndIdleSpellsAsOftenAsThePercentage)
{
    // 100 %: every call runs 5 to 10 minutes, and after it the operator rests 10 to 15 minutes.
    SimTraffic traffic(60, 5);
    traffic.setLongCalls(100);
    traffic.tick({1}, {10});
    ASSERT_EQ(traffic.calls().size(), 1u);
    const int length = traffic.calls().front().seconds;
    EXPECT_GE(length, 300);
    EXPECT_LE(length, 600);
    for (int second = 1; second < length; ++second)
        traffic.tick({1}, {});
    EXPECT_EQ(traffic.tick({1}, {}).ended.size(), 1u);
    EXPECT_TRUE(traffic.resting(1));
    int idle = 1;
    while (traffic.tick({1}, {10, 11}).started.empty() && idle < 2000)
        ++idle;
    EXPECT_GE(idle, 600);
    EXPECT_LE(idle, 901);

    // 0 % (the default) changes nothing: the same seed gives the same calls as before.
    SimTraffic plain(60, 7), zero(60, 7);
    zero.setLongCalls(0);
    for (int second = 0; second < 300; ++second) {
        const auto a = plain.tick({1, 2, 3}, {10, 11, 12});
        const auto b = zero.tick({1, 2, 3}, {10, 11, 12});
        ASSERT_EQ(a.started.size(), b.started.size());
        for (size_t i = 0; i < a.started.size(); ++i)
            EXPECT_EQ(a.started[i].seconds, b.started[i].seconds);
    }
}

TEST(SimTraffic, ForcedLongCallAndIdleOperator)
{
    // No traffic at all: the forced call is taken at the next second, on the lowest free line.
    SimTraffic traffic(0, 1);
    EXPECT_FALSE(traffic.busy());
    traffic.forceCall(2, 400);
    EXPECT_TRUE(traffic.busy());
    // Not present yet: it waits for the operator.
    EXPECT_TRUE(traffic.tick({1}, {12, 11}).started.empty());
    const SimTraffic::Step step = traffic.tick({1, 2}, {12, 11});
    ASSERT_EQ(step.started.size(), 1u);
    EXPECT_EQ(step.started.front().workstation, 2);
    EXPECT_EQ(step.started.front().node, 11);
    EXPECT_EQ(step.started.front().seconds, 400);
    // Forced again while on it: the same call now lasts that long from here.
    for (int i = 0; i < 10; ++i)
        traffic.tick({1, 2}, {12});
    traffic.forceCall(2, 5);
    EXPECT_EQ(traffic.calls().front().seconds, traffic.calls().front().elapsed + 5);

    // An idle operator takes no call while resting, however busy the floor.
    SimTraffic busy(6000, 1);
    busy.rest(3, 20);
    for (int second = 0; second < 19; ++second) {
        for (const SimCall& c : busy.tick({3}, {10, 11}).started)
            ADD_FAILURE() << "workstation " << c.workstation << " took a call at " << second;
    }
    EXPECT_EQ(busy.tick({3}, {10, 11}).started.size(), 1u);
}

TEST(SimConfigTraffic, ParsesLongCalls)
{
    QString error;
    auto config = SimConfig::parse(QStringLiteral("longcalls: 25\n"), &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->longCallPercent, 25);
    EXPECT_FALSE(SimConfig::parse(QStringLiteral("longcalls: 101\n"), &error));
    EXPECT_EQ(SimConfig::parse(QStringLiteral("traffic: 3\n"), &error)->longCallPercent, 0);
    EXPECT_EQ(SimConfig::demo().longCallPercent, 5);
}

TEST(SimConfigTraffic, ParsesTrafficAndBuildsALargeFloor)
{
    QString error;
    auto config = SimConfig::parse(QStringLiteral("traffic: 30\n"), &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->trafficCallsPerMinute, 30);
    EXPECT_FALSE(SimConfig::parse(QStringLiteral("traffic: -1\n"), &error));
    EXPECT_EQ(SimConfig::demo().trafficCallsPerMinute, 6);

    SimConfig floor = SimConfig::demo();
    floor.addOperators(200);
    std::set<int32_t> numbers;
    for (const SimOperator& o : floor.operators) {
        EXPECT_TRUE(numbers.insert(o.workstation).second);
        EXPECT_GE(o.workstation, 1);
        EXPECT_LE(o.workstation, 127);
    }
    // Every number but the program's: 127 workstations with the supervisor's program.
    EXPECT_EQ(numbers.size(), 126u);
    // 60 is the first number the simulator hands to a supervisor's program.
    EXPECT_FALSE(numbers.count(60));
    EXPECT_EQ(floor.validate(), QString());
}

TEST(SimServerTraffic, TakenLinesReachTheProgramAsOwnerTables)
{
    QString error;
    auto config = SimConfig::parse(QStringLiteral("serverinfo: 0\n"
                                                  "traffic: 600\n"
                                                  "account: 25, 25, 25, 200\n"
                                                  "operator: 1, 101, A, headset=100\n"
                                                  "operator: 2, 102, B, headset=101\n"
                                                  "node: 100, гарнитура\n"
                                                  "node: 101, гарнитура\n"
                                                  "node: 200, гарнитура\n"
                                                  "node: 10, СЛ, входящ\n"
                                                  "node: 11, СЛ, входящ\n"
                                                  "node: 12, СЛ, входящ\n"),
                                   &error);
    ASSERT_TRUE(config) << error.toStdString();
    SimServer server(*config);
    const uint16_t port = server.start();
    ASSERT_NE(port, 0);
    SimTestClient client(port);
    ASSERT_TRUE(client.waitConnected());
    ASSERT_TRUE(client.registerAs(QStringLiteral("25"), QStringLiteral("25")));
    // Both operators are on a call within a few seconds; the headsets are never given out.
    std::map<int32_t, int32_t> owners;
    for (int i = 0; i < 10 && owners.size() < 2; ++i) {
        const std::optional<QByteArray> table = client.next(111, 3s);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->size(), 4 + 4 * 7680);
        owners.clear();
        for (int32_t node = 0; node < 7680; ++node)
            if (const int32_t owner = ReadIntBytes(*table, 4 + 4 * node); owner > 0)
                owners[node] = owner;
    }
    ASSERT_EQ(owners.size(), 2u);
    std::set<int32_t> who;
    for (const auto& [node, owner] : owners) {
        EXPECT_TRUE(node >= 10 && node <= 12) << node;
        who.insert(owner);
    }
    EXPECT_EQ(who, (std::set<int32_t>{1, 2}));
    std::vector<SimCall> calls;
    server.withCore([&](SimCore& core) { calls = core.traffic().calls(); });
    ASSERT_EQ(calls.size(), 2u);
    for (const SimCall& c : calls)
        EXPECT_EQ(owners[c.node], c.workstation);
    // An operator leaving gives its line back, and the programs hear of it.
    server.setOperatorPresent(1, false);
    bool freed = false;
    for (int i = 0; i < 10 && !freed; ++i) {
        const std::optional<QByteArray> table = client.next(111, 3s);
        ASSERT_TRUE(table);
        freed = true;
        for (int32_t node = 10; node <= 12; ++node)
            freed = freed && ReadIntBytes(*table, 4 + 4 * node) != 1;
    }
    EXPECT_TRUE(freed);
    server.stop();
}

} // namespace
