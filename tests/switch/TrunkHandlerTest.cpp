// Trunks: outgoing, bidirectional and incoming СЛМ / СЛ lines, АЛ lines and АДАСЭ(д).
#include "HandlerCases.h"

namespace {

using namespace cases;

// Affects msFree in the Dialling phase alone among the phases tried here: there a RepeatCall
// command goes out before the node settles in FarFree. In AnsweredDial the same flag sends
// nothing, and after a line error the message is dropped altogether, leaving phase, line state and
// time-out as they were.
constexpr uint32_t kRepeatOnFree = TNodeConfig::kRepeatCallOnFree;
// Replaces the fixed dial time-out of 13000 with one that grows with the number: 2000 + 4000 per
// digit + 1000, so seven digits give 31000. The category and extra value sent ahead of the digits
// do not lengthen it.
constexpr uint32_t kComputed = TNodeConfig::kComputedDialTimeout;
// Changes what the same message means on an АДАСЭ(д) line. With the flag, msOnline on a seized
// line is the answer and msOffline leads to a new seizure; without it, msOnline means the far end
// is free and msOffline asks for the number. Seize also depends on it.
constexpr uint32_t kSignalling = TNodeConfig::kAdaseSignalling;

// Digits waiting for the switch's request for them.
Arrange Waiting(const QByteArray& digits)
{
    // The digits are captured by value because the returned function is stored in the case table
    // and runs long after the argument is gone. They must be in the node before the case's action,
    // which then sends them as plain values: Waiting("9") leads to StoreNumber with the single
    // byte 9, without the offset of 16 that SendDigits adds.
    return [digits](TBLK& blk) { blk.Node(kNode).DialDigits = digits; };
}

// ---- outgoing СЛМ

class SLMoutHandler : public HandlerTable
{
};

// The number must be stored before the line is seized, so the order of the two commands is part of
// the expectation. A dial goes ahead only from an idle line with nothing outstanding. On a busy
// line, the status is requested instead, the phase moves to Disconnecting and 5000 is armed. With
// a time-out still running, nothing is sent: the call is queued with its number, and phase and
// time-out stay untouched. An omitted category and extra value are queued as -1 and 255, and they
// add no prefix bytes to the number.
TEST_P(SLMoutHandler, Reacts)
{
    // The two strings are the line's type and direction, and together they select the behaviour
    // under test; the same СЛМ with another direction reacts differently below. A time-out in
    // Dial5 depends on the dial step: step 0 sends the waiting digits and moves to Seized, step 2
    // raises LineError with cause 1, and step 3 does nothing. The value left in the time-out tells
    // these apart: -1 means the expiry was dealt with, while 0 means it ran down and no one acted
    // on it.
    Run(QStringLiteral("СЛМ"), QStringLiteral("исход"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SLMoutHandler,
    ::testing::Values(
        // Dial
        Case{"a dial on an idle line stores the number, then seizes, with the fixed time-out", {}, Dial("12"),
             {hwcmd::StoreNumber(40, Bytes({1, 2})), hwcmd::Seizure(40)}, ph::Dialling, ls::Seized, 13000, {}, {}, 0,
             2},
        Case{"the dial time-out computed from the digits", {.options = kComputed}, Dial("1234567", 5, 1),
             {hwcmd::StoreNumber(40, Bytes({0x41, 0x50, 0x55, 1, 2, 3, 4, 5, 6, 7})), hwcmd::Seizure(40)},
             ph::Dialling, ls::Seized, 2000 + 7 * 4000 + 1000},
        Case{"a dial on a line that is not idle asks its status", {.phase = ph::Busy, .lineState = ls::Busy},
             Dial("12"), {hwcmd::GetNodeStatus(40)}, ph::Disconnecting, ls::Busy, 5000},
        Case{"a dial while a command is outstanding waits", {.phase = ph::JustTaken, .timeout = 2000}, Dial("12"),
             {}, ph::JustTaken, ls::Idle, 2000, {}, DialItem(40, "12", -1, 255), 3000},
        // msFree
        Case{"free while dialling repeats the call when the line asks for it",
             {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 5000, .options = kRepeatOnFree},
             Message(hw::msFree), {hwcmd::RepeatCall(40)}, ph::FarFree, ls::FarFree, -1, {"Free(40)"}},
        Case{"free while dialling on a line without the option",
             {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 5000}, Message(hw::msFree), {}, ph::FarFree,
             ls::FarFree, -1, {"Free(40)"}},
        Case{"free when not dialling never repeats",
             {.phase = ph::AnsweredDial, .lineState = ls::Answered, .options = kRepeatOnFree}, Message(hw::msFree),
             {}, ph::FarFree, ls::FarFree, -1, {"Free(40)"}},
        Case{"free after a line error is ignored",
             {.phase = ph::ErrorDisconnected, .lineState = ls::Seized, .timeout = 3000, .options = kRepeatOnFree},
             Message(hw::msFree), {}, ph::ErrorDisconnected, ls::Seized, 3000},
        // msOnline
        Case{"online ends a release", {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 3000},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online while idle changes nothing", {}, Message(hw::msOnline), {}, ph::Idle, ls::Idle, -1},
        // Seize, RepeatCall
        Case{"seizing does nothing: the dial seizes", {}, Seize(), {}, ph::Idle, ls::Idle, -1},
        Case{"a repeated call after free", {.phase = ph::FarFree, .lineState = ls::FarFree}, RepeatCall(),
             {hwcmd::RepeatCall(40)}, ph::FarFree, ls::FarFree, -1},
        Case{"a repeated call elsewhere asks the status", {.phase = ph::Ready, .lineState = ls::Ready}, RepeatCall(),
             {hwcmd::GetNodeStatus(40)}, ph::JustTaken, ls::Ready, 5000},
        Case{"a repeated call while a command is outstanding waits", {.phase = ph::FarFree, .timeout = 2000},
             RepeatCall(), {}, ph::FarFree, ls::Idle, 2000, {}, Item(5, 40), -1},
        // time-outs while the next part of the number is awaited
        Case{"time-out on dial step 0 asks for the number",
             {.phase = ph::Dial5, .lineState = ls::Seized, .timeout = 1000}, Tick(), {hwcmd::StoreNumber(40, Bytes({9}))},
             ph::Seized, ls::Seized, -1, {"LineState(40,6)"}, {}, 0, std::nullopt, std::nullopt, Waiting("9")},
        Case{"time-out on dial step 2 is a line error",
             {.phase = ph::Dial5, .lineState = ls::Seized, .timeout = 1000, .dialStep = 2}, Tick(), {}, ph::Dial5,
             ls::LineError, -1, {"LineError(40,1)"}},
        Case{"time-out on a later dial step waits on",
             {.phase = ph::Dial5, .lineState = ls::Seized, .timeout = 1000, .dialStep = 3}, Tick(), {}, ph::Dial5,
             ls::Seized, 0},
        Case{"time-out while dialling is the default line error",
             {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 1000}, Tick(), {}, ph::Dialling,
             ls::LineError, -1, {"LineError(40,1)"}}));
// clang-format on

// ---- bidirectional СЛМ

class SLMInOutHandler : public HandlerTable
{
};

// The line serves calls both ways, so the node has to remember which kind is in progress: 1 for
// incoming, 2 for outgoing, 0 for none. An msCall on an idle line sets 1 and a dial on an idle
// line sets 2. The same msOnline then gives different results: it takes an offered call to Ready
// with direction 1 but leaves it alone with direction 2. With direction 0, it is ignored and a
// running time-out of 5000 is kept. A case that sets a phase must therefore set the matching
// direction as well.
TEST_P(SLMInOutHandler, Reacts)
{
    // Time-outs split by direction too. An expired release makes an outgoing call Ready without an
    // event, and its line state stays Connected; for an incoming call it is a LineError with cause
    // 3. An expired disconnect is sent again for an outgoing call, with a new 5000, but an
    // incoming one just stops its timer at -1. Seize acts on incoming calls: an offered one gets
    // Seizure, a connected one gets Hold, and both wait 4000 in Releasing. An outgoing connected
    // call must come through Seize unchanged.
    Run(QStringLiteral("СЛМ"), QStringLiteral("двунапр"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SLMInOutHandler,
    ::testing::Values(
        // msCall
        Case{"a call on an idle line is offered as incoming", {}, Message(hw::msCall), {}, ph::Offered, ls::Incoming,
             -1, {"IncomingCall(40,0,0)"}, {}, 0, 1},
        Case{"a call during a disconnect disconnects again", {.phase = ph::Disconnecting, .direction = 2},
             Message(hw::msCall), {hwcmd::Disconnect(40)}, ph::Disconnecting, ls::Idle, 5000, {}, {}, 0, 2},
        Case{"a repeated call is ignored", {.phase = ph::Offered, .lineState = ls::Incoming, .direction = 1},
             Message(hw::msCall), {}, ph::Offered, ls::Incoming, -1},
        // msOnline, by the direction of the call
        Case{"online ends the release of an outgoing call",
             {.phase = ph::Releasing, .timeout = 3000, .direction = 2}, Message(hw::msOnline), {}, ph::Ready,
             ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online takes an incoming call", {.phase = ph::Offered, .lineState = ls::Incoming, .direction = 1},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online on an offered outgoing call changes nothing",
             {.phase = ph::Offered, .lineState = ls::Incoming, .direction = 2}, Message(hw::msOnline), {},
             ph::Offered, ls::Incoming, -1},
        Case{"online with no call changes nothing", {.phase = ph::JustTaken, .timeout = 5000},
             Message(hw::msOnline), {}, ph::JustTaken, ls::Idle, 5000},
        // time-outs
        Case{"an outgoing call's release times out to ready",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 1000, .direction = 2}, Tick(), {},
             ph::Ready, ls::Connected, -1},
        Case{"an incoming call's release times out as a line error",
             {.phase = ph::Releasing, .lineState = ls::Connected, .timeout = 1000, .direction = 1}, Tick(), {},
             ph::Releasing, ls::LineError, -1, {"LineError(40,3)"}},
        Case{"an incoming call's disconnect times out quietly",
             {.phase = ph::Disconnecting, .timeout = 1000, .direction = 1}, Tick(), {}, ph::Disconnecting, ls::Idle,
             -1},
        Case{"an outgoing call's disconnect times out as the default",
             {.phase = ph::Disconnecting, .timeout = 1000, .direction = 2}, Tick(), {hwcmd::Disconnect(40)},
             ph::ErrorDisconnected, ls::Idle, 5000},
        Case{"time-out on dial step 2 is a line error",
             {.phase = ph::Dial5, .lineState = ls::Seized, .timeout = 1000, .dialStep = 2}, Tick(), {}, ph::Dial5,
             ls::LineError, -1, {"LineError(40,1)"}},
        // Seize
        Case{"seizing an idle line does nothing", {}, Seize(), {}, ph::Idle, ls::Idle, -1},
        Case{"seizing an offered call answers it", {.phase = ph::Offered, .lineState = ls::Incoming, .direction = 1},
             Seize(), {hwcmd::Seizure(40)}, ph::Releasing, ls::Incoming, 4000},
        Case{"seizing an incoming call in progress holds it",
             {.phase = ph::Connected, .lineState = ls::Connected, .direction = 1}, Seize(), {hwcmd::Hold(40)},
             ph::Releasing, ls::Connected, 4000},
        Case{"an outgoing call is not put on hold", {.phase = ph::Connected, .lineState = ls::Connected, .direction = 2},
             Seize(), {}, ph::Connected, ls::Connected, -1},
        Case{"seizing while a command is outstanding waits", {.phase = ph::Offered, .timeout = 2000}, Seize(), {},
             ph::Offered, ls::Idle, 2000, {}, Item(1, 40), 3000},
        // as the outgoing trunk
        Case{"a dial on an idle line", {}, Dial("12"), {hwcmd::StoreNumber(40, Bytes({1, 2})), hwcmd::Seizure(40)},
             ph::Dialling, ls::Seized, 13000, {}, {}, 0, 2},
        Case{"free while dialling repeats the call when the line asks for it",
             {.phase = ph::Dialling, .lineState = ls::Seized, .options = kRepeatOnFree}, Message(hw::msFree),
             {hwcmd::RepeatCall(40)}, ph::FarFree, ls::FarFree, -1, {"Free(40)"}},
        Case{"a repeated call after free", {.phase = ph::FarFree, .lineState = ls::FarFree}, RepeatCall(),
             {hwcmd::RepeatCall(40)}, ph::FarFree, ls::FarFree, -1},
        Case{"service notification", {}, ServiceNotify(), {hwcmd::ServiceNotify(3, 40)}, ph::Idle, ls::Idle, -1}));
// clang-format on

// ---- incoming СЛМ

class SLinHandler : public HandlerTable
{
};

// This line takes calls one way, so msCall leaves the stored direction at 0, where the
// bidirectional line would write 1. The integer in the message becomes the second number of the
// event: a payload of 9 gives IncomingCall(40,9,0). The meaning of msOnline comes from the phase
// instead: an offered call becomes Ready, while in Disconnecting the message confirms that the
// line is free, which stops the running 3000 and returns the node to Idle. In Ready it raises no
// second LineState event.
TEST_P(SLinHandler, Reacts)
{
    // Expiry in Dialling or Seized is deliberately left without effect: the counter stops at 0,
    // and neither phase nor events change, where the outgoing trunk reports a line error or busy.
    // A disconnect still gets the default treatment, so it is sent once more and the phase becomes
    // ErrorDisconnected with 5000 armed. Seize chooses its command by phase, Seizure for an
    // offered call and Hold for a connected one. If a command is outstanding, the request is
    // queued as kind 1 and the offered phase is kept for the replay.
    Run(QStringLiteral("СЛМ"), QStringLiteral("входящ"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SLinHandler,
    ::testing::Values(
        Case{"a dial is not timed out", {.phase = ph::Dialling, .timeout = 1000}, Tick(), {}, ph::Dialling, ls::Idle,
             0},
        Case{"a seizure is not timed out", {.phase = ph::Seized, .timeout = 1000}, Tick(), {}, ph::Seized, ls::Idle,
             0},
        Case{"a disconnect times out as the default", {.phase = ph::Disconnecting, .timeout = 1000}, Tick(),
             {hwcmd::Disconnect(40)}, ph::ErrorDisconnected, ls::Idle, 5000},
        Case{"online takes an offered call", {.phase = ph::Offered, .lineState = ls::Incoming},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online while disconnecting: the line is free", {.phase = ph::Disconnecting, .lineState = ls::Ready,
                                                              .timeout = 3000},
             Message(hw::msOnline), {}, ph::Idle, ls::Idle, -1, {"LineState(40,0)"}},
        Case{"online while ready changes nothing", {.phase = ph::Ready, .lineState = ls::Ready},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1},
        Case{"a call on an idle line is offered, no direction kept", {}, Message(hw::msCall, IntBytes(9)), {},
             ph::Offered, ls::Incoming, -1, {"IncomingCall(40,9,0)"}, {}, 0, 0},
        Case{"a call during a disconnect disconnects again", {.phase = ph::Disconnecting}, Message(hw::msCall),
             {hwcmd::Disconnect(40)}, ph::Disconnecting, ls::Idle, 5000},
        Case{"a repeated call is ignored", {.phase = ph::Offered, .lineState = ls::Incoming}, Message(hw::msCall), {},
             ph::Offered, ls::Incoming, -1},
        Case{"seizing an offered call answers it", {.phase = ph::Offered, .lineState = ls::Incoming}, Seize(),
             {hwcmd::Seizure(40)}, ph::Releasing, ls::Incoming, 4000},
        Case{"seizing in any other phase holds the line", {.phase = ph::Connected, .lineState = ls::Connected},
             Seize(), {hwcmd::Hold(40)}, ph::Releasing, ls::Connected, 4000},
        Case{"seizing while a command is outstanding waits", {.phase = ph::Offered, .timeout = 2000}, Seize(), {},
             ph::Offered, ls::Idle, 2000, {}, Item(1, 40), 3000},
        Case{"service notification", {}, ServiceNotify(), {hwcmd::ServiceNotify(3, 40)}, ph::Idle, ls::Idle, -1}));
// clang-format on

// ---- АЛ

class ALInOutHandler : public HandlerTable
{
};

// A dial here waits 5000 for the answer to the seizure, not 13000 for the whole dialling. If that
// wait expires, the waiting digits are sent and the phase moves from Dialling to Seized, with
// LineState(40,6) raised. If msOnline comes first, it counts as the answer and stops the timer.
// The digits therefore have to stay in the node after the dial. An msOffline on a line that is
// already seized sends them as well, but raises no event because the line state does not change.
TEST_P(ALInOutHandler, Reacts)
{
    // Going busy sends Disconnect first, whether a time-out in Seized or an msBusy caused it. The
    // events differ: the time-out gives Busy(40,0) alone, while the message passes on its byte, as
    // in Busy(40,3), and adds LineState(40,0). Event order is compared too, so Busy must come
    // before LineState. Seize parks the node in Releasing with 4000 for both Seizure and Hold, and
    // the next msOnline turns that into Ready. Idle and Seized are left alone, since neither has a
    // call to answer or hold.
    Run(QStringLiteral("АЛ"), QStringLiteral("двунапр"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ALInOutHandler,
    ::testing::Values(
        // time-outs
        Case{"an unanswered seizure asks for the number",
             {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 1000}, Tick(),
             {hwcmd::StoreNumber(40, Bytes({1, 2}))}, ph::Seized, ls::Seized, -1, {"LineState(40,6)"}, {}, 0,
             std::nullopt, std::nullopt, Waiting("12")},
        Case{"time-out on dial step 2 is a line error",
             {.phase = ph::Dial5, .lineState = ls::Seized, .timeout = 1000, .dialStep = 2}, Tick(), {}, ph::Dial5,
             ls::LineError, -1, {"LineError(40,1)"}},
        // The default's busy step is the line's own, which lets go of the line first.
        Case{"time-out while seized is busy", {.phase = ph::Seized, .lineState = ls::Seized, .timeout = 1000}, Tick(),
             {hwcmd::Disconnect(40)}, ph::Busy, ls::Busy, -1, {"Busy(40,0)"}},
        // msOnline
        Case{"online while dialling is the answer", {.phase = ph::Dialling, .lineState = ls::Seized, .timeout = 4000},
             Message(hw::msOnline), {}, ph::AnsweredDial, ls::Answered, -1, {"Answer(40)"}},
        Case{"online ends a release", {.phase = ph::Releasing, .timeout = 3000}, Message(hw::msOnline), {},
             ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online while connected changes nothing", {.phase = ph::Connected, .lineState = ls::Connected},
             Message(hw::msOnline), {}, ph::Connected, ls::Connected, -1},
        // msOffline
        Case{"offline while seized asks for the number", {.phase = ph::Seized, .lineState = ls::Seized},
             Message(hw::msOffline), {hwcmd::StoreNumber(40, Bytes({5}))}, ph::Seized, ls::Seized, -1, {}, {}, 0,
             std::nullopt, std::nullopt, Waiting("5")},
        Case{"offline otherwise frees the line", {.phase = ph::Ready, .lineState = ls::Ready},
             Message(hw::msOffline), {}, ph::Idle, ls::Idle, -1, {"LineState(40,0)"}},
        // msBusy
        Case{"busy disconnects before the busy handling",
             {.phase = ph::Connected, .lineState = ls::Connected, .timeout = 3000}, Message(hw::msBusy, Bytes({3})),
             {hwcmd::Disconnect(40)}, ph::Busy, ls::Busy, -1, {"Busy(40,3)", "LineState(40,0)"}},
        // msCall
        Case{"a call on an idle line is offered", {}, Message(hw::msCall), {}, ph::Offered, ls::Incoming, -1,
             {"IncomingCall(40,0,0)"}},
        Case{"a call during a disconnect disconnects again", {.phase = ph::Disconnecting}, Message(hw::msCall),
             {hwcmd::Disconnect(40)}, ph::Disconnecting, ls::Idle, 5000},
        // Seize
        Case{"seizing an idle line does nothing", {}, Seize(), {}, ph::Idle, ls::Idle, -1},
        Case{"seizing a seized line does nothing", {.phase = ph::Seized}, Seize(), {}, ph::Seized, ls::Idle, -1},
        Case{"seizing an offered call answers it", {.phase = ph::Offered, .lineState = ls::Incoming}, Seize(),
             {hwcmd::Seizure(40)}, ph::Releasing, ls::Incoming, 4000},
        Case{"seizing a call in progress holds it", {.phase = ph::Connected, .lineState = ls::Connected}, Seize(),
             {hwcmd::Hold(40)}, ph::Releasing, ls::Connected, 4000},
        Case{"seizing while a command is outstanding waits", {.phase = ph::Offered, .timeout = 2000}, Seize(), {},
             ph::Offered, ls::Idle, 2000, {}, Item(1, 40), 3000},
        // Dial
        Case{"a dial on an idle line waits for the seizure's answer, not the dialling", {}, Dial("12"),
             {hwcmd::StoreNumber(40, Bytes({1, 2})), hwcmd::Seizure(40)}, ph::Dialling, ls::Seized, 5000},
        Case{"a dial on a line that is not idle asks its status", {.phase = ph::Ready, .lineState = ls::Ready},
             Dial("12"), {hwcmd::GetNodeStatus(40)}, ph::Disconnecting, ls::Ready, 5000},
        Case{"a dial while a command is outstanding waits", {.phase = ph::Ready, .timeout = 2000}, Dial("12"), {},
             ph::Ready, ls::Idle, 2000, {}, DialItem(40, "12", -1, 255), 3000}));
// clang-format on

// ---- АДАСЭ(д)

class AdaseDInOutHandler : public HandlerTable
{
};

// The cases come in pairs that differ in the signalling option, so a change to one branch should
// be checked against its partner. Seized plus msOnline gives AnsweredDial with the option and
// FarFree without it. Seized plus msOffline sends Seizure with it and the waiting digits without
// it; both stay in Seized. In Dialling with the option, msOnline leads to Ready and
// LineState(40,1), where an АЛ line would report an answer. Releasing, busy and the ordinary
// msOffline follow the АЛ results.
TEST_P(AdaseDInOutHandler, Reacts)
{
    // A dial on this type sends a single RepeatCall, with no StoreNumber or Seizure, and goes
    // straight to Seized. No time-out is armed, so the timer stays at -1 and LineState(40,6) is
    // raised at once. The digits "12" do not appear in any command sent. When the dial has to
    // wait, though, the queued item carries all of its arguments, number included, because the
    // replay needs the complete call. Seize without the signalling option leaves even a connected
    // line as it is, while with it the line is held for 4000.
    Run(QStringLiteral("АДАСЭ(д)"), QStringLiteral("двунапр"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, AdaseDInOutHandler,
    ::testing::Values(
        // msOnline: the signalling decides between an answer and a free far end
        Case{"online while seized with line signalling is the answer",
             {.phase = ph::Seized, .lineState = ls::Seized, .options = kSignalling}, Message(hw::msOnline), {},
             ph::AnsweredDial, ls::Answered, -1, {"Answer(40)"}},
        Case{"online while seized without line signalling is the far end free",
             {.phase = ph::Seized, .lineState = ls::Seized, .timeout = 3000}, Message(hw::msOnline), {}, ph::FarFree,
             ls::FarFree, -1, {"Free(40)"}},
        Case{"online while dialling with line signalling",
             {.phase = ph::Dialling, .lineState = ls::Seized, .options = kSignalling}, Message(hw::msOnline), {},
             ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        Case{"online ends a release as an АЛ line", {.phase = ph::Releasing, .timeout = 3000},
             Message(hw::msOnline), {}, ph::Ready, ls::Ready, -1, {"LineState(40,1)"}},
        // msOffline
        Case{"offline while seized with line signalling seizes again",
             {.phase = ph::Seized, .lineState = ls::Seized, .options = kSignalling}, Message(hw::msOffline),
             {hwcmd::Seizure(40)}, ph::Seized, ls::Seized, -1},
        Case{"offline while seized without line signalling asks for the number",
             {.phase = ph::Seized, .lineState = ls::Seized}, Message(hw::msOffline),
             {hwcmd::StoreNumber(40, Bytes({7}))}, ph::Seized, ls::Seized, -1, {}, {}, 0, std::nullopt, std::nullopt,
             Waiting("7")},
        Case{"offline otherwise frees the line", {.phase = ph::Ready, .lineState = ls::Ready, .options = kSignalling},
             Message(hw::msOffline), {}, ph::Idle, ls::Idle, -1, {"LineState(40,0)"}},
        // Seize only with line signalling
        Case{"seizing with line signalling holds as an АЛ line",
             {.phase = ph::Connected, .lineState = ls::Connected, .options = kSignalling}, Seize(), {hwcmd::Hold(40)},
             ph::Releasing, ls::Connected, 4000},
        Case{"seizing without line signalling does nothing", {.phase = ph::Connected, .lineState = ls::Connected},
             Seize(), {}, ph::Connected, ls::Connected, -1},
        // Dial: the switch dials; only the category and extra value are kept
        Case{"a dial repeats the call", {}, Dial("12", 3, 2), {hwcmd::RepeatCall(40)}, ph::Seized, ls::Seized, -1,
             {"LineState(40,6)"}},
        Case{"a dial while a command is outstanding waits", {.timeout = 2000}, Dial("12", 3, 2), {}, ph::Idle,
             ls::Idle, 2000, {}, DialItem(40, "12", 3, 2), 3000},
        Case{"busy disconnects as an АЛ line", {.phase = ph::Seized, .lineState = ls::Seized},
             Message(hw::msBusy), {hwcmd::Disconnect(40)}, ph::Busy, ls::Busy, -1, {"Busy(40,0)"}}));
// clang-format on

} // namespace
