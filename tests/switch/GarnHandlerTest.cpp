// Headsets: the supervisor's own and other headset nodes.
#include "HandlerCases.h"

#include "BLKQueue.h"

namespace {

using namespace cases;

constexpr int32_t kA = 30;
constexpr int32_t kB = 31;

Arrange Listening(int32_t a, int32_t b, uint8_t mode = 0)
{
    return [=](TBLK& blk) {
        blk.ListenNodeA = a;
        blk.ListenNodeB = b;
        blk.ListenMode = mode;
    };
}

// Items waiting on the headset's queue, in order.
Arrange Queued(std::vector<QByteArray> payloads)
{
    return [payloads](TBLK& blk) {
        for (const QByteArray& payload : payloads)
            cmdqueue::Append(blk.Node(kNode).CmdQueue, payload, 5000);
    };
}

QByteArray OperItem(int32_t other, bool flag = false)
{
    return Item(10, kNode, IntBytes(other) + (flag ? Bytes({1}) : QByteArray()));
}

const Before kOwnReady{.phase = ph::Ready, .lineState = ls::Ready, .ownHeadset = true};

class GarnHandler : public HandlerTable
{
};

TEST_P(GarnHandler, Reacts)
{
    Run(QStringLiteral("гарнитура"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GarnHandler,
    ::testing::Values(
        Case{"a reset leaves the headset ready",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 3000, .ownHeadset = true}, Reset(), {},
             ph::Ready, ls::Ready, -1, {"LineState(40,0)"}},
        // msLineError
        Case{"a line error on the own headset changes nothing",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 3000, .ownHeadset = true},
             Message(hw::msLineError, Bytes({5})), {}, ph::Connected, ls::Connected, 3000},
        Case{"a line error on another headset is the default",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 3000},
             Message(hw::msLineError, Bytes({5})), {}, ph::Connected, ls::LineError, -1, {"LineError(40,5)"}},
        // msOnline
        Case{"online while ready changes nothing", kOwnReady, Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1,
             {}, {}, 0, std::nullopt, std::nullopt, Listening(kA, kB)},
        Case{"online in a conference changes nothing",
             {.phase = ph::Conference, .lineState = ls::Ready, .timeout = 4000, .ownHeadset = true},
             Message(hw::msOnline), {}, ph::Conference, ls::Ready, 4000},
        Case{"online while connecting changes nothing",
             {.phase = ph::Connecting, .lineState = ls::Ready, .timeout = 4000, .ownHeadset = true},
             Message(hw::msOnline), {}, ph::Connecting, ls::Ready, 4000},
        Case{"online after a release lets go of both listened nodes, B first",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 4000, .ownHeadset = true},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1,
             {"HeadsetLink(31,0)", "HeadsetLink(30,0)", "LineState(40,1)"}, {}, 0, std::nullopt, std::nullopt,
             Listening(kA, kB)},
        Case{"online on another headset leaves the listened nodes alone",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 4000}, Message(hw::msOnline), {},
             ph::Ready, ls::Ready, -1, {"LineState(40,1)"}, {}, 0, std::nullopt, std::nullopt, Listening(kA, kB)},
        Case{"busy changes nothing", kOwnReady, Message(hw::msBusy), {}, ph::Ready, ls::Ready, -1},
        // msOperConnected
        Case{"an operator connection replaces what the headset was connected to",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 5000, .ownHeadset = true},
             Message(hw::msOperConnected, IntBytes(kOther)), {}, ph::Ready, ls::Ready, -1,
             {"HeadsetLink(30,0)", "HeadsetLink(41,1)"}, {}, 0, std::nullopt, std::nullopt, Listening(kA, -1)},
        Case{"the operator connection released", {.phase = ph::Releasing, .timeout = 5000, .ownHeadset = true},
             Message(hw::msOperConnected), {}, ph::Ready, ls::Ready, -1, {"HeadsetLink(30,0)"}, {}, 0, std::nullopt,
             std::nullopt, Listening(kA, -1, 1)},
        // Disconnect: never waits for the switch
        Case{"a disconnect leaves the headset ready at once",
             {.phase = ph::Connected, .lineState = ls::Connected, .ownHeadset = true}, Disconnect(),
             {hwcmd::Disconnect(40)}, ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt,
             Listening(kOther, -1)},
        Case{"a disconnect while a command is outstanding goes out all the same",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 3000, .ownHeadset = true}, Disconnect(),
             {hwcmd::Disconnect(40)}, ph::Ready, ls::Ready, -1},
        // time-outs
        Case{"a release times out to ready", {.phase = ph::Releasing, .timeout = 1000, .ownHeadset = true}, Tick(),
             {}, ph::Ready, ls::Idle, -1},
        Case{"a conference that does not come stops the listening",
             {.phase = ph::Conference, .lineState = ls::Ready, .timeout = 1000, .ownHeadset = true}, Tick(),
             {hwcmd::Hold(40), hwcmd::EndIntercom()}, ph::Releasing, ls::Ready, 4000},
        Case{"any other time-out with nothing queued holds the headset",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 1000, .ownHeadset = true}, Tick(),
             {hwcmd::Hold(40)}, ph::Releasing, ls::Connected, 4000},
        Case{"any other time-out runs the next queued item instead",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 1000, .ownHeadset = true}, Tick(),
             {hwcmd::OperConnect(40, kOther)}, ph::Connected, ls::Connected, -1, {}, {}, 0, std::nullopt,
             std::nullopt, Queued({OperItem(kOther)})},
        // Seize
        Case{"seizing an idle headset", {.ownHeadset = true}, Seize(), {hwcmd::Seizure(40)}, ph::Releasing,
             ls::FarFree, -1, {"Free(40)"}},
        Case{"seizing a headset in use holds it", kOwnReady, Seize(), {hwcmd::Hold(40)}, ph::Releasing, ls::Ready,
             4000},
        Case{"seizing while a command is outstanding waits",
             {.phase = ph::Ready, .timeout = 3000, .ownHeadset = true}, Seize(), {}, ph::Ready, ls::Idle, 3000, {},
             Item(1, 40), 2000},
        // the headset's own queue
        Case{"a queued operator connection", kOwnReady, RunQueue(), {hwcmd::OperConnect(40, kOther)}, ph::Ready,
             ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt, Queued({OperItem(kOther)})},
        Case{"a queued operator connection with its flag", kOwnReady, RunQueue(),
             {hwcmd::OperConnect(40, kOther, true)}, ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt,
             Queued({OperItem(kOther, true)})},
        Case{"a queued release of the operator connection", kOwnReady, RunQueue(), {hwcmd::OperConnect(40)},
             ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt, Queued({OperItem(-1)})},
        Case{"a queued stop of the listening", kOwnReady, RunQueue(), {hwcmd::Hold(40), hwcmd::EndIntercom()},
             ph::Releasing, ls::Ready, 4000, {}, {}, 0, std::nullopt, std::nullopt, Queued({Bytes({0xFA})})},
        Case{"a queued listening request for one node", kOwnReady, RunQueue(), {hwcmd::OperConnect(40, kOther)},
             ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt,
             Queued({Bytes({0xFB}) + IntBytes(kOther) + IntBytes(-1) + Bytes({1})})},
        Case{"one item per run, in order", kOwnReady, RunQueue(), {hwcmd::OperConnect(40)}, ph::Ready, ls::Ready, -1,
             {}, Bytes({0xFA}), 5000, std::nullopt, std::nullopt, Queued({OperItem(-1), Bytes({0xFA})})},
        Case{"listening steps on another headset are dropped", {.phase = ph::Ready, .lineState = ls::Ready},
             RunQueue(), {}, ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt,
             Queued({Bytes({0xFA})})},
        Case{"the common kinds run as the default", kOwnReady, RunQueue(), {hwcmd::Hold(40)}, ph::Releasing,
             ls::Ready, 4000, {}, {}, 0, std::nullopt, std::nullopt, Queued({Item(1, 40)})},
        Case{"nothing runs while a command is outstanding",
             {.phase = ph::Ready, .timeout = 3000, .ownHeadset = true}, RunQueue(), {}, ph::Ready, ls::Idle, 3000, {},
             OperItem(kOther), 5000, std::nullopt, std::nullopt, Queued({OperItem(kOther)})}));
// clang-format on

// msConnected names the headset first or second; either way the far party becomes its partner.
class HeadsetConnected : public BlkFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HeadsetConnected, LeavesTheSameStateWhicheverWayItIsReported)
{
    AddHeadset(kHeadset);
    AddNode(kA, QStringLiteral("ПА"));
    blk.Node(kHeadset).Phase = ph::Releasing;
    blk.Node(kHeadset).CmdTimeout = 4000;
    blk.Node(kA).Phase = ph::Ready;
    blk.Node(kA).LineState = ls::Ready;
    const bool headsetFirst = GetParam();
    blk.HandleHardwareMessage(headsetFirst ? Hw(hw::msConnected, kHeadset, IntBytes(kA))
                                           : Hw(hw::msConnected, kA, IntBytes(kHeadset)));
    for (auto [node, partner] : {std::pair{kA, kHeadset}, std::pair{kHeadset, kA}}) {
        EXPECT_EQ(blk.Node(node).Phase, ph::Connected);
        EXPECT_EQ(blk.Node(node).LineState, ls::Ready);
        EXPECT_EQ(blk.Node(node).PartnerNode, partner);
        EXPECT_EQ(blk.Node(node).CmdTimeout, -1);
    }
    EXPECT_EQ(blk.ListenNodeA, kA);
    EXPECT_EQ(blk.ListenNodeB, -1);
    EXPECT_EQ(blk.ListenMode, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(30,1)", "HeadsetLink(30,1)"}));

    // The handler itself puts the headset second when it is called with it first.
    blk.Node(kA).Phase = ph::Ready;
    blk.ListenNodeA = -1;
    blk.HandlerOf(kHeadset)->NodeConnected(blk, kHeadset, kA);
    EXPECT_EQ(blk.Node(kA).PartnerNode, kHeadset);
    EXPECT_EQ(blk.ListenNodeA, kA);
}

INSTANTIATE_TEST_SUITE_P(Order, HeadsetConnected, ::testing::Bool());

} // namespace
