/*
 * Drives a switch block through simulated time: a test puts a node into a chosen state, calls its
 * handler or lets Tick pass, then compares the commands sent, the events raised and the node's
 * fields. One Tick takes 1000 off a running CmdTimeout. That field also gates output: while a
 * command is outstanding, a new one goes into the node's CmdQueue instead of out. Reading the
 * commands with TakeAllSent empties the record, so a later check sees just what was sent since.
 */
#include "SwitchTestSupport.h"

#include "BLKCNL.h"
#include "BLKQueue.h"

namespace {

using NodeTimer = BlkFixture;

TEST_F(NodeTimer, DigitsAfterAPauseGoOutAtTheNextTick)
{
    AddNode(15, QStringLiteral("ПА"));
    // A digit goes out as 16 plus its value, so "12" becomes 17, 18. The dot stops the output and
    // leaves "34" held for a tick.
    blk.HandlerOf(15)->SendDigits(blk, 15, "12.34");
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::StoreNumber(15, Bytes({17, 18}))});
    // Digits requested during the pause join the held ones.
    blk.HandlerOf(15)->SendDigits(blk, 15, "5");
    EXPECT_TRUE(sent.empty());
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::StoreNumber(15, Bytes({19, 20, 21}))});
    // -1 means the timer is stopped. It has to stop once nothing is held, and the extra Tick below
    // shows that no digit goes out twice.
    EXPECT_EQ(blk.Node(15).DigitTimer, -1);
    EXPECT_TRUE(blk.Node(15).PendingDigits.isEmpty());
    blk.Tick();
    EXPECT_TRUE(sent.empty());
}

TEST_F(NodeTimer, ChainedPausesEachWaitATick)
{
    AddNode(15, QStringLiteral("ПА"));
    // A tick uses up one dot: 17 goes out at once, 18 on the first tick and 19 on the second, so
    // the held text must keep its remaining dots.
    blk.HandlerOf(15)->SendDigits(blk, 15, "1.2.3");
    blk.Tick();
    blk.Tick();
    EXPECT_EQ(TakeAllSent(),
              (std::vector<QByteArray>{hwcmd::StoreNumber(15, Bytes({17})), hwcmd::StoreNumber(15, Bytes({18})),
                                       hwcmd::StoreNumber(15, Bytes({19}))}));
}

TEST_F(NodeTimer, ADisconnectWaitsForTheOutstandingCommand)
{
    AddNode(16, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(16);
    rec.Phase = ph::Releasing; // a hold is outstanding; its time-out changes nothing by itself
    // The running time-out is what makes Disconnect queue its command instead of sending it.
    rec.CmdTimeout = 1000;
    blk.HandlerOf(16)->Disconnect(blk, 16);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(rec.CmdQueue.isEmpty());

    blk.Tick(); // the time-out runs out
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(rec.CmdTimeout, 0);

    blk.Tick(); // the deferred disconnect is replayed
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Disconnect(16)});
    EXPECT_EQ(rec.Phase, ph::Disconnecting);
    // The replayed command has its full 5000 left, so the countdown of this tick must come before
    // the replay.
    EXPECT_EQ(rec.CmdTimeout, 5000);
    EXPECT_TRUE(rec.CmdQueue.isEmpty());
}

TEST_F(NodeTimer, ADeferredCommandWaitsWhileAPromptHoldsTheLine)
{
    AddNode(16, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(16);
    rec.Phase = ph::Ready;
    rec.LineState = ls::Voice;
    rec.CmdTimeout = 1000;
    blk.HandlerOf(16)->Disconnect(blk, 16);
    // With no command outstanding any more, the voice line state is the one thing left that can
    // hold the queue back.
    rec.CmdTimeout = -1;
    blk.Tick();
    blk.Tick();
    EXPECT_TRUE(sent.empty());
    rec.LineState = ls::Ready;
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Disconnect(16)});
}

struct TimeoutCase
{
    const char* name;
    uint8_t phase;
    int32_t releaseCause;
    uint8_t phaseAfter;
    int32_t causeAfter;
    std::vector<std::string> events;
    std::vector<QByteArray> sent;
};

class CommandTimeout : public BlkFixture, public ::testing::WithParamInterface<TimeoutCase>
{
};

TEST_P(CommandTimeout, IsDecidedByThePhase)
{
    const TimeoutCase& c = GetParam();
    // An outgoing trunk leaves every phase but 5 to the default time-out handling.
    AddNode(17, QStringLiteral("СЛ"), QStringLiteral("исход"));
    TNodeRec& rec = blk.Node(17);
    rec.Phase = c.phase;
    rec.ReleaseCause = c.releaseCause;
    // Less than one tick's worth, so a single Tick is enough to expire it.
    rec.CmdTimeout = 500;
    blk.Tick();
    EXPECT_EQ(rec.Phase, c.phaseAfter) << c.name;
    EXPECT_EQ(rec.ReleaseCause, c.causeAfter) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(TakeAllSent(), c.sent) << c.name;
}

// A cause of 0 is filled in by the time-out, with 3 for a disconnect and 1 for a dial, while a
// cause already set, such as 8, survives. The cause is also the second number of the LineError
// event.
INSTANTIATE_TEST_SUITE_P(
    Phases, CommandTimeout,
    ::testing::Values(
        // An unanswered disconnect is tried once more and remembered as failed.
        TimeoutCase{
            "disconnect without a cause", ph::Disconnecting, 0, ph::ErrorDisconnected, 3, {}, {hwcmd::Disconnect(17)}},
        TimeoutCase{
            "disconnect with a cause", ph::Disconnecting, 8, ph::ErrorDisconnected, 8, {}, {hwcmd::Disconnect(17)}},
        TimeoutCase{"after a line error", ph::ErrorDisconnected, 8, ph::ErrorDisconnected, 8, {"LineError(17,8)"}, {}},
        TimeoutCase{"dialling", ph::Dialling, 0, ph::Dialling, 1, {"LineError(17,1)"}, {}},
        TimeoutCase{"seized", ph::Seized, 0, ph::Busy, 0, {"Busy(17,0)"}, {}},
        TimeoutCase{"releasing", ph::Releasing, 0, ph::Releasing, 0, {}, {}},
        TimeoutCase{"ready", ph::Ready, 0, ph::Ready, 0, {}, {}},
        TimeoutCase{"just taken", ph::JustTaken, 0, ph::JustTaken, 0, {}, {}}));

TEST_F(NodeTimer, AFailedDisconnectIsReportedWithCauseThreeWhenItTimesOutAgain)
{
    AddNode(17, QStringLiteral("СЛ"), QStringLiteral("исход"));
    blk.Node(17).Phase = ph::Disconnecting;
    blk.Node(17).CmdTimeout = 1000;
    // The first tick uses up the 1000 and sends the disconnect again with a new 5000. Five more
    // ticks use that up, and the sixth in all reports the error.
    for (int i = 0; i < 6; ++i)
        blk.Tick();
    EXPECT_EQ(events, std::vector<std::string>{"LineError(17,3)"});
    EXPECT_EQ(blk.Node(17).LineState, ls::LineError);
}

TEST_F(NodeTimer, SkipsNodesThatAreNotMineOrNotConfigured)
{
    AddNode(18, QStringLiteral("ПА"));
    blk.Node(18).Owner = 3;
    blk.Node(18).CmdTimeout = 1000;
    blk.Node(19).Owner = kOwnId; // no configuration
    blk.Node(19).CmdTimeout = 1000;
    AddNode(20, QStringLiteral("unknown"));
    blk.Node(20).CmdTimeout = 1000;
    blk.Tick();
    EXPECT_EQ(blk.Node(18).CmdTimeout, 1000);
    EXPECT_EQ(blk.Node(19).CmdTimeout, 1000);
    // Counted down but, with no handler, nothing decides about it.
    EXPECT_EQ(blk.Node(20).CmdTimeout, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(NodeTimer, SeizeAndDialSendsNumberThenConnectAndArmsTheDialTimeout)
{
    AddNode(21, QStringLiteral("ПА"), {}, TNodeConfig::kComputedDialTimeout);
    AddNode(22, QStringLiteral("ПА"));
    // The last argument 3 becomes 0x43, and 0x12 is split into its two hex digits, giving 0x51 and
    // 0x52. The blanks around the number are dropped.
    blk.HandlerOf(21)->SeizeAndDial(blk, 21, 22, " 1234567 ", 0x12, 3);
    EXPECT_EQ(TakeAllSent(),
              (std::vector<QByteArray>{hwcmd::StoreNumber(21, Bytes({0x43, 0x51, 0x52, 1, 2, 3, 4, 5, 6, 7})),
                                       hwcmd::Connect(22, 21)}));
    EXPECT_EQ(blk.Node(21).Phase, ph::Dialling);
    EXPECT_EQ(blk.Node(21).LineState, ls::Seized);
    // 2000 + 7 * 4000 + 1000: the seven digits count, the three prefix bytes do not.
    EXPECT_EQ(blk.Node(21).CmdTimeout, 31000);
}

TEST_F(NodeTimer, SeizeAndDialWhileBusyReplaysBothStepsForTheSamePair)
{
    AddNode(21, QStringLiteral("ПА"));
    AddNode(22, QStringLiteral("ПА"));
    blk.Node(21).CmdTimeout = 2000;
    blk.HandlerOf(21)->SeizeAndDial(blk, 21, 22, "5", -1, 255);
    // Items are taken from a copy, which leaves the node's own queue as it was.
    QByteArray queue = blk.Node(21).CmdQueue;
    auto dial = cmdqueue::TakeFirst(queue);
    auto connect = cmdqueue::TakeFirst(queue);
    ASSERT_TRUE(dial && connect);
    EXPECT_EQ(dial->kind(), 6);
    // The number's text follows 13 bytes of other fields in the payload.
    EXPECT_EQ(dial->payload.mid(13), QByteArray("5"));
    EXPECT_EQ(connect->kind(), 2);
    // The connection is replayed for this node towards the other, never towards itself.
    EXPECT_EQ(ReadIntBytes(connect->payload, 1), 21);
    EXPECT_EQ(ReadIntBytes(connect->payload, 5), 22);
}

TEST_F(NodeTimer, ReleaseToHoldHoldsBothPartiesOfAConnection)
{
    AddNode(23, QStringLiteral("ПА"));
    AddNode(24, QStringLiteral("ПА"));
    // The link is set from both sides, since the hold of one party has to find the other through
    // PartnerNode.
    for (auto [node, partner] : {std::pair{23, 24}, std::pair{24, 23}}) {
        blk.Node(node).Phase = ph::Connected;
        blk.Node(node).LineState = ls::Connected;
        blk.Node(node).PartnerNode = partner;
    }
    blk.HandlerOf(23)->ReleaseToHold(blk, 23);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{hwcmd::Hold(23), hwcmd::Hold(24)}));
    for (int32_t node : {23, 24}) {
        EXPECT_EQ(blk.Node(node).Phase, ph::Releasing);
        EXPECT_EQ(blk.Node(node).CmdTimeout, 4000);
        EXPECT_EQ(blk.Node(node).PartnerNode, -1);
    }
}

TEST_F(NodeTimer, VoiceCommandOnAReadyLineStartsThePrompt)
{
    AddNode(25, QStringLiteral("ПА"));
    blk.Node(25).Phase = ph::Ready;
    blk.HandlerOf(25)->VoiceCommand(blk, 25, "hello", 1);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::ConnectVoice(25, 1, "hello")});
    EXPECT_EQ(blk.Node(25).Phase, ph::Voice);
    EXPECT_EQ(blk.Node(25).VoiceKeep, 1);
    EXPECT_EQ(blk.Node(25).VoiceArg, QByteArray("hello"));
    EXPECT_EQ(blk.Node(25).CmdTimeout, 4000);
}

TEST_F(NodeTimer, ServiceRequestCarriesTheIntegersOfTheList)
{
    AddNode(26, QStringLiteral("ПА"));
    // The entry "x" is not an integer and is skipped, so 5 and 300 follow the byte 9. With the
    // null list of the second call, the byte 9 is left out too.
    blk.HandlerOf(26)->ServiceRequest(blk, 26, QStringLiteral("5,x,300"), 9, 1);
    blk.HandlerOf(26)->ServiceRequest(blk, 26, QString(), 9, 0);
    EXPECT_EQ(TakeAllSent(), (std::vector<QByteArray>{Bytes({212, 1, 26, 0, 0, 0, 9}) + IntBytes(5) + IntBytes(300),
                                                      Bytes({212, 0, 26, 0, 0, 0})}));
}

} // namespace
