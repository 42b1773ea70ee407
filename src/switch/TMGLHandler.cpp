// МГЛ trunks: the switch dials them itself, and a held line may have a second call waiting.
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

void TMGLHandler::ResetNode(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    // A МГЛ trunk stays held through a reset: it reads as ready and keeps its direction, its link
    // and its last prompt (the notification still reports the reset).
    const uint8_t direction = rec.CallDirection;
    const int32_t link = rec.LinkNode;
    const QByteArray lastVoice = rec.LastVoiceCmd;
    TDefaultHandler::ResetNode(blk, node);
    rec.CallDirection = direction;
    rec.LinkNode = link;
    rec.LastVoiceCmd = lastVoice;
    rec.LineState = ls::Ready;
}

void TMGLHandler::RunQueue(TBLK& blk, int32_t node)
{
    TDefaultHandler::RunQueue(blk, node);
}

void TMGLHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Dialling:
    case ph::Seized:
        return;
    case ph::Releasing:
        LineOnline(blk, node);
        return;
    case ph::Disconnecting:
        if (rec.ReleaseCause != 0) {
            LineError(blk, node, rec.ReleaseCause);
            return;
        }
        LineOffline(blk, node);
        return;
    case ph::Offered:
        LineOffline(blk, node);
        return;
    default:
        TDefaultHandler::CommandTimedOut(blk, node);
        return;
    }
}

void TMGLHandler::LineOnline(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Idle:
    case ph::Disconnecting:
        LineOffline(blk, node);
        break;
    case ph::Seized:
        Answered(blk, node);
        break;
    case ph::Connected:
        rec.NodeFlags &= ~kSecondCallWaiting;
        break;
    case ph::JustTaken:
        if (rec.CallDirection == 1) {
            rec.Phase = ph::Releasing;
            LineOnline(blk, node);
        } else {
            rec.CmdTimeout = -1;
            rec.Phase = ph::Idle;
            rec.LineState = ls::Idle;
            RunQueue(blk, node);
        }
        break;
    case ph::Conference:
        break;
    default:
        rec.CmdTimeout = -1;
        rec.VoiceArg.clear();
        rec.Phase = ph::Ready;
        rec.LineState = ls::Ready;
        RunQueue(blk, node);
        blk.OnLineState.Raise(node, ls::Ready);
        break;
    }
    rec.CallDirection = 0;
}

void TMGLHandler::LineOffline(TBLK& blk, int32_t node)
{
    TDefaultHandler::LineOffline(blk, node);
}

void TMGLHandler::IncomingCall(TBLK& blk, int32_t node, int32_t value)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::Ready || rec.Phase == ph::Connected) {
        rec.NodeFlags |= kSecondCallWaiting;
        return;
    }
    OfferCall(*this, blk, node, value, true);
}

// The switch handles free, busy, ready-for-number and further digits on these trunks itself.
void TMGLHandler::FarEndFree(TBLK&, int32_t) {}

void TMGLHandler::LineBusy(TBLK&, int32_t, int32_t) {}

void TMGLHandler::Answered(TBLK& blk, int32_t node)
{
    TDefaultHandler::Answered(blk, node);
}

void TMGLHandler::ReadyForNumber(TBLK&, int32_t) {}

void TMGLHandler::NodeConnected(TBLK& blk, int32_t node, int32_t other)
{
    // Joining the supervisor's headset takes the waiting call.
    if (IsHeadset(blk, other))
        blk.Node(node).NodeFlags &= ~kSecondCallWaiting;
    TDefaultHandler::NodeConnected(blk, node, other);
}

void TMGLHandler::Disconnect(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    const QByteArray item = Payload(qkDisconnect, node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, item, kDisconnectRetry);
        return;
    }
    // Listening and a running prompt are ended first; the disconnect follows shortly after.
    if (ListenedWithConference(blk, node)) {
        blk.StopListening();
        Defer(blk, node, item, kDisconnectRetry);
        return;
    }
    if (!rec.VoiceArg.isEmpty()) {
        VoiceCommand(blk, node, QByteArray(), 0);
        Defer(blk, node, item, kDisconnectRetry);
        return;
    }
    rec.Phase = ph::Disconnecting;
    blk.Send(hwcmd::Disconnect(node));
    rec.ReleaseCause = 0;
    rec.CmdTimeout = kDisconnectTimeout;
}

void TMGLHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    // The trunk is held already; asking its status brings it back to ready.
    blk.Send(hwcmd::GetNodeStatus(node));
    rec.Phase = ph::Releasing;
    rec.CmdTimeout = kSeizeTimeout;
}

void TMGLHandler::ReleaseToHold(TBLK& blk, int32_t node)
{
    TDefaultHandler::ReleaseToHold(blk, node);
}

void TMGLHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    DialBySwitch(blk, node, digits, extra, category);
}

void TMGLHandler::DialMore(TBLK&, int32_t, const QByteArray&) {}

void TMGLHandler::RepeatCall(TBLK& blk, int32_t node)
{
    const TNodeRec& rec = blk.Node(node);
    Dial(blk, node, QByteArray(), rec.DialExtra, rec.DialCategory);
}

void TMGLHandler::ConnectTo(TBLK& blk, int32_t node, int32_t other)
{
    TDefaultHandler::ConnectTo(blk, node, other);
}
