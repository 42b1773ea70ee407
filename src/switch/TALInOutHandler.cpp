// АЛ lines, built on the outgoing trunk.
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

void TALInOutHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    // An АЛ line that gave no answer to its seizure is asked for the number all the same.
    if (blk.Node(node).Phase == ph::Dialling)
        TDefaultHandler::ReadyForNumber(blk, node);
    else
        TSLMoutHandler::CommandTimedOut(blk, node);
}

void TALInOutHandler::LineOnline(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Offered:
    case ph::Releasing:
    case ph::JustTaken:
        ReadyTransition(blk, node);
        break;
    case ph::Dialling:
    case ph::Seized:
        // The far end came on line during our call: that is its answer.
        rec.Phase = ph::Seized;
        Answered(blk, node);
        break;
    default:
        break;
    }
}

void TALInOutHandler::LineOffline(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    rec.DigitTimer = -1;
    rec.PendingDigits.clear();
    rec.CallInfo.clear();
    // While seized, going offline is the line's request for the number.
    if (rec.Phase == ph::Seized)
        TDefaultHandler::ReadyForNumber(blk, node);
    else
        TDefaultHandler::LineOffline(blk, node);
}

void TALInOutHandler::IncomingCall(TBLK& blk, int32_t node, int32_t value)
{
    TrunkIncomingCall(*this, blk, node, value, false);
}

void TALInOutHandler::LineBusy(TBLK& blk, int32_t node, int32_t value)
{
    // A busy АЛ line holds the connection until it is told to let go.
    blk.Send(hwcmd::Disconnect(node));
    TDefaultHandler::LineBusy(blk, node, value);
}

void TALInOutHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    switch (rec.Phase) {
    case ph::Idle:
    case ph::Seized:
        break;
    case ph::Offered:
        blk.Send(hwcmd::Seizure(node));
        rec.CmdTimeout = kSeizeTimeout;
        rec.Phase = ph::Releasing;
        break;
    default:
        rec.CmdTimeout = kSeizeTimeout;
        blk.Send(hwcmd::Hold(node));
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
        break;
    }
}

void TALInOutHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        TSLMoutHandler::Dial(blk, node, digits, extra, category);
        return;
    }
    if (rec.Phase != ph::Idle) {
        blk.Send(hwcmd::GetNodeStatus(node));
        rec.Phase = ph::Disconnecting;
        rec.VoiceArg.clear();
        rec.CmdTimeout = kStatusTimeout;
        return;
    }
    TSLMoutHandler::Dial(blk, node, digits, extra, category);
    // The line's answer to the seizure is awaited first, not the whole dialling time.
    rec.CmdTimeout = kStatusTimeout;
    rec.Phase = ph::Dialling;
}
