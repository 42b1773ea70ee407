// Headsets. The supervisor's own headset also carries, in its queue, the operator connections
// and the listening steps that wait for its outstanding command; only this handler replays them.
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "BLKQueue.h"
#include "HandlerSteps.h"
#include "IntBytes.h"

using namespace cnl;

void TGarnHandler::ResetNode(TBLK& blk, int32_t node)
{
    TDefaultHandler::ResetNode(blk, node);
    // A headset that is held is ready to be connected at once; there is no line to seize.
    TNodeRec& rec = blk.Node(node);
    rec.Phase = ph::Ready;
    rec.LineState = ls::Ready;
}

void TGarnHandler::RunQueue(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout >= 1)
        return;
    const QByteArray before = rec.CmdQueue;
    const std::optional<cmdqueue::Item> item = cmdqueue::TakeFirst(rec.CmdQueue);
    if (!item)
        return;
    rec.CmdTimeout = -1;
    const QByteArray& p = item->payload;
    const bool ownHeadset = IsHeadset(blk, node);

    switch (item->kind()) {
    case qkOperConnect: {
        if (p.size() < 9)
            break;
        const int32_t other = ReadIntBytes(p, 5);
        if (other < 0)
            blk.Send(hwcmd::OperConnect(node));
        else
            blk.Send(hwcmd::OperConnect(node, other, p.size() == 10));
        break;
    }
    case qkConnectPair:
        if (ownHeadset && p.size() >= 9)
            ReconnectListenedPair(blk, node, p);
        break;
    case qkStopListening:
        if (ownHeadset)
            blk.StopListening();
        break;
    case qkListenRequest:
        if (ownHeadset && p.size() >= 10)
            blk.ListenTo(ReadIntBytes(p, 1), ReadIntBytes(p, 5), static_cast<uint8_t>(p[9]));
        break;
    default:
        rec.CmdQueue = before;
        TDefaultHandler::RunQueue(blk, node);
        break;
    }
}

// The listening conference is gone: the two parties it held are connected to each other again.
void TGarnHandler::ReconnectListenedPair(TBLK& blk, int32_t node, const QByteArray& payload)
{
    const int32_t a = ReadIntBytes(payload, 1);
    const int32_t b = ReadIntBytes(payload, 5);
    for (int32_t party : {a, b}) {
        if (!IsValidNode(party))
            continue;
        TNodeRec& rec = blk.Node(party);
        // What the parties queued while they were listened to ended at the barrier.
        cmdqueue::DropToBarrier(rec.CmdQueue);
        if (rec.Phase == ph::Conference) {
            rec.Phase = ph::Ready;
            rec.CmdTimeout = -1;
        }
    }
    if (IsValidNode(a) && IsValidNode(b))
        blk.RunConnectTo(a, b);

    // A listening request right behind waits until the pair is connected; the connection report
    // releases the headset for it.
    TNodeRec& headset = blk.Node(node);
    const std::optional<cmdqueue::Item> next = cmdqueue::PeekFirst(headset.CmdQueue);
    if (next && next->kind() == qkListenRequest && next->payload.size() >= 10) {
        blk.PendingListenA = a;
        blk.PendingListenB = b;
        blk.PendingListenMode = static_cast<uint8_t>(next->payload[9]);
        headset.Phase = ph::Conference;
        headset.CmdTimeout = TBLK::kListenTimeout;
        return;
    }
    blk.PendingListenA = kNoNode;
    blk.PendingListenB = kNoNode;
    RunQueue(blk, node);
}

void TGarnHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Releasing:
        rec.Phase = ph::Ready;
        rec.CmdTimeout = -1;
        RunQueue(blk, node);
        break;
    case ph::Conference:
        TDefaultHandler::CommandTimedOut(blk, node);
        break;
    default:
        rec.CmdTimeout = -1;
        if (rec.CmdQueue.isEmpty())
            ReleaseToHold(blk, node);
        RunQueue(blk, node);
        break;
    }
}

void TGarnHandler::LineError(TBLK& blk, int32_t node, int32_t cause)
{
    // The supervisor's own headset is not a line that can fail a call; its state follows the
    // take results and the connections instead.
    if (IsHeadset(blk, node))
        return;
    TDefaultHandler::LineError(blk, node, cause);
}

void TGarnHandler::LineOnline(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (In(rec.Phase, {ph::Ready, ph::Conference, ph::Connecting}))
        return;
    rec.Phase = ph::Ready;
    rec.LineState = ls::Ready;
    rec.ConferenceId = -1;
    rec.VoiceArg.clear();
    rec.CmdTimeout = -1;
    if (IsHeadset(blk, node)) {
        for (int32_t* listened : {&blk.ListenNodeB, &blk.ListenNodeA}) {
            if (*listened >= 0) {
                const int32_t was = *listened;
                *listened = kNoNode;
                blk.OnHeadsetLink.Raise(was, 0);
            }
        }
    }
    RunQueue(blk, node);
    blk.OnLineState.Raise(node, ls::Ready);
}

void TGarnHandler::LineBusy(TBLK&, int32_t, int32_t) {}

void TGarnHandler::OperConnected(TBLK& blk, int32_t, int32_t other)
{
    const int32_t headsetNode = blk.HeadsetNode;
    if (!IsValidNode(headsetNode))
        return;
    TNodeRec& headset = blk.Node(headsetNode);
    headset.Phase = ph::Ready;
    headset.LineState = ls::Ready;
    headset.CmdTimeout = -1;
    headset.LinkNode = kNoNode;
    for (int32_t listened : {blk.ListenNodeA, blk.ListenNodeB}) {
        if (listened >= 0)
            blk.OnHeadsetLink.Raise(listened, 0);
    }
    blk.ListenNodeB = kNoNode;
    blk.ListenNodeA = other;
    if (other >= 0) {
        blk.ListenMode = 1;
        blk.OnHeadsetLink.Raise(other, 1);
    }
    RunQueueOf(blk, headsetNode);
}

void TGarnHandler::NodeConnected(TBLK& blk, int32_t node, int32_t other)
{
    // The far party is the node, the headset the partner, whichever way the switch put them.
    if (IsHeadset(blk, node))
        TDefaultHandler::NodeConnected(blk, other, node);
    else
        TDefaultHandler::NodeConnected(blk, node, other);
}

void TGarnHandler::Disconnect(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    const bool ownHeadset = IsHeadset(blk, node);
    // Another supervisor's headset that we listen to is disconnected once the listening has
    // ended; replaying its disconnect at once would only stop the listening again, endlessly.
    const bool waitsForListening = !ownHeadset && ListenedWithConference(blk, node);
    rec.Phase = ph::Ready;
    TDefaultHandler::Disconnect(blk, node);
    // The headset does not wait for the switch: it is ready for the next connection at once.
    rec.Phase = ph::Ready;
    rec.LineState = ls::Ready;
    rec.CmdTimeout = -1;
    if (ownHeadset) {
        blk.ListenNodeA = kNoNode;
        blk.ListenNodeB = kNoNode;
    }
    if (!waitsForListening)
        RunQueue(blk, node);
}

void TGarnHandler::Seize(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkSeize, node), kSeizeDefer);
        return;
    }
    if (rec.Phase != ph::Idle) {
        blk.Send(hwcmd::Hold(node));
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
        rec.CmdTimeout = kSeizeTimeout;
        return;
    }
    blk.Send(hwcmd::Seizure(node));
    rec.Phase = ph::Releasing;
    rec.LineState = ls::FarFree;
    blk.OnFree.Raise(node);
    rec.CmdTimeout = -1;
}
