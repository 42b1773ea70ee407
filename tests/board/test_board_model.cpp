/*
 * Feeds hand-built server messages and workstation lists to a TFloorTracker and checks the board
 * state that a TBoardModel derives from it. The model is built on the tracker and sees its updates
 * without being told by the test; tiles, node owners, groups and totals are then read from the
 * model. What changed piles up inside the model until TakeChanges hands it over and starts again
 * empty, so tests drain it before the step they want to examine. Time comes from a variable the
 * tests advance by hand, which makes held times exact.
 */
#include "BoardModel.h"
#include "SupervisionTestRecords.h"

#include <gtest/gtest.h>

namespace {

using Kind = TBoardModel::OwnerKind;

// The int32_t parameter fixes each field at four bytes, so message builders can append fields one
// after another without padding.
QByteArray LE(int32_t v)
{
    QByteArray b(4, '\0');
    PutLE(b, 0, v);
    return b;
}

// Message 111: the code, three bytes not used, one 4-byte entry per node; entries not listed are
// -1 (free).
QByteArray OwnerTable(const std::vector<std::pair<int32_t, int32_t>>& entries)
{
    // Filling with 0xFF makes every 4-byte entry read as -1, so nodes not listed are free without
    // a loop. The whole message is 4 + 4 * 7680 = 30724 bytes, and the next lines clear the three
    // unused header bytes again.
    QByteArray m(4 + 4 * 7680, char(0xFF));
    m[0] = char(111);
    m[1] = m[2] = m[3] = 0;
    // Node n lies at offset 4 + 4n, so node 100 is at 404. Nodes must be within 0 to 7679, as
    // nothing here checks them.
    for (const auto& [node, entry] : entries)
        PutLE(m, 4 + 4 * node, entry);
    return m;
}

// Message 107 in its short form: node, mode, owner, cause, info.
QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner)
{
    // The fields add up to 1 + 4 + 1 + 4 + 4 + 4 = 18 bytes, which is why a cut to 17 serves as
    // the short message further down.
    QByteArray m(1, char(107));
    m += LE(node);
    m += char(mode);
    m += LE(owner);
    m += LE(0);
    m += LE(0);
    return m;
}

// Message 14: the code and a 787-byte configuration; node at 0, type name (length-prefixed) at
// 29, direction name at 40.
QByteArray NodeConfig(int32_t node, const QByteArray& type, const QByteArray& direction)
{
    // Offsets within the configuration are shifted by one for the code byte. The type's text
    // starts at byte 31 and the direction's length is at 41, so a type name has room for 10
    // characters. Each replace swaps equal lengths and keeps the message at 788 bytes; an empty
    // name leaves its length byte 0.
    QByteArray m(1 + 787, '\0');
    m[0] = char(14);
    PutLE(m, 1, node);
    m[1 + 29] = char(type.size());
    m.replace(1 + 30, type.size(), type);
    m[1 + 40] = char(direction.size());
    m.replace(1 + 41, direction.size(), direction);
    return m;
}

struct BoardFixture : testing::Test
{
    // The clock is in milliseconds. The members are declared in the order they depend on each
    // other: the tracker's lambda reads now, and the model refers to the tracker.
    int64_t now = 1000;
    TFloorTracker tracker{[this] { return now; }};
    TBoardModel model{tracker};

    void SetUp() override
    {
        // Workstation 9 is the supervisor's own. Together with 7 it is of the CWSService type and
        // gets no tile, so the fixture starts with two tiles, 3 and 5.
        model.SetOwnWorkstation(9);
        tracker.SetWorkstations(Records({
            {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"},
            {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
            {.number = 7, .operatorNumber = 107, .serviceType = "CWSService", .operatorName = "Chief"},
            {.number = 9, .operatorNumber = 109, .serviceType = "CWSService", .operatorName = "Me"},
        }));
        // Drops the changes caused by the setup, so a test sees its own alone.
        model.TakeChanges();
    }
};

// Four workstations give two tiles: 6 is left out for its status of -1 and 7 for its service type.
// The others keep the list's order, 5 before 3, and are not sorted by number.
TEST_F(BoardFixture, TilesAreTheActiveOperatorWorkstationsInListOrder)
{
    tracker.SetWorkstations(Records({
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
        {.number = 6, .operatorNumber = 106, .operatorName = "Hidden", .status = -1},
        {.number = 7, .operatorNumber = 107, .serviceType = "CWSService", .operatorName = "Chief"},
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"},
    }));
    ASSERT_EQ(model.Tiles().size(), 2);
    EXPECT_EQ(model.Tiles()[0].Number, 5);
    EXPECT_EQ(model.Tiles()[0].OperatorNumber, 105);
    EXPECT_EQ(model.Tiles()[0].OperatorName, QStringLiteral("Petrova"));
    EXPECT_EQ(model.Tiles()[1].Number, 3);
    EXPECT_TRUE(model.TakeChanges().Tiles);
}

// An entry carries the owner in its low bits and the blocked mark in 0x4000: 0x4005 is owner 5,
// blocked, while 0x8003 is plain owner 3. Both -1 and 0 mean free and read back as owner -1.
TEST_F(BoardFixture, OwnerTableEntriesGiveOwnerAndKind)
{
    struct Case
    {
        int32_t entry;
        int32_t owner;
        bool blocked;
        Kind kind;
    };
    const Case cases[] = {
        {-1, -1, false, Kind::Free},        {0, 0, false, Kind::Free},       {3, 3, false, Kind::Operator},
        {9, 9, false, Kind::Mine},          {7, 7, false, Kind::Supervisor}, {0x4005, 5, true, Kind::Blocked},
        {0x8003, 3, false, Kind::Operator}, // bits above the mark are not part of the owner
        {42, 42, false, Kind::Operator},    // a workstation that is not in the list
    };
    std::vector<std::pair<int32_t, int32_t>> entries;
    // Case i sits on node 100 + i, which ties the lists at the end to the table: 3 owns cases 2
    // and 6, so nodes 102 and 106.
    for (int i = 0; i < int(std::size(cases)); ++i)
        entries.push_back({100 + i, cases[i].entry});
    ASSERT_TRUE(tracker.ApplyServerMessage(OwnerTable(entries)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(model.NodeAt(100 + i).Owner, cases[i].owner);
        EXPECT_EQ(model.NodeAt(100 + i).Blocked, cases[i].blocked);
        EXPECT_EQ(model.KindOf(100 + i), cases[i].kind);
    }
    // Node 105 is the blocked one, so a blocked node still counts as held by its owner.
    EXPECT_EQ(model.HeldBy(5), std::vector<int32_t>{105});
    EXPECT_EQ(model.HeldBy(3), (std::vector<int32_t>{102, 106}));
}

// The limits are tried from just outside: messages one byte short, node 7680 right after the last
// one, and node -1. A refused message must return false and also leave the owner and the pending
// changes untouched.
TEST_F(BoardFixture, ShortOrForeignMessagesAreIgnored)
{
    QByteArray table = OwnerTable({{0, 3}});
    EXPECT_FALSE(tracker.ApplyServerMessage(table.left(table.size() - 1)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(0, 1, 3).left(17)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(7680, 1, 3)));
    EXPECT_FALSE(tracker.ApplyServerMessage(TakeResult(-1, 1, 3)));
    EXPECT_FALSE(tracker.ApplyServerMessage(NodeConfig(0, "SL", "IN").left(787)));
    EXPECT_FALSE(tracker.ApplyServerMessage(QByteArray(1, char(109))));
    EXPECT_FALSE(tracker.ApplyServerMessage(QByteArray()));
    EXPECT_EQ(model.NodeAt(0).Owner, -1);
    EXPECT_FALSE(model.TakeChanges().Any());
}

// Every message names owner 3, even where the mode frees the node, so the mode decides. The cases
// alternate between giving and freeing, and as all act on node 12, a mode that was ignored would
// leave the previous result and fail.
TEST_F(BoardFixture, TakeResultModesGiveTheNodeOrFreeIt)
{
    struct Case
    {
        uint8_t mode;
        int32_t owner;
    };
    // 0 released, 4 refused and 5 reset leave the node free; the others hand it to the owner.
    const Case cases[] = {{1, 3}, {0, -1}, {3, 3}, {4, -1}, {6, 3}, {5, -1}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(tracker.ApplyServerMessage(TakeResult(12, c.mode, 3)));
        EXPECT_EQ(model.NodeAt(12).Owner, c.owner);
        EXPECT_EQ(model.Holds(3), c.owner == 3);
    }
}

// The time runs from the moment the owner changed, not from the last message: 65 s and 1 s more
// make 66 s across the repeated table, while the change to 5 starts from zero. A free node has a
// held time of 0.
TEST_F(BoardFixture, HeldTimeCountsFromTheOwnerChangeSeen)
{
    tracker.ApplyServerMessage(TakeResult(20, 1, 3));
    now += 65'000;
    EXPECT_EQ(model.HeldFor(20), 65'000);
    EXPECT_EQ(TBoardModel::TimeText(model.HeldFor(20)), QStringLiteral("01:05"));
    // The same owner again (an owner table repeating the state) keeps the time running.
    tracker.ApplyServerMessage(OwnerTable({{20, 3}}));
    now += 1'000;
    EXPECT_EQ(model.HeldFor(20), 66'000);
    // Another owner starts again.
    tracker.ApplyServerMessage(TakeResult(20, 1, 5));
    now += 2'000;
    EXPECT_EQ(model.HeldFor(20), 2'000);
    tracker.ApplyServerMessage(TakeResult(20, 0, 5));
    EXPECT_EQ(model.HeldFor(20), 0);
    EXPECT_FALSE(model.Holds(5));
}

// Milliseconds are cut down to whole seconds, so 59999 is still 00:59. Minutes run on past the
// hour: 6000000 ms is 6000 s, shown as 100:00. A negative time shows as zero.
TEST(BoardTimeText, MinutesAndSeconds)
{
    const std::pair<int64_t, const char*> cases[] = {{0, "00:00"},      {999, "00:00"},        {59'999, "00:59"},
                                                     {60'000, "01:00"}, {6'000'000, "100:00"}, {-5, "00:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(TBoardModel::TimeText(ms), QString::fromLatin1(text)) << ms;
}

// Node 30 is taken and released between two reads. It is still reported, once, and so is
// workstation 3, though it ends up holding nothing. Taking the changes empties them, so the second
// read finds none.
TEST_F(BoardFixture, ChangesNameTheWorkstationsAndNodesOnce)
{
    tracker.ApplyServerMessage(TakeResult(30, 1, 3));
    tracker.ApplyServerMessage(TakeResult(30, 0, 3));
    tracker.ApplyServerMessage(TakeResult(31, 1, 5));
    TBoardModel::Changes c = model.TakeChanges();
    EXPECT_FALSE(c.Tiles);
    EXPECT_EQ(c.Workstations, (QSet<int32_t>{3, 5}));
    EXPECT_EQ(c.Nodes, (std::vector<int32_t>{30, 31}));
    EXPECT_FALSE(model.TakeChanges().Any());
}

TEST_F(BoardFixture, AWorkstationLeavingWhileHoldingALine)
{
    tracker.ApplyServerMessage(TakeResult(40, 1, 5));
    tracker.SetWorkstations(Records({{.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"}}));
    ASSERT_EQ(model.Tiles().size(), 1);
    EXPECT_EQ(model.TileIndex(5), -1);
    // The line stays with it until the server says otherwise; only the name is no longer known.
    EXPECT_EQ(model.NodeAt(40).Owner, 5);
    // The owner's entry in the list is gone, so the kind falls back to Operator, as for any number
    // not listed.
    EXPECT_EQ(model.KindOf(40), Kind::Operator);
    EXPECT_EQ(model.NameOf(5), QString());
    // The total leaves out the absent workstation although node 40 is still owned by it.
    EXPECT_EQ(model.Summarise().Holding, 0);
    TBoardModel::Changes c = model.TakeChanges();
    EXPECT_TRUE(c.Tiles);
    EXPECT_EQ(c.Nodes, std::vector<int32_t>{40});
}

// An owner table may hand every node to one workstation and the next one take them all away.
TEST_F(BoardFixture, OneWorkstationHoldingEveryNodePassesThemOn)
{
    std::vector<std::pair<int32_t, int32_t>> toFive;
    std::vector<std::pair<int32_t, int32_t>> toThree;
    std::vector<int32_t> all;
    std::vector<int32_t> allBut100;
    for (int32_t node = 0; node < 7680; ++node) {
        toFive.emplace_back(node, 5);
        all.push_back(node);
        // Node 100 is missing from the second table and so becomes free there. That leaves 5 with
        // nothing, and the later take gives it exactly one node, which would show up leftovers
        // from the 7680 it held before.
        if (node != 100) {
            toThree.emplace_back(node, 3);
            allBut100.push_back(node);
        }
    }
    ASSERT_TRUE(tracker.ApplyServerMessage(OwnerTable(toFive)));
    EXPECT_EQ(model.HeldBy(5), all);
    ASSERT_TRUE(tracker.ApplyServerMessage(OwnerTable(toThree)));
    EXPECT_FALSE(model.Holds(5));
    EXPECT_EQ(model.HeldBy(5), std::vector<int32_t>{});
    EXPECT_EQ(model.HeldBy(3), allBut100);
    tracker.ApplyServerMessage(TakeResult(100, 1, 5));
    EXPECT_EQ(model.HeldBy(5), std::vector<int32_t>{100});
    EXPECT_EQ(model.Summarise().Holding, 2);
    // A table without entries frees all nodes at once, including the one taken by a single message
    // just before.
    ASSERT_TRUE(tracker.ApplyServerMessage(OwnerTable({})));
    EXPECT_FALSE(model.Holds(3));
    EXPECT_FALSE(model.Holds(5));
    EXPECT_EQ(model.Summarise().Holding, 0);
}

// The sign of intercomPeer tells a call from a conversation, seen from own workstation 9: -9 is
// calling me, 9 is talking with me, 7 is talking with somebody else.
TEST_F(BoardFixture, RecordingAndIntercomMarks)
{
    tracker.SetWorkstations(Records({
        {.number = 3, .operatorNumber = 103, .recording = 1, .intercomPeer = -9},
        {.number = 4, .operatorNumber = 104, .intercomPeer = 9},
        {.number = 5, .operatorNumber = 105, .intercomPeer = 7},
        {.number = 6, .operatorNumber = 106, .intercomPeer = -7},
        {.number = 8, .operatorNumber = 108},
        {.number = 7, .operatorNumber = 107, .serviceType = "CWSService", .intercomPeer = -9},
    }));
    // Malformed entries, without "=" or without a number, are skipped and do not spoil the others.
    // Workstation 3 is waiting here but recorded in the list, and recorded wins; 8 is ON here but
    // not recorded in the list, so it shows Off.
    tracker.SetRecordingStates({QStringLiteral("4=WaitON"), QStringLiteral("3=WaitON"), QStringLiteral("8=ON"),
                                QStringLiteral("garbage"), QStringLiteral("=WaitON")});
    using R = TBoardModel::Recording;
    using I = TBoardModel::Intercom;
    const std::tuple<int32_t, R, I> expected[] = {
        {3, R::Recorded, I::CallingMe}, {4, R::Waiting, I::TalkingWithMe}, {5, R::Off, I::TalkingWithOther},
        {6, R::Off, I::None}, // calling somebody else is not shown
        {8, R::Off, I::None},
    };
    ASSERT_EQ(model.Tiles().size(), 5);
    for (const auto& [number, rec, talk] : expected) {
        SCOPED_TRACE(number);
        const TBoardModel::Tile& t = model.Tiles()[model.TileIndex(number)];
        EXPECT_EQ(t.Record, rec);
        EXPECT_EQ(t.Talk, talk);
    }
    const TBoardModel::Summary s = model.Summarise();
    // The five tiles are the operators. Supervisor 7 has no tile and is not counted as present,
    // yet its call is counted below.
    EXPECT_EQ(s.Present, 5);
    EXPECT_EQ(s.Recorded, 1);
    EXPECT_EQ(s.CallsToMe, 2); // operator 3 and supervisor 7
}

TEST_F(BoardFixture, ArrivalOfAWorkstationKeepsTheOthersMarksUnchanged)
{
    tracker.SetWorkstations(Records({
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"},
        {.number = 4, .operatorNumber = 104, .operatorName = "New"},
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
    }));
    TBoardModel::Changes c = model.TakeChanges();
    EXPECT_TRUE(c.Tiles);
    // The same list again changes nothing.
    tracker.SetWorkstations(Records({
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"},
        {.number = 4, .operatorNumber = 104, .operatorName = "New"},
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova", .recording = 1},
    }));
    c = model.TakeChanges();
    // This second list differs from the first in one value, the recording of 5. The set and order
    // of tiles are the same, so workstation 5 is reported and Tiles stays false.
    EXPECT_FALSE(c.Tiles);
    EXPECT_EQ(c.Workstations, QSet<int32_t>{5});
}

// A group is a pair of type and direction, and groups are ordered by their lowest node, not by
// arrival: node 2 comes first here, but TRUNK with node 0 leads, then SL OUT with node 1, then SL
// IN with 2 and 5. Empty names mean no configuration, so node 6 is in no group.
TEST_F(BoardFixture, NodesWithoutConfigurationStayOutOfTheGroups)
{
    tracker.ApplyServerMessage(NodeConfig(2, "SL", "IN"));
    tracker.ApplyServerMessage(NodeConfig(0, "TRUNK", "OUT"));
    tracker.ApplyServerMessage(NodeConfig(1, "SL", "OUT"));
    tracker.ApplyServerMessage(NodeConfig(5, "SL", "IN"));
    tracker.ApplyServerMessage(NodeConfig(6, "", ""));
    // A node held without configuration still counts for its owner.
    tracker.ApplyServerMessage(TakeResult(6, 1, 3));
    const std::vector<TBoardModel::Group> groups = model.Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Type, QStringLiteral("TRUNK"));
    EXPECT_EQ(groups[0].Nodes, std::vector<int32_t>{0});
    EXPECT_EQ(groups[1].Type, QStringLiteral("SL"));
    EXPECT_EQ(groups[1].Direction, QStringLiteral("OUT"));
    EXPECT_EQ(groups[2].Direction, QStringLiteral("IN"));
    EXPECT_EQ(groups[2].Nodes, (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(model.NodeAt(6).Type.isEmpty());
    EXPECT_EQ(model.HeldBy(3), std::vector<int32_t>{6});
    // Configuration taken away again.
    tracker.ApplyServerMessage(NodeConfig(0, "", ""));
    EXPECT_EQ(model.Groups().size(), 2u);
}

TEST_F(BoardFixture, DetailsComeOnlyFromTheNodeTable)
{
    // Before a reader is set, details are simply unknown.
    EXPECT_FALSE(model.Detail(50).Known);
    // The reader answers for node 50 and returns an untouched detail for the rest, which has to
    // come out as not known.
    model.SetDetailReader([](int32_t node) {
        TBoardModel::NodeDetail d;
        if (node == 50) {
            d.Known = true;
            d.CallerNumber = "4951234567";
        }
        return d;
    });
    EXPECT_TRUE(model.Detail(50).Known);
    EXPECT_EQ(model.Detail(50).CallerNumber, QByteArray("4951234567"));
    EXPECT_FALSE(model.Detail(51).Known);
    EXPECT_FALSE(model.Detail(7680).Known);
}

TEST_F(BoardFixture, ControlAndOwnIdChanges)
{
    model.SetControlled(3, true);
    TBoardModel::Changes c = model.TakeChanges();
    EXPECT_TRUE(c.Control);
    EXPECT_EQ(c.Workstations, QSet<int32_t>{3});
    EXPECT_TRUE(model.Accompany());
    EXPECT_EQ(model.Summarise().Controlled, 3);
    model.SetControlled(5, false);
    // Control moves from 3 to 5, and both are reported, since the tile that loses the mark needs
    // redrawing as much as the one that gains it.
    EXPECT_EQ(model.TakeChanges().Workstations, (QSet<int32_t>{3, 5}));

    tracker.ApplyServerMessage(TakeResult(60, 1, 9));
    EXPECT_EQ(model.KindOf(60), Kind::Mine);
    model.SetOwnWorkstation(11);
    // The kind follows the current own number: node 60 still belongs to 9, which is now another
    // supervisor and no longer "mine".
    EXPECT_EQ(model.KindOf(60), Kind::Supervisor);
}

} // namespace

namespace {

// A node already held in the first owner table was taken at some unknown earlier moment, so its
// time is a lower bound and gets the "≥" sign. Node 21 goes from free to taken while being
// watched, so its time is exact.
TEST_F(BoardFixture, AHeldTimeThatIsOnlyABoundSaysSo)
{
    // The first owner table shows node 20 held already; 21 is then seen taken.
    tracker.ApplyServerMessage(OwnerTable({{20, 3}}));
    tracker.ApplyServerMessage(TakeResult(21, 1, 3));
    now += 65'000;
    EXPECT_EQ(model.HeldText(20), QStringLiteral("≥ 01:05"));
    EXPECT_EQ(model.HeldText(21), QStringLiteral("01:05"));
    // A start the history kept from the last run goes on being counted from it.
    TFloorTracker restarted{[this] { return now; }};
    TBoardModel board{restarted};
    // The known start is given before the first table, and that table names the same holder, 3.
    // Counting then goes on from 600000 ms ago, which is 10:00, and StartSeen = false keeps the
    // "≥".
    restarted.SetKnownStarts({{.Node = 20, .Workstation = 3, .StartMs = now - 600'000, .StartSeen = false}});
    restarted.ApplyServerMessage(OwnerTable({{20, 3}}));
    EXPECT_EQ(board.HeldText(20), QStringLiteral("≥ 10:00"));
}

TEST_F(BoardFixture, ARecordedWorkstationAwayKeepsAWaitingTileWhileTheWishStands)
{
    tracker.SetWorkstations(Records({
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova", .recording = 1},
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
    }));
    tracker.SetRecordingStates({QStringLiteral("3=ON")});
    model.TakeChanges();
    // 3 leaves; the recording control still wants it (ON now, WaitON at its next tick).
    tracker.SetWorkstations(Records({{.number = 5, .operatorNumber = 105, .operatorName = "Petrova"}}));
    // The tile must look the same in both states. Number and name come from the last list that had
    // the workstation, the recording shows as waiting even while the state still says ON, and the
    // away tile is not counted as present.
    for (const char* state : {"3=ON", "3=WaitON"}) {
        SCOPED_TRACE(state);
        tracker.SetRecordingStates({QString::fromLatin1(state)});
        ASSERT_EQ(model.Tiles().size(), 2);
        const TBoardModel::Tile& away = model.Tiles()[model.TileIndex(3)];
        EXPECT_TRUE(away.Away);
        EXPECT_EQ(away.Record, TBoardModel::Recording::Waiting);
        EXPECT_EQ(away.OperatorNumber, 103);
        EXPECT_EQ(away.OperatorName, QStringLiteral("Ivanova"));
        EXPECT_EQ(model.Summarise().Present, 1);
    }
    EXPECT_TRUE(model.TakeChanges().Tiles);
    // Stopped: the wish is gone and so is the tile.
    tracker.SetRecordingStates({QStringLiteral("3=OFF")});
    EXPECT_EQ(model.TileIndex(3), -1);
    // Back and recorded again: an ordinary tile.
    tracker.SetRecordingStates({QStringLiteral("3=WaitON")});
    tracker.SetWorkstations(Records({
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova", .recording = 1},
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
    }));
    // The tile is in its list position and no longer away; the recording value in the list turns
    // waiting into recorded.
    ASSERT_EQ(model.TileIndex(3), 0);
    EXPECT_FALSE(model.Tiles()[0].Away);
    EXPECT_EQ(model.Tiles()[0].Record, TBoardModel::Recording::Recorded);
}

// Distinct names add up to 7000 plus SL and TR, 7002 groups. The first kMaxGroups - 1 stay as they
// are and the last one collects the rest, with Others telling how many groups were merged into it.
TEST_F(BoardFixture, ThousandsOfTypeNamesShowAsABoundedNumberOfGroups)
{
    // A hostile configuration: every node a name of its own, then two ordinary types.
    for (int32_t node = 0; node < 7000; ++node)
        tracker.SetNodeConfig(node, QStringLiteral("T%1").arg(node), QStringLiteral("D%1").arg(node % 3));
    for (int32_t node = 7000; node < 7680; ++node)
        tracker.SetNodeConfig(node, node < 7300 ? QStringLiteral("SL") : QStringLiteral("TR"), QString());
    const std::vector<TBoardModel::Group>& groups = model.Groups();
    ASSERT_EQ(groups.size(), TBoardModel::kMaxGroups);
    size_t nodes = 0;
    for (const TBoardModel::Group& g : groups)
        nodes += g.Nodes.size();
    EXPECT_EQ(nodes, 7680u) << "every configured node keeps a cell";
    EXPECT_EQ(groups.front().Type, QStringLiteral("T0"));
    const TBoardModel::Group& others = groups.back();
    EXPECT_EQ(others.Others, 7000 + 2 - int(TBoardModel::kMaxGroups - 1));
    // Nodes merged from many groups must still come in ascending order. The last, 7679, is from
    // TR, so the ordinary types at the end land in the collecting group too.
    EXPECT_TRUE(std::is_sorted(others.Nodes.begin(), others.Nodes.end()));
    EXPECT_EQ(others.Nodes.back(), 7679);
    // Up to the bound every group is its own.
    TFloorTracker small{[this] { return now; }};
    TBoardModel few{small};
    // Exactly kMaxGroups names is the edge case: no collecting group is needed, so the last group
    // is an ordinary one with Others at 0.
    for (int32_t node = 0; node < int32_t(TBoardModel::kMaxGroups); ++node)
        small.SetNodeConfig(node, QStringLiteral("T%1").arg(node), QString());
    EXPECT_EQ(few.Groups().size(), TBoardModel::kMaxGroups);
    EXPECT_EQ(few.Groups().back().Others, 0);
}

} // namespace

// The mark belongs to the workstation number and not to the tile's position: 5 is tile 1 at first
// and tile 0 after the list arrives in another order, and the mark moves with it.
TEST_F(BoardFixture, AScreenRecordingWaitingForALinkMarksItsTileAndOutlivesTheListsChanges)
{
    model.SetScreenWaiting(5, true);
    ASSERT_EQ(model.Tiles().size(), 2);
    EXPECT_FALSE(model.Tiles()[0].ScreenWaiting);
    EXPECT_TRUE(model.Tiles()[1].ScreenWaiting);
    TBoardModel::Changes changes = model.TakeChanges();
    EXPECT_TRUE(changes.Workstations.contains(5));
    EXPECT_FALSE(changes.Workstations.contains(3));
    // The list comes again: the mark stays until the recording gets its link.
    tracker.SetWorkstations(Records({
        {.number = 5, .operatorNumber = 105, .operatorName = "Petrova"},
        {.number = 3, .operatorNumber = 103, .operatorName = "Ivanova"},
    }));
    ASSERT_EQ(model.Tiles().size(), 2);
    EXPECT_TRUE(model.Tiles()[0].ScreenWaiting);
    // Empties the changes left by the new list, so the check at the end sees just the clearing of
    // the mark.
    model.TakeChanges();
    model.SetScreenWaiting(5, false);
    EXPECT_FALSE(model.Tiles()[0].ScreenWaiting);
    EXPECT_TRUE(model.TakeChanges().Workstations.contains(5));
}
