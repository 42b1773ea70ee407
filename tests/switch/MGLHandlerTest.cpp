// МГЛ trunks.
#include "HandlerCases.h"

#include "BLKQueue.h"

namespace {

using namespace cases;

class MGLHandler : public HandlerTable
{
};

TEST_P(MGLHandler, Reacts)
{
    Run(QStringLiteral("МГЛ"), QStringLiteral("двунапр"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MGLHandler,
    ::testing::Values(
        // msCall: a held line only notes the second call
        Case{"a call on a held line only marks a second call waiting", {.phase = ph::Ready, .lineState = ls::Ready},
             Message(hw::msCall, IntBytes(4)), {}, ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, 1u},
        Case{"a call on a connected line only marks a second call waiting",
             {.phase = ph::Connected, .lineState = ls::Connected}, Message(hw::msCall), {}, ph::Connected,
             ls::Connected, -1, {}, {}, 0, std::nullopt, 1u},
        Case{"a call on an idle line is offered as incoming", {}, Message(hw::msCall, IntBytes(4)), {}, ph::Offered,
             ls::Incoming, -1, {"IncomingCall(40,4,0)"}, {}, 0, 1},
        // msOnline, by phase; the direction is always forgotten
        Case{"online while idle takes the line offline", {.lineState = ls::Ready, .direction = 1},
             Message(hw::msOnline), {}, ph::Idle, ls::Idle, -1, {"LineState(40,0)"}, {}, 0, 0},
        Case{"online while seized is the answer", {.phase = ph::Seized, .lineState = ls::Seized, .direction = 2},
             Message(hw::msOnline), {}, ph::AnsweredDial, ls::Answered, -1, {"Answer(40)"}, {}, 0, 0},
        Case{"online while connected takes the waiting call away",
             {.phase = ph::Connected, .lineState = ls::Connected, .flags = 1}, Message(hw::msOnline), {},
             ph::Connected, ls::Connected, -1, {}, {}, 0, 0, 0u},
        Case{"online after being taken with an incoming call: ready",
             {.phase = ph::JustTaken, .timeout = 5000, .direction = 1}, Message(hw::msOnline), {}, ph::Ready,
             ls::Ready, -1, {"LineState(40,1)"}, {}, 0, 0},
        Case{"online after being taken with no call: idle",
             {.phase = ph::JustTaken, .lineState = ls::Ready, .timeout = 5000}, Message(hw::msOnline), {}, ph::Idle,
             ls::Idle, -1},
        Case{"online in a conference changes nothing", {.phase = ph::Conference, .lineState = ls::Connected,
                                                         .timeout = 3000},
             Message(hw::msOnline), {}, ph::Conference, ls::Connected, 3000},
        Case{"online ends a release", {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 3000},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        // what the switch handles itself on these trunks
        Case{"free is left to the switch", {.phase = ph::Dialling, .timeout = 3000}, Message(hw::msFree), {},
             ph::Dialling, ls::Idle, 3000},
        Case{"busy is left to the switch", {.phase = ph::Dialling, .timeout = 3000}, Message(hw::msBusy), {},
             ph::Dialling, ls::Idle, 3000},
        Case{"ready for the number is left to the switch", {.phase = ph::Dialling, .timeout = 3000},
             Message(hw::msReadyForNum), {}, ph::Dialling, ls::Idle, 3000},
        // time-outs
        Case{"a dial is not timed out", {.phase = ph::Dialling, .timeout = 1000}, Tick(), {}, ph::Dialling, ls::Idle,
             0},
        Case{"a seizure is not timed out", {.phase = ph::Seized, .timeout = 1000}, Tick(), {}, ph::Seized, ls::Idle,
             0},
        Case{"a release times out as if online", {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 1000},
             Tick(), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"a disconnect with a cause times out as a line error",
             {.phase = ph::Disconnecting, .timeout = 1000, .releaseCause = 5}, Tick(), {hwcmd::Disconnect(40)},
             ph::ErrorDisconnected, ls::Idle, 5000},
        Case{"a disconnect without a cause times out as offline",
             {.phase = ph::Disconnecting, .lineState = ls::Ready, .timeout = 1000}, Tick(), {}, ph::Idle, ls::Idle,
             -1, {"LineState(40,0)"}},
        Case{"an offered call times out as offline", {.phase = ph::Offered, .lineState = ls::Incoming,
                                                      .timeout = 1000},
             Tick(), {}, ph::Idle, ls::Idle, -1, {"LineState(40,0)"}},
        // msConnected with the headset takes the waiting call
        Case{"connected to the headset", {.phase = ph::Ready, .lineState = ls::Ready, .flags = 1},
             Message(hw::msConnected, IntBytes(kHeadset)), {}, ph::Connected, ls::Ready, -1,
             {"LineState(40,1)", "HeadsetLink(40,1)"}, {}, 0, std::nullopt, 0u},
        // Disconnect
        Case{"disconnect", {.phase = ph::Ready, .lineState = ls::Ready, .releaseCause = 4}, Disconnect(),
             {hwcmd::Disconnect(40)}, ph::Disconnecting, ls::Ready, 5000},
        Case{"disconnect while a command is outstanding waits briefly", {.phase = ph::Ready, .timeout = 2000},
             Disconnect(), {}, ph::Ready, ls::Idle, 2000, {}, Item(3, 40), 100},
        Case{"disconnect stops a running prompt first", {.phase = ph::Ready, .lineState = ls::Ready}, Disconnect(),
             {hwcmd::Hold(40)}, ph::Releasing, ls::Ready, 4000, {}, Item(3, 40), 100, std::nullopt, std::nullopt,
             [](TBLK& blk) { blk.Node(kNode).VoiceArg = "hello"; }},
        Case{"disconnect ends the listening first", {.phase = ph::Ready, .lineState = ls::Ready}, Disconnect(),
             {hwcmd::OperConnect(kHeadset), hwcmd::EndIntercom()}, ph::Ready, ls::Ready, -1, {}, Item(3, 40), 100,
             std::nullopt, std::nullopt,
             [](TBLK& blk) {
                 blk.ListenNodeA = kNode;
                 blk.ListenMode = 1;
             }},
        // Seize, Dial, RepeatCall
        Case{"seizing asks the status", {.phase = ph::Ready, .lineState = ls::Ready}, Seize(),
             {hwcmd::GetNodeStatus(40)}, ph::Releasing, ls::Ready, 4000},
        Case{"seizing while a command is outstanding waits", {.phase = ph::Ready, .timeout = 2000}, Seize(), {},
             ph::Ready, ls::Idle, 2000, {}, Item(1, 40), 2000},
        Case{"a dial repeats the call; the digits are not sent", {.phase = ph::Ready, .lineState = ls::Ready},
             Dial("123", 7, 1), {hwcmd::RepeatCall(40)}, ph::Seized, ls::Seized, -1, {"LineState(40,6)"}},
        Case{"a dial while a command is outstanding waits", {.timeout = 2000}, Dial("123", 7, 1), {}, ph::Idle,
             ls::Idle, 2000, {}, DialItem(40, "123", 7, 1), 3000},
        Case{"a repeated call dials again", {.phase = ph::Busy, .lineState = ls::Busy}, RepeatCall(),
             {hwcmd::RepeatCall(40)}, ph::Seized, ls::Seized, -1, {"LineState(40,6)"}}));
// clang-format on

using MGLLine = BlkFixture;

TEST_F(MGLLine, AResetLeavesTheTrunkHeldWithItsDirectionLinkAndLastPrompt)
{
    AddNode(40, QStringLiteral("МГЛ"));
    TNodeRec& rec = blk.Node(40);
    rec.Phase = ph::Connected;
    rec.LineState = ls::Connected;
    rec.CallDirection = 2;
    rec.LinkNode = 41;
    rec.PartnerNode = 41;
    rec.LastVoiceCmd = "prompt";
    rec.NodeFlags = 1;
    rec.CmdTimeout = 3000;
    cmdqueue::Append(rec.CmdQueue, Bytes({4, 40, 0, 0, 0}), 2000);
    blk.HandlerOf(40)->ResetNode(blk, 40);
    EXPECT_EQ(rec.Phase, ph::Idle);
    EXPECT_EQ(rec.LineState, ls::Ready);
    EXPECT_EQ(rec.CallDirection, 2);
    EXPECT_EQ(rec.LinkNode, 41);
    EXPECT_EQ(rec.LastVoiceCmd, "prompt");
    EXPECT_EQ(rec.PartnerNode, -1);
    EXPECT_EQ(rec.NodeFlags, 0u);
    EXPECT_EQ(rec.CmdTimeout, -1);
    EXPECT_TRUE(rec.CmdQueue.isEmpty());
    // The notification still reports the reset.
    EXPECT_EQ(events, std::vector<std::string>{"LineState(40,0)"});
}

TEST_F(MGLLine, ARepeatedCallUsesTheStoredCategoryAndExtraValue)
{
    AddNode(40, QStringLiteral("МГЛ"));
    blk.HandlerOf(40)->Dial(blk, 40, "123", 7, 1);
    EXPECT_EQ(blk.Node(40).DialCategory, 1u);
    EXPECT_EQ(blk.Node(40).DialExtra, 7);
    // A repeat while the switch is still busy with the line waits with what was stored.
    blk.Node(40).CmdTimeout = 1000;
    blk.HandlerOf(40)->RepeatCall(blk, 40);
    const auto item = cmdqueue::PeekFirst(blk.Node(40).CmdQueue);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->payload, DialItem(40, {}, 7, 1));
}

} // namespace
