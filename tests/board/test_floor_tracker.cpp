#include "Cp1251.h"
#include "FloorTracker.h"
#include "SupervisionTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

QByteArray LE(int32_t v)
{
    QByteArray b(4, '\0');
    PutLE(b, 0, v);
    return b;
}

// Message 111: the code, three bytes not used, one 4-byte entry per node; nodes not listed free.
QByteArray OwnerTable(const std::vector<std::pair<int32_t, int32_t>>& entries)
{
    QByteArray m(4 + 4 * 7680, char(0xFF));
    m[0] = char(111);
    m[1] = m[2] = m[3] = 0;
    for (const auto& [node, entry] : entries)
        PutLE(m, 4 + 4 * node, entry);
    return m;
}

// Message 107 in its short form: node, mode, owner, cause, info.
QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner)
{
    return QByteArray(1, char(107)) + LE(node) + char(mode) + LE(owner) + LE(0) + LE(0);
}

// Message 14: node at 0, the type name (length-prefixed) at 29, the direction at 40.
QByteArray NodeConfig(int32_t node, const QByteArray& type, const QByteArray& direction)
{
    QByteArray m(1 + 787, '\0');
    m[0] = char(14);
    PutLE(m, 1, node);
    m[1 + 29] = char(type.size());
    m.replace(1 + 30, type.size(), type);
    m[1 + 40] = char(direction.size());
    m.replace(1 + 41, direction.size(), direction);
    return m;
}

// An event as one line a failing test reads well: what, who, node or peer, times in seconds.
std::string Line(const FloorEvent& e)
{
    using K = FloorEvent::Kind;
    auto t = [](int64_t ms) { return std::to_string(ms / 1000); };
    switch (e.What) {
    case K::HoldingStarted:
        return "start ws" + std::to_string(e.Workstation) + " node" + std::to_string(e.Node) + " op" +
               std::to_string(e.OperatorNumber) + " at" + t(e.TimeMs) + (e.StartSeen ? "" : " bound") +
               (e.Resumed ? " resumed" : "") + (e.Headset ? " headset" : "") +
               (e.CallerNumber.isEmpty() ? "" : " caller" + e.CallerNumber.toStdString());
    case K::HoldingEnded:
        return "end ws" + std::to_string(e.Workstation) + " node" + std::to_string(e.Node) + " from" + t(e.StartMs) +
               " at" + t(e.TimeMs) + (e.Resumed ? " resumed" : "") +
               (e.CallerNumber.isEmpty() ? "" : " caller" + e.CallerNumber.toStdString());
    case K::Arrived:
        return "arrived ws" + std::to_string(e.Workstation) + " op" + std::to_string(e.OperatorNumber) + " at" +
               t(e.TimeMs) + (e.StartSeen ? "" : " bound");
    case K::Left:
        return "left ws" + std::to_string(e.Workstation) + " from" + t(e.StartMs) + " at" + t(e.TimeMs);
    case K::RecordingOn:
        return "rec on ws" + std::to_string(e.Workstation) + " at" + t(e.TimeMs) + (e.StartSeen ? "" : " bound");
    case K::RecordingOff:
        return "rec off ws" + std::to_string(e.Workstation) + " from" + t(e.StartMs) + " at" + t(e.TimeMs);
    case K::RecordingWaitOn:
        return "wish on ws" + std::to_string(e.Workstation) + " at" + t(e.TimeMs);
    case K::RecordingWaitOff:
        return "wish off ws" + std::to_string(e.Workstation) + " from" + t(e.StartMs) + " at" + t(e.TimeMs);
    case K::IntercomStarted:
        return "call " + std::to_string(e.Workstation) + "->" + std::to_string(e.Peer) + " at" + t(e.TimeMs) +
               (e.StartSeen ? "" : " bound");
    case K::IntercomAnswered:
        return "answered " + std::to_string(e.Workstation) + "->" + std::to_string(e.Peer) + " at" + t(e.TimeMs);
    case K::IntercomEnded:
        return "call end " + std::to_string(e.Workstation) + "->" + std::to_string(e.Peer) + " from" + t(e.StartMs) +
               " at" + t(e.TimeMs);
    }
    return "?";
}

using Lines = std::vector<std::string>;

struct TrackerFixture : testing::Test
{
    int64_t now = 1'000'000; // seconds 1000 after the epoch
    TFloorTracker tracker{[this] { return now; }};
    Lines events;

    void SetUp() override
    {
        tracker.Subscribe([this](const FloorEvent& e) { events.push_back(Line(e)); });
    }
    Lines TakeEvents() { return std::exchange(events, {}); }
    void At(int seconds) { now = int64_t(seconds) * 1000; }
    void List(const std::vector<TestRec>& recs) { tracker.SetWorkstations(Records(recs)); }
    static std::vector<TestRec> Floor(std::initializer_list<int32_t> workstations)
    {
        std::vector<TestRec> recs;
        for (int32_t ws : workstations)
            recs.push_back({.number = ws, .operatorNumber = 100 + ws, .operatorName = "Op"});
        return recs;
    }
};

// One step of a story: what happens at a second, and the events it must raise.
struct Step
{
    int at;
    std::function<void(TrackerFixture&)> action;
    Lines expected;
};

void RunSteps(TrackerFixture& f, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(steps[i].at));
        f.At(steps[i].at);
        steps[i].action(f);
        EXPECT_EQ(f.TakeEvents(), steps[i].expected);
    }
}

auto Table(std::vector<std::pair<int32_t, int32_t>> entries)
{
    return [entries](TrackerFixture& f) { ASSERT_TRUE(f.tracker.ApplyServerMessage(OwnerTable(entries))); };
}
auto Result(int32_t node, uint8_t mode, int32_t owner)
{
    return [=](TrackerFixture& f) { ASSERT_TRUE(f.tracker.ApplyServerMessage(TakeResult(node, mode, owner))); };
}
auto ListOf(std::initializer_list<int32_t> workstations)
{
    return [recs = TrackerFixture::Floor(workstations)](TrackerFixture& f) { f.List(recs); };
}

TEST_F(TrackerFixture, TakenHeldAndReleased)
{
    RunSteps(*this, {
                        {1000, ListOf({3, 5}), {"arrived ws3 op103 at1000 bound", "arrived ws5 op105 at1000 bound"}},
                        {1001, Table({}), {}},
                        {1010, Result(20, 1, 3), {"start ws3 node20 op103 at1010"}},
                        // An owner table repeating the state, and the same result again, change nothing.
                        {1020, Table({{20, 3}}), {}},
                        {1021, Result(20, 1, 3), {}},
                        // Refused (4) frees it, as the node table reads it.
                        {1075, Result(20, 4, 3), {"end ws3 node20 from1010 at1075"}},
                        // Taken by another in an owner table: seen, while the floor is watched.
                        {1080, Table({{21, 5}}), {"start ws5 node21 op105 at1080"}},
                        {1090, Result(21, 1, 3), {"end ws5 node21 from1080 at1090", "start ws3 node21 op103 at1090"}},
                        {1095, Result(21, 0, 3), {"end ws3 node21 from1090 at1095"}},
                    });
    EXPECT_FALSE(tracker.Holds(3));
}

TEST_F(TrackerFixture, HeldWhenFirstSeenIsOnlyABound)
{
    RunSteps(*this, {
                        {1000, ListOf({3}), {"arrived ws3 op103 at1000 bound"}},
                        // The program's first owner table: these were held before it looked.
                        {1005,
                         Table({{20, 3}, {30, 0x4003}}),
                         {"start ws3 node20 op103 at1005 bound", "start ws3 node30 op103 at1005 bound"}},
                        {1070, Result(20, 0, 3), {"end ws3 node20 from1005 at1070"}},
                    });
    EXPECT_FALSE(tracker.NodeAt(30).StartSeen);
    EXPECT_TRUE(tracker.NodeAt(30).Blocked);
    // Seen before the list named the operator: the holding learns who sits there when it does.
    TFloorTracker early{[this] { return now; }};
    early.ApplyServerMessage(OwnerTable({{40, 7}}));
    early.SetWorkstations(Records(Floor({7})));
    EXPECT_EQ(early.NodeAt(40).OperatorNumber, 107);
}

TEST_F(TrackerFixture, AHoldingGoesOnAcrossAReconnect)
{
    RunSteps(*this, {
                        {1000, ListOf({3, 5}), {"arrived ws3 op103 at1000 bound", "arrived ws5 op105 at1000 bound"}},
                        {1001, Table({}), {}},
                        {1010, Result(20, 1, 3), {"start ws3 node20 op103 at1010"}},
                        {1011, Result(22, 1, 5), {"start ws5 node22 op105 at1011"}},
                        // The link drops and the program registers again; the same list comes back.
                        {1030, [](TrackerFixture& f) { f.tracker.Resynchronise(); }, {}},
                        // The first list of the new session: 7 came meanwhile, when is not known.
                        {1040, ListOf({3, 5, 7}), {"arrived ws7 op107 at1040 bound"}},
                        // The first table of the new session: 20 goes on as one holding, 22 was let go
                        // and 23 taken while the link was down, so 23's start is only a bound.
                        {1041,
                         Table({{20, 3}, {23, 5}}),
                         {"end ws5 node22 from1011 at1041", "start ws5 node23 op105 at1041 bound"}},
                        {1050, Result(20, 0, 3), {"end ws3 node20 from1010 at1050"}},
                        // Later tables are watched again: changes in them are seen.
                        {1060, Table({{23, 5}, {24, 3}}), {"start ws3 node24 op103 at1060"}},
                        {1061, ListOf({3, 5, 7, 8}), {"arrived ws8 op108 at1061"}},
                    });
}

TEST_F(TrackerFixture, AWorkstationLeavingWhileHoldingEndsItsHoldings)
{
    RunSteps(*this,
             {
                 {1000, ListOf({3, 5}), {"arrived ws3 op103 at1000 bound", "arrived ws5 op105 at1000 bound"}},
                 {1001, Table({}), {}},
                 {1010, Result(40, 1, 5), {"start ws5 node40 op105 at1010"}},
                 {1011, Result(41, 1, 5), {"start ws5 node41 op105 at1011"}},
                 {1020,
                  ListOf({3}),
                  {"end ws5 node40 from1010 at1020", "end ws5 node41 from1011 at1020", "left ws5 from1000 at1020"}},
                 // The server still names it the owner: nothing starts while it is away.
                 {1030, Table({{40, 5}, {41, 5}}), {}},
                 {1031, Result(41, 0, 5), {}},
                 // Back, still holding 40: when it was taken is not known.
                 {1050, ListOf({3, 5}), {"arrived ws5 op105 at1050", "start ws5 node40 op105 at1050 bound"}},
                 // Another operator at the same workstation: the first leaves, the second comes.
                 {1060,
                  [](TrackerFixture& f) {
                      f.List({{.number = 3, .operatorNumber = 103}, {.number = 5, .operatorNumber = 205}});
                  },
                  {"end ws5 node40 from1050 at1060", "left ws5 from1050 at1060", "arrived ws5 op205 at1060",
                   "start ws5 node40 op205 at1060 bound"}},
             });
    EXPECT_TRUE(tracker.HeldBy(5).count(40));
    EXPECT_EQ(tracker.NodeAt(40).Owner, 5);
}

TEST_F(TrackerFixture, KnownStartsFromTheHistoryKeepTheirStart)
{
    tracker.SetKnownStarts({
        {.Node = 20, .Workstation = 3, .StartMs = 900'000, .StartSeen = true},  // goes on
        {.Node = 21, .Workstation = 3, .StartMs = 910'000, .StartSeen = false}, // goes on, a bound
        {.Node = 22, .Workstation = 3, .StartMs = 920'000, .StartSeen = true},  // now another's
        {.Node = 23, .Workstation = 5, .StartMs = 930'000, .StartSeen = true},  // released meanwhile
    });
    RunSteps(*this, {
                        {1000, ListOf({3, 5}), {"arrived ws3 op103 at1000 bound", "arrived ws5 op105 at1000 bound"}},
                        {1005,
                         Table({{20, 3}, {21, 3}, {22, 5}}),
                         {"start ws3 node20 op103 at900 resumed", "start ws3 node21 op103 at910 bound resumed",
                          "start ws5 node22 op105 at1005 bound", "end ws3 node22 from920 at1005 resumed",
                          "end ws5 node23 from930 at1005 resumed"}},
                        {1100, Result(20, 0, 3), {"end ws3 node20 from900 at1100"}},
                    });
    EXPECT_EQ(tracker.NodeAt(21).Since, 910'000);
    EXPECT_FALSE(tracker.NodeAt(21).StartSeen);
}

TEST_F(TrackerFixture, HeadsetsAreFlaggedAndCallersRead)
{
    tracker.ApplyServerMessage(NodeConfig(100, cp1251::encode(u"гарнитура"), ""));
    tracker.ApplyServerMessage(NodeConfig(10, "СЛМ", "входящ"));
    tracker.SetHeadsetNode(205);
    QByteArray caller;
    tracker.SetCallerReader([&](int32_t node) { return node == 10 ? caller : QByteArray(); });
    RunSteps(*this, {
                        {1000, ListOf({3}), {"arrived ws3 op103 at1000 bound"}},
                        {1001, Table({}), {}},
                        {1002, Result(100, 1, 3), {"start ws3 node100 op103 at1002 headset"}},
                        {1003, Result(205, 1, 9), {"start ws9 node205 op0 at1003 headset"}},
                        {1004, Result(10, 1, 3), {"start ws3 node10 op103 at1004"}},
                        // The node table learns the number during the call.
                        {1005,
                         [&](TrackerFixture& f) {
                             caller = "4951234567";
                             f.tracker.RefreshCallers();
                         },
                         {}},
                        {1010,
                         [&](TrackerFixture& f) {
                             caller.clear(); // the release resets the node before the tracker hears of it
                             Result(10, 0, 3)(f);
                         },
                         {"end ws3 node10 from1004 at1010 caller4951234567"}},
                    });
}

TEST_F(TrackerFixture, RecordingPeriodsAndWishesWhileAway)
{
    RunSteps(
        *this,
        {
            {1000,
             [](TrackerFixture& f) {
                 f.List({{.number = 3, .operatorNumber = 103, .recording = 1}, {.number = 5, .operatorNumber = 105}});
             },
             {"arrived ws3 op103 at1000 bound", "arrived ws5 op105 at1000 bound", "rec on ws3 at1000 bound"}},
            {1010, [](TrackerFixture& f) { f.tracker.SetRecordingStates({QStringLiteral("3=ON")}); }, {}},
            // 3 leaves while recorded: its recording ends, the wish stands.
            {1020, ListOf({5}), {"rec off ws3 from1000 at1020", "left ws3 from1000 at1020", "wish on ws3 at1020"}},
            {1022, [](TrackerFixture& f) { f.tracker.SetRecordingStates({QStringLiteral("3=WaitON")}); }, {}},
            {1030,
             [](TrackerFixture& f) {
                 f.List({{.number = 3, .operatorNumber = 103}, {.number = 5, .operatorNumber = 105}});
             },
             {"arrived ws3 op103 at1030", "wish off ws3 from1020 at1030"}},
            {1032,
             [](TrackerFixture& f) {
                 f.List({{.number = 3, .operatorNumber = 103, .recording = 1}, {.number = 5, .operatorNumber = 105}});
             },
             {"rec on ws3 at1032"}},
            // Away again and the supervisor stops every recording: the wish ends with it.
            {1040, ListOf({5}), {"rec off ws3 from1032 at1040", "left ws3 from1030 at1040", "wish on ws3 at1040"}},
            {1041, [](TrackerFixture& f) { f.tracker.SetRecordingStates({}); }, {"wish off ws3 from1040 at1041"}},
        });
    EXPECT_TRUE(tracker.WishedAway().empty());
}

TEST_F(TrackerFixture, IntercomCallsAsTheListShowsThem)
{
    auto peers = [](std::vector<std::pair<int32_t, int32_t>> numberAndPeer) {
        return [numberAndPeer](TrackerFixture& f) {
            std::vector<TestRec> recs;
            for (const auto& [ws, peer] : numberAndPeer)
                recs.push_back({.number = ws, .operatorNumber = 100 + ws, .intercomPeer = peer});
            recs.push_back({.number = 9, .operatorNumber = 25, .serviceType = "CWSService"});
            f.List(recs);
        };
    };
    RunSteps(*this,
             {
                 {1000, peers({{3, 0}, {4, 0}}), {"arrived ws3 op103 at1000 bound", "arrived ws4 op104 at1000 bound"}},
                 // 3 calls this console (9), which is not an operator tile.
                 {1010, peers({{3, -9}, {4, 0}}), {"call 3->9 at1010"}},
                 {1015, peers({{3, 9}, {4, 0}}), {"answered 3->9 at1015"}},
                 {1030, peers({{3, 0}, {4, 0}}), {"call end 3->9 from1010 at1030"}},
                 // Between two others, first seen already talking: its start is a bound.
                 {1040, peers({{3, 4}, {4, 3}}), {"call 3->4 at1040 bound", "answered 3->4 at1040"}},
                 {1050, peers({{3, 0}, {4, 0}}), {"call end 3->4 from1040 at1050"}},
             });
}

TEST_F(TrackerFixture, ASubscriberThatFailsOrLeavesKeepsTheOthersServed)
{
    int once = 0;
    int id = 0;
    id = tracker.Subscribe([&](const FloorEvent&) {
        ++once;
        tracker.Unsubscribe(id);
    });
    tracker.Subscribe([](const FloorEvent&) { throw std::runtime_error("subscriber fault"); });
    int after = 0;
    tracker.Subscribe([&](const FloorEvent&) { ++after; });
    List(Floor({3, 5}));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(TakeEvents().size(), 2u);
}

TEST_F(TrackerFixture, ShortOrForeignMessagesAreIgnored)
{
    const QByteArray table = OwnerTable({{0, 3}});
    EXPECT_FALSE(tracker.ApplyServerMessage(table.left(table.size() - 1)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(0, 1, 3).left(17)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(7680, 1, 3)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(-1, 1, 3)));
    EXPECT_FALSE(tracker.ApplyServerMessage(NodeConfig(0, "SL", "IN").left(787)));
    EXPECT_FALSE(tracker.ApplyServerMessage(QByteArray(1, char(109))));
    EXPECT_FALSE(tracker.ApplyServerMessage(QByteArray()));
    EXPECT_EQ(tracker.NodeAt(0).Owner, -1);
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace
