// Subscriber lines (ПА).
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

void TPAHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    // A dial or a disconnect on a subscriber line ends with the subscriber's own signal, however
    // long that takes.
    if (In(blk.Node(node).Phase, {ph::Dialling, ph::Disconnecting}))
        return;
    TDefaultHandler::CommandTimedOut(blk, node);
}

void TPAHandler::NumberReceived(TBLK& blk, int32_t node, const QByteArray& text)
{
    // A subscriber's keypad sends signals, not digits: the low codes are signals too, with 0
    // standing for the key "0" (10).
    for (const char ch : text) {
        const auto b = static_cast<uint8_t>(ch);
        if (b < 16)
            blk.OnSignal.Raise(node, b == 0 ? 10 : b);
        else if (b >= 32)
            blk.OnDigit.Raise(node, b);
        else
            blk.OnSignal.Raise(node, b - 16);
    }
    blk.OnNumber.Raise(node, text);
}

void TPAHandler::LineOnline(TBLK& blk, int32_t node)
{
    switch (blk.Node(node).Phase) {
    case ph::Idle:
        // An idle subscriber going off-hook is calling in.
        IncomingCall(blk, node, 0);
        break;
    case ph::Offered:
    case ph::Seized:
    case ph::Releasing:
    case ph::JustTaken:
        ReadyTransition(blk, node);
        break;
    default:
        break;
    }
}

void TPAHandler::IncomingCall(TBLK& blk, int32_t node, int32_t value)
{
    if (In(blk.Node(node).Phase,
           {ph::Idle, ph::Offered, ph::Releasing, ph::Disconnecting, ph::ErrorDisconnected, ph::JustTaken}))
        OfferCall(*this, blk, node, value, false);
}

void TPAHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    switch (rec.Phase) {
    case ph::Idle:
        // Ringing the subscriber: nothing to wait for until the subscriber answers.
        blk.Send(hwcmd::Seizure(node));
        rec.Phase = ph::Seized;
        rec.LineState = ls::Seized;
        blk.OnLineState.Raise(node, ls::Seized);
        rec.CmdTimeout = -1;
        break;
    case ph::Offered:
        blk.Send(hwcmd::Seizure(node));
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
        rec.CmdTimeout = kSeizeTimeout;
        break;
    case ph::Seized:
    case ph::Releasing:
        break;
    default:
        blk.Send(hwcmd::Hold(node));
        rec.CmdTimeout = kSeizeTimeout;
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
        break;
    }
}

void TPAHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    // The number and the seizure that uses it go together: storing a number under a command
    // still outstanding would break the rule that a node has one command in flight.
    if (Outstanding(blk, node)) {
        Defer(blk, node, DialPayload(node, digits, extra, category), kTrunkDialDefer);
        return;
    }
    blk.Send(hwcmd::StoreNumber(node, digits::DialPrefix(category, extra, blk.PercentCategory()) +
                                          digits::Code(TrimBlanks(digits))));
    Seize(blk, node);
}

void TPAHandler::ServiceNotify(TBLK& blk, int32_t node)
{
    cnl::ServiceNotify(blk, node, 2);
}
