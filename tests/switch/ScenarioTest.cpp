// Whole calls run through the node table as the switch and the server report them.
#include "SwitchTestSupport.h"

#include "BLKCNL.h"
#include "BLKQueue.h"

namespace {

constexpr int32_t kHeadset = 2;

QByteArray OwnerTable(std::initializer_list<std::pair<int32_t, int32_t>> owners)
{
    QByteArray packet = Bytes({hw::smOwnerTable, 0, 0, 0});
    QByteArray entries;
    for (int32_t node = 0; node < kNodeCount; ++node)
        entries += IntBytes(-1);
    for (auto [node, owner] : owners)
        entries.replace(4 * node, 4, IntBytes(owner));
    return packet + entries;
}

QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner)
{
    TTakeRecord record;
    record.node = node;
    record.mode = mode;
    record.owner = owner;
    return char(hw::smTakeResult) + record.Pack().left(TTakeRecord::kShortSize);
}

QByteArray ConferenceInfo(int32_t conference, bool released, const std::vector<int32_t>& members)
{
    QByteArray packet = Bytes({hw::smHardwareMessage, hw::msConferenceInfo}) +
                        IntBytes(released ? int32_t(uint32_t(conference) | 0x80000000u) : conference) + Bytes({0, 0});
    for (int32_t member : members)
        packet += IntBytes(member);
    return packet;
}

class Scenario : public BlkFixture
{
protected:
    void Report(const QByteArray& packet) { ASSERT_TRUE(blk.HandleServerMessage(packet)); }
    void Ready(int32_t node)
    {
        blk.Node(node).Phase = ph::Ready;
        blk.Node(node).LineState = ls::Ready;
    }
    TChanelHandler& H(int32_t node) { return *blk.HandlerOf(node); }
    // The headset, held and reset by its handler as a take result leaves it.
    void HeldHeadset()
    {
        AddHeadset(kHeadset);
        H(kHeadset).ResetNode(blk, kHeadset);
        events.clear();
    }
};

TEST_F(Scenario, TheHeadsetIsTakenAfterTheOwnerTable)
{
    blk.HeadsetNode = kHeadset;
    Report(ConfigPacket(kHeadset, QStringLiteral("гарнитура"), QStringLiteral("двунапр")));
    EXPECT_EQ(blk.HeadsetReadiness(), HeadsetRefusal::HardwareUnavailable);

    // The owner table shows the headset free: it is requested at once.
    Report(OwnerTable({{5, 12}}));
    std::vector<QByteArray> packets = TakeAllSent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].left(6), Bytes({7, kHeadset, 0, 0, 0, 1}));
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, 4000);

    // Granted: the status is asked and the headset is ready at once, without waiting for it.
    Report(TakeResult(kHeadset, 1, kOwnId));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::GetNodeStatus(kHeadset)});
    EXPECT_FALSE(blk.BlkLost);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Ready);
    EXPECT_EQ(blk.Node(kHeadset).LineState, ls::Ready);
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, -1);
    EXPECT_EQ(blk.HeadsetReadiness(), HeadsetRefusal::None);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(2,0)", "TakeResult(2,1,7)"}));

    // The status answer and the ticks after it change nothing.
    events.clear();
    Report(Hw(hw::msOnline, kHeadset));
    for (int i = 0; i < 6; ++i)
        blk.Tick();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Ready);
}

TEST_F(Scenario, TheHeadsetFollowsOperatorConnectionsAndReplaysWhatWaitedInOrder)
{
    HeldHeadset();
    AddNode(30, QStringLiteral("ПА"));
    AddNode(31, QStringLiteral("ПА"));

    // The server connected the supervisor to operator line 30.
    Report(Hw(hw::msOperConnected, kHeadset, IntBytes(30)));
    EXPECT_EQ(blk.ListenNodeA, 30);
    EXPECT_EQ(blk.ListenNodeB, -1);
    EXPECT_EQ(blk.ListenMode, 1);
    EXPECT_EQ(events, std::vector<std::string>{"HeadsetLink(30,1)"});

    // The supervisor ends it and at once asks for operator line 31: the release goes out, the
    // headset waits for its answer, and the new connection waits behind it.
    blk.StopListening();
    blk.OperConnect(31);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::OperConnect(kHeadset), hwcmd::EndIntercom()}));
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Releasing);
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, 5000);

    // The tick does not run the headset's queue; its own events do.
    blk.Tick();
    EXPECT_TRUE(sent.empty());

    // The switch confirms the release: the hold that waited goes first...
    events.clear();
    Report(Hw(hw::msOperConnected, kHeadset));
    EXPECT_EQ(events, std::vector<std::string>{"HeadsetLink(30,0)"});
    EXPECT_EQ(blk.ListenNodeA, -1);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Hold(kHeadset)});
    // ...and once it is answered, the connection to 31.
    Report(Hw(hw::msOnline, kHeadset));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::OperConnect(kHeadset, 31)});
    EXPECT_TRUE(blk.Node(kHeadset).CmdQueue.isEmpty());

    events.clear();
    Report(Hw(hw::msOperConnected, kHeadset, IntBytes(31)));
    EXPECT_EQ(blk.ListenNodeA, 31);
    EXPECT_EQ(events, std::vector<std::string>{"HeadsetLink(31,1)"});
    EXPECT_EQ(blk.HeadsetReadiness(), HeadsetRefusal::None);
}

TEST_F(Scenario, AListeningConferenceIsBuiltAndDismantled)
{
    constexpr int32_t kA = 30;
    constexpr int32_t kB = 31;
    constexpr int32_t kConference = 77;
    HeldHeadset();
    AddNode(kA, QStringLiteral("ПА"));
    AddNode(kB, QStringLiteral("СЛ"), QStringLiteral("входящ"));
    Ready(kA);
    Ready(kB);

    // The two parties are connected.
    blk.RunConnectTo(kA, kB);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Connect(kB, kA)});
    Report(Hw(hw::msConnected, kA, IntBytes(kB)));
    EXPECT_EQ(blk.Node(kA).PartnerNode, kB);

    // Listening: the conference is created, its creation report brings the members in.
    blk.ListenTo(kA, kB, 1);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::CreateConference(kHeadset, 1)});
    Report(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::AddNodeToConference(kConference, kA),
                                                      hwcmd::AddNodeToConference(kConference, kB),
                                                      hwcmd::AddNodeToConferenceIn(kConference, kHeadset)}));
    events.clear();
    Report(ConferenceInfo(kConference, false, {kA, kB, kHeadset}));
    EXPECT_EQ(blk.ListenStep, 5);
    EXPECT_TRUE(blk.IsListened(kA));
    EXPECT_TRUE(blk.IsListened(kB));
    EXPECT_EQ(blk.Node(kHeadset).CmdTimeout, -1);
    EXPECT_TRUE(blk.Node(kHeadset).CmdQueue.isEmpty());
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(30,2)", "LineState(31,2)", "HeadsetLink(30,1)",
                                                "HeadsetLink(31,1)"}));
    EXPECT_TRUE(sent.empty());

    // Dismantling: the conference goes, the parties return to ready, the headset reconnects them.
    blk.StopListening();
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::DestroyConference(kConference), hwcmd::EndIntercom()}));
    events.clear();
    Report(ConferenceInfo(kConference, false, {}));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(kConference)});
    EXPECT_EQ(events, (std::vector<std::string>{"HeadsetLink(30,0)", "LineState(30,1)", "HeadsetLink(31,0)",
                                                "LineState(31,1)"}));
    EXPECT_FALSE(blk.IsListened(kA));
    Report(ConferenceInfo(kConference, true, {}));
    EXPECT_EQ(blk.ListenConference, -1);
    EXPECT_EQ(blk.ListenStep, 0);
    EXPECT_EQ(blk.Node(kHeadset).Phase, ph::Ready);
    EXPECT_TRUE(blk.Node(kHeadset).CmdQueue.isEmpty());
    // Each party still has a second to settle; the reconnection waits for it and then goes out.
    EXPECT_TRUE(sent.empty());
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Connect(kA, kB)});
    Report(Hw(hw::msConnected, kB, IntBytes(kA)));
    for (auto [node, partner] : {std::pair{kA, kB}, std::pair{kB, kA}}) {
        EXPECT_EQ(blk.Node(node).Phase, ph::Connected);
        EXPECT_EQ(blk.Node(node).PartnerNode, partner);
        EXPECT_EQ(blk.Node(node).CmdTimeout, -1);
        EXPECT_TRUE(blk.Node(node).CmdQueue.isEmpty());
    }
}

TEST_F(Scenario, ALineErrorInTheMiddleOfACallHoldsThePartnerAndReportsTheError)
{
    constexpr int32_t kCaller = 30;
    constexpr int32_t kTrunk = 40;
    AddNode(kCaller, QStringLiteral("ПА"));
    AddNode(kTrunk, QStringLiteral("СЛМ"), QStringLiteral("исход"));

    // A subscriber calls in and is answered.
    Report(Hw(hw::msCall, kCaller, IntBytes(7)));
    H(kCaller).Seize(blk, kCaller);
    Report(Hw(hw::msOnline, kCaller));
    EXPECT_EQ(blk.Node(kCaller).Phase, ph::Ready);

    // The trunk dials out and is answered.
    H(kTrunk).Dial(blk, kTrunk, "123", -1, 255);
    Report(Hw(hw::msReadyForNum, kTrunk));
    Report(Hw(hw::msAnswer, kTrunk));
    EXPECT_EQ(blk.Node(kTrunk).Phase, ph::AnsweredDial);

    // The two are connected.
    blk.RunConnectTo(kCaller, kTrunk);
    Report(Hw(hw::msConnected, kCaller, IntBytes(kTrunk)));
    EXPECT_EQ(TakeAllSent(),
              (std::vector<QByteArray>{hwcmd::Seizure(kCaller), hwcmd::StoreNumber(kTrunk, Bytes({1, 2, 3})),
                                       hwcmd::Seizure(kTrunk), hwcmd::Connect(kTrunk, kCaller)}));
    EXPECT_EQ(events, (std::vector<std::string>{"IncomingCall(30,7,0)", "LineState(30,1)", "LineState(40,6)",
                                                "Answer(40)", "LineState(30,2)", "LineState(40,2)"}));

    // The trunk fails: both ends are put on hold and the error is reported.
    events.clear();
    Report(Hw(hw::msLineError, kTrunk, Bytes({9})));
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::Hold(kCaller), hwcmd::Hold(kTrunk)}));
    EXPECT_EQ(events, std::vector<std::string>{"LineError(40,9)"});
    EXPECT_EQ(blk.Node(kTrunk).LineState, ls::LineError);
    EXPECT_EQ(blk.Node(kTrunk).ReleaseCause, 9);
    EXPECT_EQ(blk.Node(kTrunk).CmdTimeout, -1);
    EXPECT_EQ(blk.Node(kCaller).Phase, ph::Releasing);
    EXPECT_EQ(blk.Node(kCaller).PartnerNode, -1);

    // The caller is held again; the trunk goes offline and can dial anew.
    events.clear();
    Report(Hw(hw::msOnline, kCaller));
    Report(Hw(hw::msOffline, kTrunk));
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(30,1)", "LineState(40,0)"}));
    EXPECT_EQ(blk.Node(kTrunk).Phase, ph::Idle);
    H(kTrunk).Dial(blk, kTrunk, "5", -1, 255);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::StoreNumber(kTrunk, Bytes({5})), hwcmd::Seizure(kTrunk)}));
}

TEST_F(Scenario, CommandsDeferredBehindAPromptAreReplayedInOrder)
{
    constexpr int32_t kLine = 30;
    constexpr int32_t kOther = 41;
    AddNode(kLine, QStringLiteral("ПА"));
    AddNode(kOther, QStringLiteral("ПА"));
    Ready(kLine);
    Ready(kOther);

    H(kLine).VoiceCommand(blk, kLine, "hello", 0);
    H(kLine).ConnectTo(blk, kLine, kOther);
    H(kLine).Disconnect(blk, kLine);
    const QByteArray prompt = Bytes({8, 22}) + IntBytes(kLine) + Bytes({0}) + "hello";
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{prompt});

    // Ticks while the prompt is outstanding send nothing.
    blk.Tick();
    blk.Tick();
    EXPECT_TRUE(sent.empty());

    // The prompt ends: the connection goes out; its report lets the disconnect follow.
    Report(Bytes({hw::smHardwareMessage, hw::msVoiceOperation, 2}) + IntBytes(kLine));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Connect(kOther, kLine)});
    Report(Hw(hw::msConnected, kLine, IntBytes(kOther)));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Disconnect(kLine)});
    EXPECT_EQ(blk.Node(kLine).Phase, ph::Disconnecting);
    EXPECT_TRUE(blk.Node(kLine).CmdQueue.isEmpty());
}

} // namespace
