#include "SwitchTestSupport.h"

#include "BLKCNL.h"
#include "BLKQueue.h"

namespace {

using DefaultHandler = BlkFixture;

struct ConnectCase
{
    const char* name;
    const char* otherType;
    uint8_t nodePhase;
    uint8_t otherPhase;
    int32_t otherTimeout;
    std::vector<QByteArray> sent;
    uint8_t nodePhaseAfter;
    bool deferred;
};

class ConnectTo : public BlkFixture, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(ConnectTo, PicksTheCommandByBothPhases)
{
    const ConnectCase& c = GetParam();
    AddNode(50, QStringLiteral("ПА"));
    AddNode(51, QString::fromUtf8(c.otherType));
    blk.Node(50).Phase = c.nodePhase;
    blk.Node(51).Phase = c.otherPhase;
    blk.Node(51).CmdTimeout = c.otherTimeout;
    blk.HandlerOf(50)->ConnectTo(blk, 50, 51);
    EXPECT_EQ(TakeAllSent(), c.sent) << c.name;
    EXPECT_EQ(blk.Node(50).Phase, c.nodePhaseAfter) << c.name;
    EXPECT_EQ(!blk.Node(50).CmdQueue.isEmpty(), c.deferred) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ConnectTo,
    ::testing::Values(
        ConnectCase{"to a seized line", "ПА", ph::Ready, ph::Seized, -1, {hwcmd::Connect(51, 50, 1)}, ph::Ready, false},
        ConnectCase{
            "to a media channel", "ММедиа", ph::Ready, ph::FarFree, -1, {hwcmd::Connect(51, 50, 0)}, ph::Ready, false},
        ConnectCase{"two held lines", "ПА", ph::Ready, ph::Ready, -1, {hwcmd::Connect(51, 50)}, ph::Connecting, false},
        // The other line is busy with a command of its own: it defers the connection itself.
        ConnectCase{"other waiting", "ПА", ph::Ready, ph::Releasing, 3000, {}, ph::Connecting, false},
        ConnectCase{"other idle", "ПА", ph::Ready, ph::Idle, -1, {}, ph::Ready, false},
        ConnectCase{"while releasing", "ПА", ph::Releasing, ph::Ready, -1, {}, ph::Releasing, true},
        // A busy СЛМ trunk is connected as if answered, without arming a time-out.
        ConnectCase{"busy trunk", "СЛМ", ph::Ready, ph::Busy, -1, {hwcmd::Connect(51, 50)}, ph::AnsweredDial, false}));

TEST_F(DefaultHandler, ConnectingTwoHeldLinesLinksThemAndArmsBoth)
{
    AddNode(50, QStringLiteral("ПА"));
    AddNode(51, QStringLiteral("ПА"));
    blk.Node(50).Phase = ph::Ready;
    blk.Node(51).Phase = ph::Ready;
    blk.HandlerOf(50)->ConnectTo(blk, 50, 51);
    EXPECT_EQ(blk.Node(50).LinkNode, 51);
    EXPECT_EQ(blk.Node(51).LinkNode, 50);
    EXPECT_EQ(blk.Node(50).CmdTimeout, 5000);
    EXPECT_EQ(blk.Node(51).CmdTimeout, 5000);
    EXPECT_EQ(blk.Node(51).Phase, ph::Connecting);

    // The switch reports the connection: both become partners.
    blk.HandleHardwareMessage(Hw(hw::msConnected, 50, IntBytes(51)));
    for (auto [node, partner] : {std::pair{50, 51}, std::pair{51, 50}}) {
        EXPECT_EQ(blk.Node(node).Phase, ph::Connected);
        EXPECT_EQ(blk.Node(node).LineState, ls::Connected);
        EXPECT_EQ(blk.Node(node).PartnerNode, partner);
        EXPECT_EQ(blk.Node(node).CmdTimeout, -1);
    }
    EXPECT_EQ(blk.Node(50).LinkNode, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(50,2)", "LineState(51,2)"}));
}

TEST_F(DefaultHandler, AConnectedPairThatWasAwaitedForListeningReleasesTheHeadset)
{
    AddHeadset(2);
    AddNode(50, QStringLiteral("ПА"));
    AddNode(51, QStringLiteral("ПА"));
    blk.PendingListenA = 51;
    blk.PendingListenB = 50;
    blk.Node(2).Phase = ph::Conference;
    blk.Node(2).CmdTimeout = 5000;
    blk.HandleHardwareMessage(Hw(hw::msConnected, 50, IntBytes(51)));
    EXPECT_EQ(blk.PendingListenA, -1);
    EXPECT_EQ(blk.PendingListenB, -1);
    EXPECT_EQ(blk.Node(2).Phase, ph::Ready);
    EXPECT_EQ(blk.Node(2).CmdTimeout, -1);
}

TEST_F(DefaultHandler, AnUnconfiguredNodeConnectedToTheHeadsetReturnsTheHeadsetToReady)
{
    // The headset was listening to 50; the switch now reports it joined to a node this
    // workstation knows nothing about, so the headset lets go of 50 and is ready again.
    AddHeadset(2);
    blk.Node(2).Phase = ph::Connected;
    blk.Node(2).LineState = ls::Connected;
    blk.ListenNodeA = 50;
    blk.HandleHardwareMessage(Hw(hw::msConnected, 2, IntBytes(60)));
    EXPECT_EQ(blk.Node(2).Phase, ph::Ready);
    EXPECT_EQ(blk.Node(2).LineState, ls::Ready);
    EXPECT_EQ(blk.ListenNodeA, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"HeadsetLink(50,0)", "LineState(2,1)"}));
}

TEST_F(DefaultHandler, OfflineOfAListenedNodeTakesItOutOfThePair)
{
    AddHeadset(2);
    AddNode(50, QStringLiteral("ПА"));
    blk.ListenNodeA = 50;
    blk.ListenNodeB = 51;
    blk.Node(50).Phase = ph::Ready;
    blk.HandleHardwareMessage(Hw(hw::msOffline, 50));
    EXPECT_EQ(blk.ListenNodeA, 51);
    EXPECT_EQ(blk.ListenNodeB, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"HeadsetLink(50,0)", "LineState(50,0)"}));
}

TEST_F(DefaultHandler, OfflineKeepsOnlyAWaitingTakeRequest)
{
    AddNode(50, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(50);
    rec.Phase = ph::Ready;
    blk.BlkLost = false;
    TTakeRecord release;
    release.node = 50;
    release.mode = 0;
    release.cause = 4;
    cmdqueue::Append(rec.CmdQueue, Bytes({4, 50, 0, 0, 0}), 2000);
    cmdqueue::Append(rec.CmdQueue, char(cmdqueue::kTakeRequest) + release.Pack(), -1);
    cmdqueue::Append(rec.CmdQueue, Bytes({22, 50, 0, 0, 0, 0, 'h', 'i'}), 2000);
    blk.HandleHardwareMessage(Hw(hw::msOffline, 50));
    // The hold and the prompt are gone; the release is replayed at once and does not wait.
    const std::vector<QByteArray> packets = TakeAllSent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].left(6), Bytes({7, 50, 0, 0, 0, 0}));
    EXPECT_EQ(ReadIntBytes(packets[0], 10), 4);
    EXPECT_TRUE(rec.CmdQueue.isEmpty());
    EXPECT_EQ(rec.CmdTimeout, -1);
}

TEST_F(DefaultHandler, TakingAListenedNodeEndsTheListeningFirst)
{
    AddHeadset(2);
    blk.Node(50).Owner = 12;
    blk.ListenNodeA = 50;
    blk.ListenMode = 1;
    blk.TakeNode(50, 1, 0);
    const std::vector<QByteArray> packets = TakeAllSent();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], hwcmd::OperConnect(2));
    EXPECT_EQ(packets[1], hwcmd::EndIntercom());
    EXPECT_EQ(packets[2][0], char(7));
}

TEST_F(DefaultHandler, APromptReportLeavesTheLineInVoiceStateAndHoldsTheQueue)
{
    AddNode(52, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(52);
    rec.Phase = ph::Voice;
    cmdqueue::Append(rec.CmdQueue, Bytes({4, 52, 0, 0, 0}), 2000);
    blk.HandleHardwareMessage(Bytes({109, 18, 0}) + IntBytes(52) + Bytes({3, 0}));
    EXPECT_EQ(rec.LineState, ls::Voice);
    EXPECT_EQ(rec.Phase, ph::Ready);
    EXPECT_EQ(rec.CmdTimeout, 11000);
    EXPECT_FALSE(rec.CmdQueue.isEmpty());

    // The prompt ends (operation other than 0 or 6): the line is ready again and the queue runs.
    rec.CmdTimeout = -1;
    blk.HandleHardwareMessage(Bytes({109, 18, 2}) + IntBytes(52));
    EXPECT_EQ(rec.LineState, ls::Ready);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Hold(52)});
}

TEST_F(DefaultHandler, RequeuedStatusWaitsBehindABarrier)
{
    AddNode(53, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(53);
    cmdqueue::Append(rec.CmdQueue, Bytes({4, 53, 0, 0, 0}), 2000);
    rec.CmdTimeout = 1000;
    blk.HandlerOf(53)->RequeueStatus(blk, 53);
    const auto first = cmdqueue::PeekFirst(rec.CmdQueue);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), cmdqueue::kRequeueStatus);
    EXPECT_EQ(static_cast<uint8_t>(rec.CmdQueue.back()), cmdqueue::kBarrier);

    // Replayed with nothing outstanding: the prompt in front of the barrier is dropped and the
    // hold behind it runs.
    rec.CmdQueue.clear();
    cmdqueue::Append(rec.CmdQueue, Bytes({cmdqueue::kRequeueStatus, 53, 0, 0, 0}), 5000);
    cmdqueue::Append(rec.CmdQueue, Bytes({22, 53, 0, 0, 0, 0, 'h', 'i'}), 2000);
    cmdqueue::AppendBarrier(rec.CmdQueue);
    cmdqueue::Append(rec.CmdQueue, Bytes({4, 53, 0, 0, 0}), 2000);
    rec.Phase = ph::Ready;
    rec.CmdTimeout = -1;
    blk.HandlerOf(53)->RunQueue(blk, 53);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Hold(53)});
    EXPECT_TRUE(rec.CmdQueue.isEmpty());
}

TEST_F(DefaultHandler, ACommandTooLongToDeferIsLoggedNotQueued)
{
    AddNode(54, QStringLiteral("ПА"));
    blk.Node(54).CmdTimeout = 2000;
    blk.HandlerOf(54)->VoiceCommand(blk, 54, QByteArray(300, 'v'), 0);
    EXPECT_TRUE(blk.Node(54).CmdQueue.isEmpty());
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("too long"))) << logLines[0].toStdString();
    // The longest text that still fits is queued.
    blk.HandlerOf(54)->VoiceCommand(blk, 54, QByteArray(250 - 6, 'v'), 0);
    EXPECT_FALSE(blk.Node(54).CmdQueue.isEmpty());
}

} // namespace
