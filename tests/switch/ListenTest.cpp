#include "SwitchTestSupport.h"

#include "BLKQueue.h"

namespace {

constexpr int32_t kHeadset = 2;
constexpr int32_t kA = 30;
constexpr int32_t kB = 31;
constexpr int32_t kConference = 77;

QByteArray ConferenceInfo(int32_t conference, bool released, const std::vector<int32_t>& members)
{
    QByteArray packet =
        Bytes({109, 16}) + IntBytes(released ? int32_t(uint32_t(conference) | 0x80000000u) : conference);
    packet += Bytes({0, 0});
    for (int32_t member : members)
        packet += IntBytes(member);
    return packet;
}

class Listening : public BlkFixture
{
protected:
    Listening()
    {
        AddHeadset(kHeadset);
        AddNode(kA, QStringLiteral("ПА"));
        AddNode(kB, QStringLiteral("СЛ"), QStringLiteral("входящ"));
    }

    void ConnectPair()
    {
        for (auto [node, partner] : {std::pair{kA, kB}, std::pair{kB, kA}}) {
            blk.Node(node).Phase = ph::Connected;
            blk.Node(node).LineState = ls::Connected;
            blk.Node(node).PartnerNode = partner;
        }
    }

    // Drives a listening conference on the connected pair to completion.
    void CompleteConference()
    {
        ConnectPair();
        blk.ListenTo(kA, kB, 1);
        // The creation report replays the queued request, which adds the members.
        blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {}));
        blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {kA, kB, kHeadset}));
    }
};

TEST_F(Listening, StopWithNothingConnectedReleasesTheHeadsetAndEndsTheIntercom)
{
    blk.Node(kHeadset).Phase = ph::Ready;
    blk.Node(kHeadset).LineState = ls::Ready;
    blk.StopListening();
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::Hold(kHeadset), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Releasing);
}

TEST_F(Listening, StopWhileTheHeadsetWaitsOnlyQueuesTheStop)
{
    blk.Node(kHeadset).CmdTimeout = 3000;
    blk.StopListening();
    EXPECT_TRUE(sent.empty());
    const auto item = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->payload, Bytes({0xFA}));
    EXPECT_EQ(item->value, 5000);
}

TEST_F(Listening, StopOfAnOperatorConnectionReleasesIt)
{
    blk.ListenNodeA = kA;
    blk.ListenMode = 1;
    blk.StopListening();
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::OperConnect(kHeadset), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, 5000);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Releasing);
}

TEST_F(Listening, ACompleteConferenceListensToBothParties)
{
    ConnectPair();
    blk.ListenTo(kA, kB, 1);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::CreateConference(kHeadset, 1)});
    EXPECT_EQ(blk.ListenStep, 1);
    for (int32_t node : {kA, kB, kHeadset}) {
        EXPECT_EQ(blk.Node(node).Phase, ph::Conference);
        EXPECT_EQ(blk.Node(node).CmdTimeout, 5000);
    }

    // The conference exists: the headset is ready for a moment and its handler replays the
    // queued request at once, which adds the three members.
    blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(blk.ListenConference, kConference);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::AddNodeToConference(kConference, kA),
                                                      hwcmd::AddNodeToConference(kConference, kB),
                                                      hwcmd::AddNodeToConferenceIn(kConference, kHeadset)}));
    EXPECT_EQ(blk.ListenStep, 4);
    EXPECT_EQ(blk.Node(kA).LinkNode, kB);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Conference);
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, 5000);
    // What is left queued is the way back should the conference fail: reconnect the pair.
    const auto fallback = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->payload, Bytes({0xF9}) + IntBytes(kA) + IntBytes(kB));

    events.clear();
    blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {kA, kB, kHeadset}));
    EXPECT_EQ(blk.ListenStep, 5);
    EXPECT_EQ(blk.ListenNodeA, kA);
    EXPECT_EQ(blk.ListenNodeB, kB);
    EXPECT_EQ(blk.ConfMembers, IntBytes(kA) + IntBytes(kB) + IntBytes(kHeadset));
    EXPECT_EQ(blk.Node(kA).PartnerNode, kB);
    EXPECT_EQ(blk.Node(kA).Phase, ph::Connected);
    EXPECT_EQ(blk.Node(kB).ConferenceId, kConference);
    EXPECT_EQ(blk.Node(kHeadset).ConferenceId, kConference);
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(30,2)", "LineState(31,2)", "HeadsetLink(30,1)",
                                                "HeadsetLink(31,1)"}));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(blk.IsListened(kA));
}

TEST_F(Listening, AConferenceThatLosesItsMembersIsDismantled)
{
    CompleteConference();
    TakeAllSent();
    blk.Node(kB).LineState = ls::Busy;
    events.clear();
    blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {900, 901}));
    EXPECT_TRUE(blk.ConfMembers.isEmpty());
    EXPECT_EQ(blk.ListenNodeA, -1);
    EXPECT_EQ(blk.ListenNodeB, -1);
    EXPECT_EQ(blk.Node(kA).ConferenceId, -1);
    EXPECT_EQ(blk.Node(kA).CmdTimeout, 1000);
    EXPECT_EQ(blk.Node(kA).Phase, ph::Ready);
    EXPECT_EQ(blk.Node(kHeadset).ConferenceId, -1);
    EXPECT_EQ(events,
              (std::vector<std::string>{"HeadsetLink(30,0)", "LineState(30,1)", "HeadsetLink(31,0)", "Busy(31,0)"}));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
}

TEST_F(Listening, StopDuringAConferenceDestroysItAndReconnectsThePair)
{
    CompleteConference();
    TakeAllSent();
    blk.StopListening();
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::DestroyConference(kConference), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.ListenStep, 6);
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, 5000);
    const auto reconnect = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    ASSERT_TRUE(reconnect);
    EXPECT_EQ(reconnect->payload, Bytes({0xF9}) + IntBytes(kA) + IntBytes(kB));

    // The members leave; the conference is destroyed; its release report ends it.
    blk.HandleHardwareMessage(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(blk.ListenStep, 2);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
    blk.HandleHardwareMessage(ConferenceInfo(kConference, true, {}));
    EXPECT_EQ(blk.ListenConference, -1);
    EXPECT_EQ(blk.ListenStep, 0);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Ready);
}

TEST_F(Listening, UnknownConferencesAreDestroyedUnlessAlreadyReleased)
{
    blk.HandleHardwareMessage(ConferenceInfo(55, false, {kA}));
    blk.HandleHardwareMessage(ConferenceInfo(56, true, {}));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(55)});
}

TEST_F(Listening, ListenToAPairThatIsNotConnectedDoesNothing)
{
    blk.ListenTo(kA, kB, 0);
    blk.ListenTo(kA, kNodeCount, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(blk.ListenStep, 0);
}

TEST_F(Listening, ListenToWhileTheHeadsetWaitsIsQueued)
{
    blk.Node(kHeadset).CmdTimeout = 1000;
    blk.ListenTo(kA, kB, 1);
    EXPECT_TRUE(sent.empty());
    const auto item = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->payload, Bytes({0xFB}) + IntBytes(kA) + IntBytes(kB) + Bytes({1}));
}

struct OperCase
{
    const char* name;
    int32_t node;
    bool flag;
    int32_t headsetTimeout;
    std::vector<QByteArray> sent;
    QByteArray queued;
};

class OperatorConnection : public Listening, public ::testing::WithParamInterface<OperCase>
{
};

TEST_P(OperatorConnection, IsSentOrQueuedOnTheHeadset)
{
    const OperCase& c = GetParam();
    blk.Node(kHeadset).CmdTimeout = c.headsetTimeout;
    blk.OperConnect(c.node, c.flag);
    EXPECT_EQ(TakeAllSent(), c.sent) << c.name;
    const auto item = cmdqueue::PeekFirst(blk.Node(kHeadset).CmdQueue);
    EXPECT_EQ(item ? item->payload : QByteArray(), c.queued) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, OperatorConnection,
    ::testing::Values(
        OperCase{"connect", kA, false, -1, {hwcmd::OperConnect(kHeadset, kA)}, {}},
        OperCase{"connect with flag", kA, true, -1, {hwcmd::OperConnect(kHeadset, kA, true)}, {}},
        OperCase{"release", -1, false, -1, {hwcmd::OperConnect(kHeadset)}, {}},
        OperCase{"node not mine", 500, false, -1, {}, {}},
        OperCase{"headset busy", kA, true, 2000, {}, Bytes({10}) + IntBytes(kHeadset) + IntBytes(kA) + Bytes({1})}));

} // namespace
