// The headset's listening steps where they used to call themselves without end: the headset
// taken away during a listening conference, a stale listened mark, the disconnect of a listened
// headset of another supervisor, and a reconnection of the pair with a new listening request
// right behind it.
#include "SwitchTestSupport.h"

#include "BLKCNL.h"
#include "BLKQueue.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int32_t kHeadset = 2;
constexpr int32_t kA = 30;
constexpr int32_t kB = 31;
constexpr int32_t kConference = 77;
constexpr int32_t kOtherWorkstation = 12;

QByteArray ConferenceInfo(int32_t conference, bool released, const std::vector<int32_t>& members)
{
    QByteArray packet = Bytes({hw::smHardwareMessage, hw::msConferenceInfo}) +
                        IntBytes(released ? int32_t(uint32_t(conference) | 0x80000000u) : conference) + Bytes({0, 0});
    for (int32_t member : members)
        packet += IntBytes(member);
    return packet;
}

// Server message 107 in its short form: node, mode, owner, cause 0, info 0.
QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner)
{
    return Bytes({107}) + IntBytes(node) + Bytes({mode}) + IntBytes(owner) + IntBytes(0) + IntBytes(0);
}

bool Contains(const std::vector<QByteArray>& packets, const QByteArray& packet)
{
    return std::find(packets.begin(), packets.end(), packet) != packets.end();
}

class HeadsetListening : public BlkFixture
{
protected:
    void Report(const QByteArray& packet) { ASSERT_TRUE(blk.HandleServerMessage(packet)); }

    void Parties(const QString& typeA = QStringLiteral("ПА"))
    {
        AddHeadset(kHeadset);
        blk.HandlerOf(kHeadset)->ResetNode(blk, kHeadset);
        AddNode(kA, typeA);
        AddNode(kB, QStringLiteral("СЛ"), QStringLiteral("входящ"));
        for (auto [node, partner] : {std::pair{kA, kB}, std::pair{kB, kA}}) {
            blk.Node(node).Phase = ph::Connected;
            blk.Node(node).LineState = ls::Connected;
            blk.Node(node).PartnerNode = partner;
        }
    }

    // A listening conference on the connected pair, driven to completion by the switch's reports.
    void CompleteConference(uint8_t mode)
    {
        blk.ListenTo(kA, kB, mode);
        Report(ConferenceInfo(kConference, false, {}));
        Report(ConferenceInfo(kConference, false, {kA, kB, kHeadset}));
        ASSERT_EQ(blk.ListenStep, 5);
        ASSERT_TRUE(blk.IsListened(kA));
        ASSERT_EQ(blk.Node(kA).ConferenceId, kConference);
        TakeAllSent();
        events.clear();
    }

    void ExpectNothingListened()
    {
        EXPECT_EQ(blk.ListenNodeA, -1);
        EXPECT_EQ(blk.ListenNodeB, -1);
        EXPECT_TRUE(blk.ConfMembers.isEmpty());
        for (int32_t node : {kA, kB, kHeadset}) {
            EXPECT_EQ(blk.Node(node).ConferenceId, -1) << node;
            EXPECT_EQ(blk.Node(node).LinkNode, -1) << node;
        }
    }
};

// ---- the headset taken by another workstation while it listens

TEST_F(HeadsetListening, LosingTheHeadsetEndsTheConferenceAndEveryListenedMark)
{
    Parties();
    CompleteConference(0);

    Report(TakeResult(kHeadset, 1, kOtherWorkstation));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
    EXPECT_EQ(blk.ListenStep, 2);
    ExpectNothingListened();
    EXPECT_FALSE(blk.IsListened(kA));
    EXPECT_FALSE(blk.IsListened(kB));
    EXPECT_EQ(events, (std::vector<std::string>{"HeadsetLink(30,0)", "HeadsetLink(31,0)", "TakeResult(2,1,12)"}));

    // The switch confirms; the conference is gone and nothing is asked of the headset.
    Report(ConferenceInfo(kConference, true, {}));
    EXPECT_EQ(blk.ListenConference, -1);
    EXPECT_EQ(blk.ListenStep, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(HeadsetListening, AListeningRequestThatWaitedIsNotBuiltOnAHeadsetHeldElsewhere)
{
    Parties();
    CompleteConference(0);
    // Another mode: the conference goes, the pair is to be reconnected and the request waits.
    blk.ListenTo(kA, kB, 1);
    TakeAllSent();

    Report(TakeResult(kHeadset, 1, kOtherWorkstation));
    Report(ConferenceInfo(kConference, false, {}));
    Report(ConferenceInfo(kConference, true, {}));
    blk.Tick();
    Report(Hw(hw::msConnected, kB, IntBytes(kA)));
    blk.Tick();
    const std::vector<QByteArray> packets = TakeAllSent();
    // The parties are put back together; the headset is left alone.
    EXPECT_TRUE(Contains(packets, hwcmd::Connect(kA, kB)) || Contains(packets, hwcmd::Connect(kB, kA)));
    for (const QByteArray& packet : packets) {
        EXPECT_NE(packet, hwcmd::CreateConference(kHeadset, 2));
        EXPECT_NE(packet, hwcmd::EndIntercom());
        EXPECT_NE(packet, hwcmd::OperConnect(kHeadset));
    }
    EXPECT_EQ(blk.ListenStep, 0);
    EXPECT_EQ(blk.ListenConference, -1);
    EXPECT_EQ(blk.Node(kA).PartnerNode, kB);
    EXPECT_FALSE(blk.IsListened(kA));
    EXPECT_FALSE(blk.IsListened(kB));
    EXPECT_EQ(blk.Node(kA).ConferenceId, -1);
}

struct AfterLossCase
{
    const char* name;
    std::function<void(TBLK&)> act;
    std::vector<QByteArray> sent;
    std::vector<std::string> events;
};

void PrintTo(const AfterLossCase& c, std::ostream* os)
{
    *os << c.name;
}

class AfterLoss : public HeadsetListening, public ::testing::WithParamInterface<AfterLossCase>
{
};

// Each of these used to run StopListening, whose release of the listened party stopped the
// listening again, until the stack ran out.
TEST_P(AfterLoss, ALineOfTheFormerConferenceEndsAsAnyOther)
{
    const AfterLossCase& c = GetParam();
    Parties();
    CompleteConference(0);
    Report(TakeResult(kHeadset, 1, kOtherWorkstation));
    Report(ConferenceInfo(kConference, true, {}));
    TakeAllSent();
    events.clear();

    c.act(blk);
    const std::vector<QByteArray> packets = TakeAllSent();
    EXPECT_EQ(packets, c.sent) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    // A headset held elsewhere is neither released nor told to end its intercom.
    EXPECT_FALSE(Contains(packets, hwcmd::OperConnect(kHeadset))) << c.name;
    EXPECT_FALSE(Contains(packets, hwcmd::EndIntercom())) << c.name;
    ExpectNothingListened();
}

INSTANTIATE_TEST_SUITE_P(
    Events, AfterLoss,
    ::testing::Values(AfterLossCase{"line error",
                                    [](TBLK& blk) { blk.HandleServerMessage(Hw(hw::msLineError, kA, Bytes({5}))); },
                                    {},
                                    {"LineError(30,5)"}},
                      AfterLossCase{"offline",
                                    [](TBLK& blk) { blk.HandleServerMessage(Hw(hw::msOffline, kB)); },
                                    {hwcmd::GetNodeStatus(kA)},
                                    {"LineState(31,0)"}},
                      AfterLossCase{"disconnect",
                                    [](TBLK& blk) { blk.HandlerOf(kA)->Disconnect(blk, kA); },
                                    {hwcmd::Disconnect(kA)},
                                    {}},
                      AfterLossCase{"release to hold",
                                    [](TBLK& blk) { blk.HandlerOf(kA)->ReleaseToHold(blk, kA); },
                                    {hwcmd::Hold(kA), hwcmd::Hold(kB)},
                                    {}},
                      AfterLossCase{"stop listening", [](TBLK& blk) { blk.StopListening(); }, {}, {}}),
    [](const ::testing::TestParamInfo<AfterLossCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(HeadsetListening, AnOperatorConnectionIsNotReleasedOnAHeadsetHeldElsewhere)
{
    Parties();
    Report(Hw(hw::msOperConnected, kHeadset, IntBytes(kA)));
    ASSERT_EQ(blk.ListenNodeA, kA);
    ASSERT_EQ(blk.ListenMode, 1);
    // Taken away between two reports, before the take result has been seen.
    blk.Node(kHeadset).Owner = kOtherWorkstation;
    events.clear();

    blk.StopListening();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(blk.ListenNodeA, -1);
    EXPECT_EQ(events, std::vector<std::string>{"HeadsetLink(30,0)"});

    // With the headset back, a stop is a stop again.
    Report(TakeResult(kHeadset, 1, kOwnId));
    TakeAllSent();
    blk.StopListening();
    EXPECT_TRUE(Contains(TakeAllSent(), hwcmd::EndIntercom()));
}

// ---- StopListening does not enter itself

TEST_F(HeadsetListening, AStaleListenedMarkDoesNotMakeTheStopStopItselfAgain)
{
    // A party still marked as listened in a conference that no longer exists: releasing it finds
    // it listened and asks for the stop that is already running.
    Parties();
    blk.ListenNodeA = kA;
    blk.ListenMode = 0;
    blk.Node(kA).ConferenceId = kConference;

    blk.StopListening();
    const std::vector<QByteArray> packets = TakeAllSent();
    EXPECT_EQ(std::count(packets.begin(), packets.end(), hwcmd::EndIntercom()), 1);
    EXPECT_EQ(packets.back(), hwcmd::EndIntercom());
    EXPECT_TRUE(Contains(packets, hwcmd::Hold(kHeadset)));

    // The guard is over once the stop has returned.
    blk.Node(kHeadset).CmdTimeout = -1;
    blk.StopListening();
    EXPECT_TRUE(Contains(TakeAllSent(), hwcmd::EndIntercom()));
}

// ---- another supervisor's headset as a listened party

TEST_F(HeadsetListening, TheDisconnectOfAListenedHeadsetWaitsForTheListeningToEnd)
{
    Parties(QStringLiteral("гарнитура"));
    CompleteConference(0);

    blk.HandlerOf(kA)->Disconnect(blk, kA);
    const std::vector<QByteArray> packets = TakeAllSent();
    EXPECT_EQ(packets, (std::vector<QByteArray>{hwcmd::DestroyConference(kConference), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.ListenStep, 6);
    // The disconnect waits on the party's queue behind the listening: a barrier, then the item
    // [L 9][value 100][kind 3][node].
    EXPECT_EQ(blk.Node(kA).CmdQueue, Bytes({0xFF, 9, 100, 0, 0, 0, 3}) + IntBytes(kA));

    // The conference goes; the disconnect follows once the party is out of it.
    Report(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
    EXPECT_FALSE(blk.IsListened(kA));
    Report(ConferenceInfo(kConference, true, {}));
    EXPECT_TRUE(sent.empty());
    blk.Tick();
    const std::vector<QByteArray> afterTick = TakeAllSent();
    ASSERT_FALSE(afterTick.empty());
    EXPECT_EQ(afterTick.front(), hwcmd::Disconnect(kA));
}

TEST_F(HeadsetListening, TheDisconnectOfAnOperatorConnectedHeadsetWaitsForItsRelease)
{
    Parties(QStringLiteral("гарнитура"));
    Report(Hw(hw::msOperConnected, kHeadset, IntBytes(kA)));
    ASSERT_EQ(blk.ListenMode, 1);
    TakeAllSent();

    // The party stays listened until the switch confirms the release; replaying its disconnect
    // before that would stop the listening again, and again.
    blk.HandlerOf(kA)->Disconnect(blk, kA);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::OperConnect(kHeadset), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.Node(kA).CmdQueue, Bytes({9, 100, 0, 0, 0, 3}) + IntBytes(kA));

    // Released: the headset's own hold that waited goes out, then the party's disconnect.
    Report(Hw(hw::msOperConnected, kHeadset));
    EXPECT_FALSE(blk.IsListened(kA));
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::Hold(kHeadset), hwcmd::Disconnect(kA)}));
    EXPECT_TRUE(blk.Node(kA).CmdQueue.isEmpty());
}

// ---- a reconnection of the pair with a listening request behind it

TEST_F(HeadsetListening, ANewModeRebuildsTheConferenceAfterThePairIsConnectedAgain)
{
    Parties();
    CompleteConference(0);

    // Listening in the other mode: the conference goes first, the pair is to be connected again
    // (0xF9) and the request waits behind that (0xFB).
    blk.ListenTo(kA, kB, 1);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::DestroyConference(kConference), hwcmd::EndIntercom()}));
    const QByteArray queue = blk.Node(kHeadset).CmdQueue;
    const auto first = cmdqueue::TakeFirst(blk.Node(kHeadset).CmdQueue);
    const auto second = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    blk.Node(kHeadset).CmdQueue = queue;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->payload, Bytes({0xF9}) + IntBytes(kA) + IntBytes(kB));
    EXPECT_EQ(second->payload, Bytes({0xFB}) + IntBytes(kA) + IntBytes(kB) + Bytes({1}));

    Report(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
    // Released: the pair is connected again, and the headset waits for that connection before it
    // takes up the request.
    Report(ConferenceInfo(kConference, true, {}));
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Connect(kA, kB)});
    EXPECT_EQ(blk.PendingListenA, kA);
    EXPECT_EQ(blk.PendingListenB, kB);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Conference);
    EXPECT_GT(blk.Node(kHeadset).CmdTimeout, 0);

    // Connected: the new conference is built in the new mode.
    Report(Hw(hw::msConnected, kB, IntBytes(kA)));
    std::vector<QByteArray> packets = TakeAllSent();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back(), hwcmd::CreateConference(kHeadset, 2));
    Report(ConferenceInfo(kConference + 1, false, {}));
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::AddNodeToConference(kConference + 1, kA),
                                                      hwcmd::AddNodeToConference(kConference + 1, kB),
                                                      hwcmd::AddNodeToConferenceIn(kConference + 1, kHeadset)}));
    Report(ConferenceInfo(kConference + 1, false, {kA, kB, kHeadset}));
    EXPECT_EQ(blk.ListenStep, 5);
    EXPECT_EQ(blk.ListenMode, 1);
    EXPECT_TRUE(blk.IsListened(kA));
    EXPECT_TRUE(blk.IsListened(kB));
}

} // namespace
