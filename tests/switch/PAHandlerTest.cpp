// Subscriber lines (ПА).
#include "HandlerCases.h"

namespace {

using namespace cases;

class PAHandler : public HandlerTable
{
};

TEST_P(PAHandler, Reacts)
{
    Run(QStringLiteral("ПА"));
}

const QByteArray kCall5 = IntBytes(5);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PAHandler,
    ::testing::Values(
        // msOnline
        Case{"an idle line going online is an incoming call", {}, Message(hw::msOnline), {}, ph::Offered,
             ls::Incoming, -1, {"IncomingCall(40,0,0)"}},
        Case{"online while offered: ready", {.phase = ph::Offered, .lineState = ls::Incoming},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online ends a release from the headset",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 3000, .partner = kHeadset},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"HeadsetLink(40,0)", "LineState(40,1)"}},
        Case{"online after being taken", {.phase = ph::JustTaken, .timeout = 5000}, Message(hw::msOnline), {},
             ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online while connected changes nothing", {.phase = ph::Connected, .lineState = ls::Connected},
             Message(hw::msOnline), {}, ph::Connected, ls::Connected, -1},
        // msCall
        Case{"a call while disconnecting is offered",
             {.phase = ph::Disconnecting, .lineState = ls::Ready, .timeout = 2000}, Message(hw::msCall, kCall5), {},
             ph::Offered, ls::Incoming, -1, {"IncomingCall(40,5,0)"}},
        Case{"a call after a line error is offered", {.phase = ph::ErrorDisconnected, .lineState = ls::LineError},
             Message(hw::msCall, kCall5), {}, ph::Offered, ls::Incoming, -1, {"IncomingCall(40,5,0)"}},
        Case{"a call while ready is ignored", {.phase = ph::Ready, .lineState = ls::Ready},
             Message(hw::msCall, kCall5), {}, ph::Ready, ls::Ready, -1},
        // time-outs
        Case{"a dial is not timed out", {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 1000}, Tick(), {},
             ph::Dialling, ls::Seized, 0},
        Case{"a disconnect is not timed out", {.phase = ph::Disconnecting, .timeout = 1000}, Tick(), {},
             ph::Disconnecting, ls::Idle, 0},
        Case{"a seizure times out as busy", {.phase = ph::Seized, .lineState = ls::Seized, .timeout = 1000}, Tick(),
             {}, ph::Busy, ls::Busy, -1, {"Busy(40,0)"}},
        // Seize
        Case{"seizing an idle line rings it", {}, Seize(), {hwcmd::Seizure(40)}, ph::Seized, ls::Seized, -1,
             {"LineState(40,6)"}},
        Case{"seizing an offered call answers it", {.phase = ph::Offered, .lineState = ls::Incoming}, Seize(),
             {hwcmd::Seizure(40)}, ph::Releasing, ls::Incoming, 4000},
        Case{"seizing a held line holds it", {.phase = ph::Connected, .lineState = ls::Connected}, Seize(),
             {hwcmd::Hold(40)}, ph::Releasing, ls::Connected, 4000},
        Case{"seizing a ringing line does nothing", {.phase = ph::Seized, .lineState = ls::Seized}, Seize(), {},
             ph::Seized, ls::Seized, -1},
        Case{"seizing while a command is outstanding waits", {.phase = ph::Ready, .timeout = 3000}, Seize(), {},
             ph::Ready, ls::Idle, 3000, {}, Item(1, 40), 2000},
        // Dial
        Case{"a dial stores the number, then rings", {}, Dial(" 12 ", 0x12, 3),
             {hwcmd::StoreNumber(40, Bytes({0x43, 0x51, 0x52, 1, 2})), hwcmd::Seizure(40)}, ph::Seized, ls::Seized,
             -1, {"LineState(40,6)"}},
        Case{"a dial while a command is outstanding waits whole", {.phase = ph::Ready, .timeout = 2000},
             Dial("12"), {}, ph::Ready, ls::Idle, 2000, {}, DialItem(40, "12", -1, 255), 3000},
        // msNumber: the low codes are signals too, 0 standing for the key "0"
        Case{"number", {.phase = ph::Connected}, Message(hw::msNumber, Bytes({3, 0, 16, 40})), {}, ph::Connected,
             ls::Idle, -1, {"Signal(40,3)", "Signal(40,10)", "Signal(40,0)", "Digit(40,40)", "Number(40,[3,0,16,40])"}},
        Case{"service notification", {}, ServiceNotify(), {hwcmd::ServiceNotify(2, 40)}, ph::Idle, ls::Idle, -1}));
// clang-format on

} // namespace
