// Media channels (ММедиа).
#include "HandlerCases.h"

namespace {

using namespace cases;

// The far line's state for a connection.
Arrange Other(uint8_t phase, int32_t timeout)
{
    return [=](TBLK& blk) {
        blk.Node(kOther).Phase = phase;
        blk.Node(kOther).CmdTimeout = timeout;
    };
}

class MMediaHandler : public HandlerTable
{
};

TEST_P(MMediaHandler, Reacts)
{
    Run(QStringLiteral("ММедиа"), QStringLiteral("двунапр"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MMediaHandler,
    ::testing::Values(
        // msNumber: hexadecimal text, and nothing else raised
        Case{"number 1, 171 reads 1AB", {.phase = ph::Connected}, Message(hw::msNumber, Bytes({1, 171})), {},
             ph::Connected, ls::Idle, -1, {"Number(40,1AB)"}},
        Case{"number 0, 15, 16, 255", {.phase = ph::Connected}, Message(hw::msNumber, Bytes({0, 15, 16, 255})), {},
             ph::Connected, ls::Idle, -1, {"Number(40,0F10FF)"}},
        Case{"modem data", {.phase = ph::Connected}, Message(hw::msModemOperation, Bytes({9, 1, 2, 3})), {},
             ph::Connected, ls::Idle, -1, {"Modem(40,9,3,[1,2,3])"}},
        Case{"modem report without data", {.phase = ph::Connected}, Message(hw::msModemOperation, Bytes({9})), {},
             ph::Connected, ls::Idle, -1, {"Modem(40,9,0,)"}},
        // Dial: one value per hexadecimal digit, no category
        Case{"a dial sends the hexadecimal values, then seizes", {}, Dial("1A-9 z", 3, 2),
             {hwcmd::StoreNumber(40, Bytes({1, 10, 9})), hwcmd::Seizure(40)}, ph::Dialling, ls::Seized, 13000, {}, {},
             0, 2},
        Case{"the dial time-out computed from the values", {.options = TNodeConfig::kComputedDialTimeout},
             Dial("12345"), {hwcmd::StoreNumber(40, Bytes({1, 2, 3, 4, 5})), hwcmd::Seizure(40)}, ph::Dialling,
             ls::Seized, 2000 + 5 * 4000 + 1000},
        Case{"a dial on a channel that is not idle asks its status", {.phase = ph::Ready, .lineState = ls::Ready},
             Dial("12"), {hwcmd::GetNodeStatus(40)}, ph::Disconnecting, ls::Ready, 5000},
        Case{"a dial while a command is outstanding waits", {.timeout = 2000}, Dial("12"), {}, ph::Idle, ls::Idle,
             2000, {}, DialItem(40, "12", -1, 255), 3000},
        // ConnectTo
        Case{"connecting to a held line", {.phase = ph::Ready, .lineState = ls::Ready}, ConnectTo(kOther),
             {hwcmd::Connect(kOther, 40)}, ph::Connecting, ls::Ready, 5000},
        Case{"connecting to a line being connected", {.phase = ph::Seized, .lineState = ls::Seized},
             ConnectTo(kOther), {hwcmd::Connect(kOther, 40)}, ph::Connecting, ls::Seized, 5000, {}, {}, 0,
             std::nullopt, std::nullopt, Other(ph::Connecting, 3000)},
        Case{"connecting to a line with a command outstanding leaves it to that line",
             {.phase = ph::Ready, .lineState = ls::Ready}, ConnectTo(kOther), {}, ph::Connecting, ls::Ready, 5000,
             {}, {}, 0, std::nullopt, std::nullopt, Other(ph::Releasing, 3000)},
        Case{"an idle line is not connected", {.phase = ph::Ready, .lineState = ls::Ready}, ConnectTo(kOther), {},
             ph::Ready, ls::Ready, -1, {}, {}, 0, std::nullopt, std::nullopt, Other(ph::Idle, -1)},
        Case{"a channel that is releasing is not connected", {.phase = ph::Releasing}, ConnectTo(kOther), {},
             ph::Releasing, ls::Idle, -1},
        Case{"connecting while a command is outstanding waits", {.phase = ph::Ready, .timeout = 2000},
             ConnectTo(kOther), {}, ph::Ready, ls::Idle, 2000, {}, Item(2, 40, IntBytes(kOther) + Bytes({0})), 5000},
        Case{"a finished prompt does not hold the connection back",
             {.phase = ph::Ready, .lineState = ls::Voice, .timeout = 2000}, ConnectTo(kOther),
             {hwcmd::Connect(kOther, 40)}, ph::Connecting, ls::Voice, 5000},
        // MediaCommand
        Case{"a media command sends the given length of data", {.phase = ph::Connected},
             MediaCommand(2, "abc", 7), {hwcmd::ModemOperation(40, 7, "ab")}, ph::Connected, ls::Idle, -1},
        Case{"a media command never reaches past its data", {.phase = ph::Connected},
             MediaCommand(10, "abc", 7), {hwcmd::ModemOperation(40, 7, "abc")}, ph::Connected, ls::Idle, -1},
        // inherited from the bidirectional trunk
        Case{"a call is offered as incoming", {}, Message(hw::msCall), {}, ph::Offered, ls::Incoming, -1,
             {"IncomingCall(40,0,0)"}, {}, 0, 1}));
// clang-format on

} // namespace
