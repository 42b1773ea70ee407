// Incoming trunks (СЛМ, СЛ).
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

void TSLinHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    if (In(blk.Node(node).Phase, {ph::Dialling, ph::Seized}))
        return;
    TDefaultHandler::CommandTimedOut(blk, node);
}

void TSLinHandler::LineOnline(TBLK& blk, int32_t node)
{
    switch (blk.Node(node).Phase) {
    case ph::Offered:
    case ph::Releasing:
    case ph::JustTaken:
        ReadyTransition(blk, node);
        break;
    case ph::Disconnecting:
        // The caller hung up while we were releasing: the line is free.
        LineOffline(blk, node);
        break;
    default:
        break;
    }
}

void TSLinHandler::IncomingCall(TBLK& blk, int32_t node, int32_t value)
{
    TrunkIncomingCall(*this, blk, node, value, false);
}

void TSLinHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    if (rec.Phase == ph::Offered) {
        blk.Send(hwcmd::Seizure(node));
        rec.CmdTimeout = kSeizeTimeout;
        rec.Phase = ph::Releasing;
        return;
    }
    blk.Send(hwcmd::Hold(node));
    rec.Phase = ph::Releasing;
    rec.VoiceArg.clear();
    rec.CmdTimeout = kSeizeTimeout;
}

void TSLinHandler::ServiceNotify(TBLK& blk, int32_t node)
{
    cnl::ServiceNotify(blk, node, 3);
}
