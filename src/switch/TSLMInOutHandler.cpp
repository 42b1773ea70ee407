// Bidirectional trunks (СЛМ, СЛ) and АДАСЭ(а).
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

namespace {

constexpr uint8_t kIncoming = 1;
constexpr uint8_t kOutgoing = 2;

} // namespace

void TSLMInOutHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Dial5:
        TrunkDialStepTimedOut(*this, blk, node);
        return;
    case ph::Releasing:
        if (rec.CallDirection != kIncoming) {
            rec.Phase = ph::Ready;
            rec.CmdTimeout = -1;
            RunQueue(blk, node);
        } else {
            // An answered incoming call that the switch will not hold is a failed line.
            LineError(blk, node, rec.ReleaseCause != 0 ? rec.ReleaseCause : 3);
        }
        return;
    case ph::Disconnecting:
        if (rec.CallDirection != kOutgoing) {
            rec.CmdTimeout = -1;
            RunQueue(blk, node);
            return;
        }
        break;
    default:
        break;
    }
    TDefaultHandler::CommandTimedOut(blk, node);
}

void TSLMInOutHandler::LineOnline(TBLK& blk, int32_t node)
{
    const TNodeRec& rec = blk.Node(node);
    const bool outgoingDone = In(rec.Phase, {ph::Releasing, ph::JustTaken}) && rec.CallDirection == kOutgoing;
    const bool incomingDone =
        In(rec.Phase, {ph::Offered, ph::Releasing, ph::JustTaken}) && rec.CallDirection == kIncoming;
    if (outgoingDone || incomingDone)
        ReadyTransition(blk, node);
}

void TSLMInOutHandler::IncomingCall(TBLK& blk, int32_t node, int32_t value)
{
    TrunkIncomingCall(*this, blk, node, value, true);
}

void TSLMInOutHandler::FarEndFree(TBLK& blk, int32_t node)
{
    TrunkFarEndFree(*this, blk, node);
}

void TSLMInOutHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    switch (rec.Phase) {
    case ph::Idle:
        break;
    case ph::Offered:
        blk.Send(hwcmd::Seizure(node));
        rec.CmdTimeout = kSeizeTimeout;
        rec.Phase = ph::Releasing;
        break;
    default:
        // Only a call that came in is put on hold; an outgoing one belongs to the dialler.
        if (rec.CallDirection == kIncoming) {
            blk.Send(hwcmd::Hold(node));
            rec.Phase = ph::Releasing;
            rec.VoiceArg.clear();
            rec.CmdTimeout = kSeizeTimeout;
        }
        break;
    }
}

void TSLMInOutHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TrunkDial(blk, node, digits, extra, category);
}

void TSLMInOutHandler::RepeatCall(TBLK& blk, int32_t node)
{
    TrunkRepeatCall(blk, node);
}

void TSLMInOutHandler::ServiceNotify(TBLK& blk, int32_t node)
{
    cnl::ServiceNotify(blk, node, 3);
}
