#include "BLKCNL.h"

#include "BLK.h"
#include "BLKProtocol.h"
#include "BLKQueue.h"
#include "CommaText.h"
#include "HandlerSteps.h"
#include "HardwareNames.h"
#include "IntBytes.h"

using namespace cnl;

namespace {

// Both ends of a switched connection name each other and wait for nothing more.
void MarkConnectedPair(TBLK& blk, int32_t node, int32_t other, uint8_t lineState)
{
    TNodeRec& rec = blk.Node(node);
    TNodeRec& peer = blk.Node(other);
    for (auto [r, partner] : {std::pair{&rec, other}, std::pair{&peer, node}}) {
        r->LineState = lineState;
        r->Phase = ph::Connected;
        r->PartnerNode = partner;
        r->ConferenceId = -1;
        r->CmdTimeout = -1;
    }
    rec.LinkNode = kNoNode;
}

} // namespace

void TDefaultHandler::ResetNode(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    rec.LineState = 0;
    rec.Phase = 0;
    rec.CallDirection = 0;
    rec.ReleaseCause = 0;
    rec.TakeCause = 0;
    rec.NodeFlags = 0;
    rec.CmdTimeout = -1;
    rec.PartnerNode = kNoNode;
    rec.LinkNode = kNoNode;
    rec.ConferenceId = -1;
    rec.CallerNumber.clear();
    rec.VoiceArg.clear();
    rec.CmdQueue.clear();
    rec.LastVoiceCmd.clear();
    if (blk.IsMine(node))
        blk.OnLineState.Raise(node, 0);
}

void TDefaultHandler::RunQueue(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout >= 1)
        return;
    const std::optional<cmdqueue::Item> item = cmdqueue::TakeFirst(rec.CmdQueue);
    if (!item)
        return;
    rec.CmdTimeout = -1;
    const QByteArray& p = item->payload;
    const qsizetype size = p.size();
    auto intAt = [&](qsizetype offset) { return ReadIntBytes(p, offset); };

    switch (item->kind()) {
    case qkSeize:
        Seize(blk, node);
        break;
    case qkConnect:
        if (size < 10)
            break;
        switch (static_cast<uint8_t>(p[9])) {
        case kConnectPlain:
            ConnectTo(blk, node, intAt(5));
            break;
        case kConnectKeep:
            ConnectToKeep(blk, node, intAt(5));
            break;
        case kConnectDial:
            DialAndConnect(blk, node, p.mid(9), intAt(5));
            break;
        default:
            break;
        }
        break;
    case qkDisconnect:
        if (size >= 9)
            DisconnectCause(blk, node, intAt(5));
        else
            Disconnect(blk, node);
        break;
    case qkHold:
        ReleaseToHold(blk, node);
        break;
    case qkRepeatCall:
        RepeatCall(blk, node);
        break;
    case qkDial:
        if (size >= 13)
            Dial(blk, node, p.mid(13), intAt(9), static_cast<uint32_t>(intAt(5)));
        break;
    case qkFree:
        if (size >= 9)
            FreeNode(blk, node, intAt(5));
        break;
    case qkAddToConference:
        if (size >= 10)
            AddToConference(blk, node, p[9] != 0, intAt(5));
        break;
    case qkRemoveFromConference:
        if (size >= 9)
            RemoveFromConference(blk, node, intAt(5));
        break;
    case qkVoice:
        if (size >= 6)
            VoiceCommand(blk, node, p.mid(6), static_cast<uint8_t>(p[5]));
        break;
    case qkRequeueStatus:
        blk.RunRequeueStatus(node);
        RunQueue(blk, node);
        break;
    case qkTakeRequest:
        if (size >= 1 + TTakeRecord::kSize) {
            blk.TakeNode(node, static_cast<int8_t>(p[5]), intAt(10));
            rec.CmdTimeout = item->value;
        }
        break;
    default:
        break;
    }
}

void TDefaultHandler::ReadyTransition(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    rec.VoiceArg.clear();
    rec.CmdTimeout = -1;
    rec.LineState = ls::Ready;
    rec.Phase = ph::Ready;
    if (IsHeadset(blk, rec.PartnerNode))
        blk.OnHeadsetLink.Raise(node, 0);
    rec.PartnerNode = kNoNode;
    RunQueue(blk, node);
    blk.OnLineState.Raise(node, ls::Ready);
}

void TDefaultHandler::RequeueStatus(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout > 0) {
        cmdqueue::Prepend(rec.CmdQueue, Payload(qkRequeueStatus, node), 5000);
        cmdqueue::AppendBarrier(rec.CmdQueue);
    } else {
        cmdqueue::DropToBarrier(rec.CmdQueue);
    }
}

void TDefaultHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    switch (rec.Phase) {
    case ph::Dialling:
    case ph::Connecting:
        LineError(blk, node, 1);
        return;
    case ph::Seized:
        LineBusy(blk, node, 0);
        return;
    case ph::Releasing:
        return;
    case ph::Conference:
        blk.StopListening();
        return;
    case ph::Disconnecting:
        // An unanswered disconnect is still a failure even when the line gave no cause.
        LineError(blk, node, rec.ReleaseCause != 0 ? rec.ReleaseCause : 3);
        return;
    case ph::ErrorDisconnected:
        LineError(blk, node, rec.ReleaseCause);
        return;
    case ph::Ready:
        if (rec.LineState == ls::Voice) {
            ReleaseToHold(blk, node);
            return;
        }
        break;
    default:
        break;
    }
    rec.CmdTimeout = -1;
    RunQueue(blk, node);
}

void TDefaultHandler::DigitTimerExpired(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    SendDigits(blk, node, QByteArray(rec.PendingDigits));
    if (rec.DigitTimer < 1)
        rec.PendingDigits.clear();
}

void TDefaultHandler::LineError(TBLK& blk, int32_t node, int32_t cause)
{
    TNodeRec& rec = blk.Node(node);
    if (ListenedWithConference(blk, node))
        blk.StopListening();
    if (rec.LinkNode >= 0) {
        const int32_t link = rec.LinkNode;
        rec.LinkNode = kNoNode;
        blk.ReleaseLink(link);
    }
    rec.ConferenceId = -1;
    cmdqueue::KeepTakeRequest(rec.CmdQueue);
    rec.CmdTimeout = -1;
    rec.ReceivedNumber.clear();
    rec.DialDigits.clear();
    rec.CallerNumber.clear();
    rec.DialCategory = 0;
    rec.ReleaseCause = cause;
    if (rec.Phase != ph::Disconnecting) {
        rec.LineState = ls::LineError;
        blk.OnLineError.Raise(node, cause);
    } else {
        Disconnect(blk, node);
        rec.Phase = ph::ErrorDisconnected;
        rec.ReleaseCause = cause;
    }
}

void TDefaultHandler::NoTransit(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    auto toReady = [&](int32_t n) {
        TNodeRec& r = blk.Node(n);
        r.CmdTimeout = -1;
        r.Phase = ph::Ready;
        r.LineState = ls::Ready;
    };
    switch (rec.Phase) {
    case ph::Connecting: {
        toReady(node);
        const int32_t partner = rec.PartnerNode;
        if (IsValidNode(partner)) {
            toReady(partner);
            blk.OnLineState.Raise(partner, ls::Ready);
            if (!blk.Node(partner).CmdQueue.isEmpty())
                RunQueueOf(blk, partner);
        }
        blk.OnLineState.Raise(node, ls::Ready);
        if (!rec.CmdQueue.isEmpty())
            RunQueue(blk, node);
        break;
    }
    case ph::Conference:
        if (IsValidNode(blk.HeadsetNode))
            blk.Node(blk.HeadsetNode).CmdTimeout = -1;
        blk.StopListening();
        break;
    case ph::AnsweredDial:
    case ph::Ready:
        toReady(node);
        blk.OnLineState.Raise(node, ls::Ready);
        if (!rec.CmdQueue.isEmpty())
            RunQueue(blk, node);
        break;
    default:
        break;
    }
    blk.OnNoTransit.Raise(node);
}

void TDefaultHandler::NumberReceived(TBLK& blk, int32_t node, const QByteArray& text)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected)
        return;
    QByteArray number = text;
    number.replace(char(16), char(26));
    rec.ReceivedNumber = number;
    for (const char ch : number) {
        const auto b = static_cast<uint8_t>(ch);
        if (b < 16 || b >= 32)
            blk.OnDigit.Raise(node, b);
        else
            blk.OnSignal.Raise(node, b - 16);
    }
    blk.OnNumber.Raise(node, number);
}

void TDefaultHandler::CallInfoReceived(TBLK& blk, int32_t node, const QByteArray& text)
{
    TNodeRec& rec = blk.Node(node);
    rec.CallInfo += text + "\r\n";
    if (rec.Phase != ph::Idle && rec.Phase != ph::JustTaken)
        blk.OnCallInfo.Raise(node, text);
}

void TDefaultHandler::CallerNumberReceived(TBLK& blk, int32_t node, const QByteArray& coded)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected)
        return;
    rec.CallerNumber = digits::DecodeCaller(coded);
    blk.OnCallerNumber.Raise(node, rec.CallerNumber);
}

void TDefaultHandler::LineOnline(TBLK&, int32_t) {}

void TDefaultHandler::LineOffline(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    rec.DigitTimer = -1;
    rec.PendingDigits.clear();
    rec.CallInfo.clear();
    if (rec.Phase == ph::ErrorDisconnected) {
        blk.Send(hwcmd::Disconnect(node));
        rec.Phase = ph::Disconnecting;
        rec.LinkNode = kNoNode;
        rec.CmdTimeout = kDisconnectTimeout;
        return;
    }
    rec.NodeFlags = 0;
    rec.CmdTimeout = -1;
    rec.LineState = ls::Idle;
    rec.ReceivedNumber.clear();
    rec.DialDigits.clear();
    rec.CallerNumber.clear();
    rec.VoiceArg.clear();
    rec.DialCategory = 0;
    const uint8_t previous = rec.Phase;
    rec.Phase = ph::Idle;

    if (ListenedWithConference(blk, node))
        blk.StopListening();
    else if ((previous == ph::Ready || previous == ph::Connected) && rec.PartnerNode >= 0)
        blk.Send(hwcmd::GetNodeStatus(rec.PartnerNode));

    if ((previous == ph::Busy || previous == ph::Connecting) && IsValidNode(rec.LinkNode)) {
        TNodeRec& link = blk.Node(rec.LinkNode);
        link.CmdTimeout = -1;
        link.Phase = ph::JustTaken;
        blk.Send(hwcmd::GetNodeStatus(rec.LinkNode));
    }
    rec.LinkNode = kNoNode;
    rec.PartnerNode = kNoNode;
    rec.CallDirection = 0;

    if (blk.IsListened(node)) {
        if (node == blk.ListenNodeA)
            blk.ListenNodeA = blk.ListenNodeB;
        blk.ListenNodeB = kNoNode;
        blk.OnHeadsetLink.Raise(node, 0);
    }
    if (previous != ph::JustTaken) {
        const QByteArray before = rec.CmdQueue;
        cmdqueue::KeepTakeRequest(rec.CmdQueue);
        if (rec.CmdQueue.isEmpty()) {
            // A dial that was waiting survives the line going offline.
            QByteArray dial = before;
            cmdqueue::KeepKind(dial, cmdqueue::kDial);
            if (!dial.isEmpty())
                rec.CmdQueue = dial;
        }
    }
    RunQueue(blk, node);
    if (previous != ph::JustTaken)
        blk.OnLineState.Raise(node, ls::Idle);
}

void TDefaultHandler::IncomingCall(TBLK&, int32_t, int32_t) {}

void TDefaultHandler::FarEndFree(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected || rec.Phase == ph::FarFree)
        return;
    rec.CmdTimeout = -1;
    rec.LineState = ls::FarFree;
    rec.Phase = ph::FarFree;
    RunQueue(blk, node);
    blk.OnFree.Raise(node);
}

void TDefaultHandler::LineBusy(TBLK& blk, int32_t node, int32_t value)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected || rec.Phase == ph::Busy)
        return;
    const uint8_t previous = rec.Phase;
    rec.CmdTimeout = -1;
    rec.LineState = ls::Busy;
    rec.Phase = ph::Busy;
    RunQueue(blk, node);
    blk.OnBusy.Raise(node, value);
    if (previous == ph::Connected)
        blk.OnLineState.Raise(node, ls::Idle);
}

void TDefaultHandler::Answered(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (In(rec.Phase, {ph::ErrorDisconnected, ph::Conference, ph::Connecting}))
        return;
    if (rec.Phase != ph::AnsweredDial && rec.Phase != ph::Ready) {
        rec.CmdTimeout = -1;
        rec.VoiceArg.clear();
        if (rec.Phase == ph::Seized || rec.Phase == ph::FarFree) {
            rec.LineState = ls::Answered;
            rec.Phase = ph::AnsweredDial;
            blk.OnAnswer.Raise(node);
        } else {
            rec.LineState = ls::Ready;
            rec.Phase = ph::Ready;
            if (IsHeadset(blk, rec.PartnerNode))
                blk.OnHeadsetLink.Raise(node, 0);
            rec.PartnerNode = kNoNode;
            blk.OnLineState.Raise(node, ls::Ready);
        }
    }
    RunQueue(blk, node);
}

void TDefaultHandler::ReadyForNumber(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected)
        return;
    if (rec.DialStep == 0 || rec.DialStep == 2) {
        rec.CmdTimeout = -1;
        rec.DialStep = 0;
        rec.LineState = ls::Seized;
        if (rec.Phase != ph::Seized) {
            rec.Phase = ph::Seized;
            blk.OnLineState.Raise(node, ls::Seized);
        }
        const QByteArray number = TrimBlanks(rec.DialDigits);
        rec.DialDigits.clear();
        if (!number.isEmpty())
            blk.Send(hwcmd::StoreNumber(node, digits::Code(number)));
    } else if (rec.DialStep == 4) {
        rec.DialStep = 0;
    }
    RunQueue(blk, node);
}

void TDefaultHandler::VoiceOperation(TBLK& blk, int32_t node, const QByteArray& data, int32_t op)
{
    TNodeRec& rec = blk.Node(node);
    const bool busy = In(rec.Phase, {ph::Offered, ph::Seized, ph::ErrorDisconnected, ph::JustTaken});
    blk.OnVoiceOperation.Raise(node, op, busy, data);
    if (busy)
        return;
    if (op != 0 && op != 6) {
        rec.VoiceArg.clear();
        if (rec.Phase != ph::Conference)
            rec.ConferenceId = -1;
        if (In(rec.Phase, {ph::Releasing, ph::Conference, ph::Connecting, ph::JustTaken}))
            return;
        if (In(rec.Phase, {ph::Idle, ph::FarFree, ph::Busy, ph::Disconnecting})) {
            RunQueue(blk, node);
            return;
        }
        rec.CmdTimeout = -1;
        rec.Phase = ph::Ready;
        rec.LineState = rec.CallDirection == 2 ? ls::Answered : ls::Ready;
        blk.OnLineState.Raise(node, rec.LineState);
        RunQueue(blk, node);
        return;
    }
    rec.CmdTimeout = -1;
    rec.ConferenceId = -1;
    if (rec.Phase != ph::Seized && rec.Phase != ph::FarFree)
        rec.Phase = ph::Ready;
    rec.LineState = ls::Voice;
    if (IsHeadset(blk, rec.PartnerNode) && blk.ListenMode == 0)
        blk.OnHeadsetLink.Raise(node, 0);
    rec.PartnerNode = kNoNode;
    const int code = data.size() >= 2 ? (static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8) : 0xFFFF;
    if (code < 16) {
        if (rec.VoiceKeep)
            rec.CmdTimeout = 4000;
        else if (!rec.CmdQueue.isEmpty())
            rec.CmdTimeout = kVoicePromptTimeout;
    }
    blk.OnLineState.Raise(node, ls::Voice);
    if (code > 15) {
        const std::optional<cmdqueue::Item> next = cmdqueue::PeekFirst(rec.CmdQueue);
        const bool keepWaiting = rec.VoiceKeep && (!next || next->kind() == qkConnect || next->kind() == qkVoice);
        if (!keepWaiting)
            RunQueue(blk, node);
    }
}

void TDefaultHandler::OperConnected(TBLK&, int32_t, int32_t) {}

void TDefaultHandler::NodeConnected(TBLK& blk, int32_t node, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected)
        return;
    if (IsHeadset(blk, other) && IsValidNode(other)) {
        rec.Phase = ph::Connected;
        rec.LineState = ls::Ready;
        rec.PartnerNode = other;
        rec.LinkNode = kNoNode;
        rec.ConferenceId = -1;
        rec.CmdTimeout = -1;
        TNodeRec& headset = blk.Node(other);
        headset.CmdTimeout = -1;
        headset.LineState = ls::Ready;
        headset.Phase = ph::Connected;
        headset.PartnerNode = node;
        headset.ConferenceId = -1;
        blk.ListenNodeA = node;
        blk.ListenNodeB = kNoNode;
        blk.ListenMode = 0;
        RunQueueOf(blk, other);
        blk.OnLineState.Raise(node, ls::Ready);
        blk.OnHeadsetLink.Raise(node, 1);
    } else if (IsValidNode(other) && (rec.Phase == ph::Connecting || rec.CmdQueue.isEmpty())) {
        MarkConnectedPair(blk, node, other, ls::Connected);
        blk.OnLineState.Raise(node, ls::Connected);
        blk.OnLineState.Raise(other, ls::Connected);
        RunQueueOf(blk, other);
        const bool pending = (node == blk.PendingListenA && other == blk.PendingListenB) ||
                             (node == blk.PendingListenB && other == blk.PendingListenA);
        if (pending) {
            blk.PendingListenA = kNoNode;
            blk.PendingListenB = kNoNode;
            if (IsValidNode(blk.HeadsetNode)) {
                TNodeRec& headset = blk.Node(blk.HeadsetNode);
                headset.CmdTimeout = -1;
                headset.Phase = ph::Ready;
                RunQueueOf(blk, blk.HeadsetNode);
            }
        }
    }
    RunQueue(blk, node);
}

void TDefaultHandler::ConnectedJoin(TBLK& blk, int32_t node, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::Offered || rec.Phase == ph::ErrorDisconnected)
        return;
    if (!(rec.Phase == ph::Releasing && rec.LineState == ls::Incoming)) {
        rec.LineState = ls::Ready;
        rec.Phase = ph::Ready;
        rec.CmdTimeout = -1;
    }
    rec.PartnerNode = other;
    rec.LinkNode = kNoNode;
    rec.ConferenceId = -1;
    if (IsValidNode(other)) {
        TNodeRec& peer = blk.Node(other);
        if (peer.Phase == ph::Connecting) {
            peer.CmdTimeout = -1;
            peer.ConferenceId = -1;
            if (In(peer.LineState, {1, 2, 3, 10, 13, 15})) {
                peer.Phase = ph::Ready;
                peer.LineState = ls::Ready;
            }
        }
        blk.OnPartnerJoined.Raise(node, other);
        RunQueueOf(blk, other);
        if (rec.Phase == ph::Ready)
            RunQueue(blk, node);
    }
}

void TDefaultHandler::ConnectedPair(TBLK& blk, int32_t node, int32_t other)
{
    if (!IsValidNode(other))
        return;
    MarkConnectedPair(blk, node, other, ls::Connected2);
    blk.OnLinkedPair.Raise(node, other);
    RunQueue(blk, node);
    RunQueueOf(blk, other);
}

void TDefaultHandler::ConnectedResume(TBLK& blk, int32_t node, int32_t)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout >= 0 && (rec.Phase == ph::Releasing || rec.Phase == ph::JustTaken)) {
        rec.Phase = ph::Ready;
        rec.CmdTimeout = -1;
        RunQueue(blk, node);
    }
}

void TDefaultHandler::Reserved23(TBLK&, int32_t) {}

void TDefaultHandler::Blocked(TBLK& blk, int32_t node)
{
    blk.Node(node).LineState = ls::Blocked;
    blk.OnBlocking.Raise(node);
}

void TDefaultHandler::ModemOperation(TBLK&, int32_t, int32_t, const QByteArray&, int32_t) {}

void TDefaultHandler::PortData(TBLK& blk, int32_t node, const QByteArray& text, int32_t x, int32_t y, int32_t z)
{
    if (IsValidNode(node))
        blk.OnPortData.Raise(node, z, text, x, y);
}

void TDefaultHandler::DisconnectWith(TBLK& blk, int32_t node, int32_t cause)
{
    TNodeRec& rec = blk.Node(node);
    QByteArray item = Payload(qkDisconnect, node);
    if (cause >= 0)
        item += IntBytes(cause);
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, item, kDisconnectDefer);
        return;
    }
    if (!ListenedWithConference(blk, node)) {
        blk.Send(cause >= 0 ? hwcmd::Disconnect(node, static_cast<uint8_t>(cause)) : hwcmd::Disconnect(node));
        rec.Phase = ph::Disconnecting;
        rec.ReleaseCause = 0;
        rec.CmdTimeout = kDisconnectTimeout;
        return;
    }
    // The listening conference goes first; the disconnect follows shortly after.
    blk.StopListening();
    Defer(blk, node, item, 100);
}

void TDefaultHandler::Disconnect(TBLK& blk, int32_t node)
{
    DisconnectWith(blk, node, -1);
}

void TDefaultHandler::DisconnectCause(TBLK& blk, int32_t node, int32_t cause)
{
    DisconnectWith(blk, node, cause & 0xFF);
}

void TDefaultHandler::DialAndConnect(TBLK& blk, int32_t node, const QByteArray& text, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    if (!IsValidNode(other))
        return;
    if (In(rec.Phase, {1, 3, 4, 5, 9, 10, 15})) {
        blk.Send(hwcmd::StoreNumber(other, digits::Code(text)));
        blk.Send(hwcmd::Connect(node, other, kConnectDial));
    } else if (In(rec.Phase, {2, 11, 12, 13, 14, 19})) {
        Defer(blk, node, ConnectPayload(node, other, kConnectDial) + char(0) + text, kConnectDefer);
    }
}

void TDefaultHandler::Reserved30(TBLK&, int32_t) {}

void TDefaultHandler::Seize(TBLK&, int32_t) {}

void TDefaultHandler::ReleaseToHold(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, Payload(qkHold, node), kHoldDefer);
        return;
    }
    if (In(rec.Phase, {1, 9, 10, 12, 13, 15})) {
        if (ListenedWithConference(blk, node)) {
            blk.StopListening();
        } else if (!rec.VoiceArg.isEmpty()) {
            VoiceCommand(blk, node, QByteArray(), 0);
        } else {
            const int32_t partner = rec.Phase == ph::Connected ? rec.PartnerNode : kNoNode;
            rec.PartnerNode = kNoNode;
            if (rec.LineState != ls::ConferenceMember) {
                rec.CmdTimeout = kHoldTimeout;
                rec.Phase = ph::Releasing;
                blk.Send(hwcmd::Hold(node));
                if (IsValidNode(partner) && node != blk.HeadsetNode) {
                    TNodeRec& peer = blk.Node(partner);
                    if (peer.Phase == ph::Connected && peer.LineState != ls::ConferenceMember) {
                        peer.PartnerNode = kNoNode;
                        peer.CmdTimeout = kHoldTimeout;
                        peer.Phase = ph::Releasing;
                        blk.Send(hwcmd::Hold(partner));
                    }
                }
            }
        }
    } else if (rec.Phase == ph::JustTaken) {
        blk.Send(hwcmd::GetNodeStatus(node));
        rec.CmdTimeout = kHoldTimeout;
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
    }
}

void TDefaultHandler::FreeNode(TBLK& blk, int32_t node, int32_t value)
{
    blk.Send(hwcmd::Free(node, static_cast<uint8_t>(value)));
}

void TDefaultHandler::Dial(TBLK&, int32_t, const QByteArray&, int32_t, uint32_t) {}

void TDefaultHandler::SendDigits(TBLK& blk, int32_t node, const QByteArray& text)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.DigitTimer >= 1) {
        rec.PendingDigits += text;
        return;
    }
    QByteArray rest;
    const QByteArray codes = digits::InCallCodes(text, &rest);
    if (!rest.isEmpty()) {
        rec.DigitTimer = kDigitPause;
        rec.PendingDigits = rest;
    }
    if (!codes.isEmpty())
        blk.Send(hwcmd::StoreNumber(node, codes));
}

void TDefaultHandler::SeizeAndDial(TBLK& blk, int32_t node, int32_t other, const QByteArray& text, int32_t extra,
                                   uint32_t category)
{
    TNodeRec& rec = blk.Node(node);
    if (!IsValidNode(other))
        return;
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, Payload(qkDial, node) + IntBytes(int32_t(category)) + IntBytes(extra) + text, 3000);
        Defer(blk, node, ConnectPayload(node, other, kConnectPlain), 3000);
        return;
    }
    if (rec.Phase != ph::Idle)
        return;
    rec.DialDigits = text;
    rec.DialCategory = category;
    rec.DialExtra = extra;
    const QByteArray coded = digits::Code(TrimBlanks(rec.DialDigits));
    rec.DialDigits.clear();
    blk.Send(hwcmd::StoreNumber(node, digits::DialPrefix(category, extra, blk.PercentCategory()) + coded));
    rec.DialStep = 0;
    blk.Send(hwcmd::Connect(other, node));
    rec.Phase = ph::Dialling;
    rec.LineState = ls::Seized;
    rec.CmdTimeout = digits::DialTimeout(coded, ComputedDialTimeout(blk, node)) + 1000;
}

void TDefaultHandler::DialMore(TBLK& blk, int32_t node, const QByteArray& text)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase != ph::Dial5 && rec.Phase != ph::Dial18)
        return;
    if (!text.isEmpty())
        rec.DialDigits = text;
    ReadyForNumber(blk, node);
}

void TDefaultHandler::RepeatCall(TBLK&, int32_t) {}

void TDefaultHandler::VoiceCommand(TBLK& blk, int32_t node, const QByteArray& text, uint8_t keep)
{
    TNodeRec& rec = blk.Node(node);
    // The command body doubles as the deferred item: [22][node][keep][text].
    const QByteArray body = Payload(qkVoice, node) + char(keep) + text;
    if (text.size() < 2) {
        rec.VoiceArg.clear();
        cmdqueue::KeepTakeRequest(rec.CmdQueue);
        ReleaseToHold(blk, node);
        return;
    }
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, body, kVoiceDefer);
        return;
    }
    switch (rec.Phase) {
    case ph::Offered:
    case ph::Seized:
        blk.Send(char(hw::smCommand) + body);
        rec.VoiceArg = text;
        break;
    case ph::AnsweredDial:
    case ph::Ready:
    case ph::Connecting:
        if (IsHeadset(blk, rec.PartnerNode) && blk.ListenMode == 0) {
            blk.StopListening();
            cmdqueue::Prepend(rec.CmdQueue, body, kVoiceDefer);
        } else if (!rec.VoiceArg.isEmpty()) {
            // A prompt is still running: stop it (unless it is meant to stay) and play this next.
            if (!rec.VoiceKeep)
                VoiceCommand(blk, node, QByteArray(), 0);
            cmdqueue::Prepend(rec.CmdQueue, body, kVoiceDefer);
        } else {
            rec.Phase = ph::Voice;
            rec.VoiceKeep = keep != 0 ? 1 : 0;
            rec.LastVoiceCmd = body;
            blk.Send(char(hw::smCommand) + body);
            rec.VoiceArg = text;
            rec.CmdTimeout = kHoldTimeout;
        }
        break;
    case ph::Connected:
        ReleaseToHold(blk, node);
        Defer(blk, node, body, kVoiceDefer);
        break;
    case ph::JustTaken:
        blk.Send(hwcmd::GetNodeStatus(node));
        rec.CmdTimeout = kHoldTimeout;
        rec.Phase = ph::Releasing;
        rec.VoiceArg.clear();
        break;
    default:
        break;
    }
}

void TDefaultHandler::ConnectTo(TBLK& blk, int32_t node, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    const bool promptDone = rec.Phase == ph::Ready && rec.LineState == ls::Voice && rec.VoiceKeep == 0;
    if (rec.CmdTimeout >= 1 && !promptDone) {
        Defer(blk, node, ConnectPayload(node, other, kConnectPlain), kConnectDefer);
        return;
    }
    if (!IsValidNode(other))
        return;
    TNodeRec& peer = blk.Node(other);
    // A busy СЛМ trunk can still be connected: it counts as answered.
    bool mark = false;
    if (IsSLM(blk, node) && rec.Phase == ph::Busy) {
        rec.Phase = ph::AnsweredDial;
        mark = true;
    }
    if (IsSLM(blk, other) && peer.Phase == ph::Busy) {
        rec.Phase = ph::AnsweredDial;
        mark = true;
    }
    switch (rec.Phase) {
    case ph::Offered:
    case ph::AnsweredDial:
    case ph::Ready:
    case ph::Connecting:
    case ph::Connected:
        if (peer.Phase == ph::Seized || peer.Phase == ph::FarFree) {
            blk.Send(hwcmd::Connect(other, node, ConnectFlagFor(blk, other)));
        } else if (peer.Phase != ph::Idle) {
            rec.LinkNode = other;
            if (!mark) {
                rec.CmdTimeout = kConnectTimeout;
                rec.Phase = ph::Connecting;
            }
            peer.LinkNode = node;
            if (peer.CmdTimeout <= 0 || peer.Phase == ph::Connecting) {
                if (!mark) {
                    peer.Phase = ph::Connecting;
                    peer.CmdTimeout = kConnectTimeout;
                }
                blk.Send(hwcmd::Connect(other, node));
            } else {
                blk.RunConnectTo(other, node);
            }
        }
        break;
    case ph::Seized:
    case ph::FarFree:
        if (peer.CmdTimeout > 0)
            blk.RunConnectTo(other, node);
        else
            blk.Send(hwcmd::Connect(other, node, ConnectFlagFor(blk, other)));
        break;
    case ph::Releasing:
        Defer(blk, node, ConnectPayload(node, other, kConnectPlain), kConnectDefer);
        break;
    default:
        break;
    }
}

void TDefaultHandler::ConnectToKeep(TBLK& blk, int32_t node, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    const QByteArray item = ConnectPayload(node, other, kConnectKeep);
    const bool promptDone = rec.Phase == ph::Ready && rec.LineState == ls::Voice && rec.VoiceKeep == 0;
    if (rec.CmdTimeout >= 1 && !promptDone) {
        Defer(blk, node, item, kConnectDefer);
        return;
    }
    if (!IsValidNode(other))
        return;
    TNodeRec& peer = blk.Node(other);
    if (IsSLM(blk, node) && rec.Phase == ph::Busy)
        rec.Phase = ph::AnsweredDial;
    switch (rec.Phase) {
    case ph::Offered:
    case ph::AnsweredDial:
    case ph::Ready:
    case ph::Connecting:
    case ph::Connected:
        if (peer.Phase == ph::Seized || peer.Phase == ph::FarFree) {
            blk.Send(hwcmd::Connect(other, node, 1));
            rec.CmdTimeout = -1;
        } else {
            rec.Phase = ph::Connecting;
            rec.LinkNode = other;
            peer.LinkNode = node;
            if (peer.CmdTimeout <= 0 || peer.Phase == ph::Connecting) {
                rec.LinkNode = kNoNode;
                peer.LinkNode = kNoNode;
                rec.CmdTimeout = -1;
                peer.Phase = ph::Connecting;
                peer.CmdTimeout = -1;
                blk.Send(hwcmd::Connect(other, node, 1));
            } else {
                Defer(blk, node, item, kConnectDefer);
            }
        }
        break;
    case ph::Seized:
    case ph::FarFree:
        if (rec.CmdTimeout > 0) {
            Defer(blk, node, item, kConnectDefer);
            rec.CmdTimeout = 3000;
        } else {
            blk.Send(hwcmd::Connect(other, node, 1));
        }
        break;
    case ph::Releasing:
        Defer(blk, node, item, kConnectDefer);
        break;
    default:
        break;
    }
}

void TDefaultHandler::AddToConference(TBLK& blk, int32_t node, bool listenOnly, int32_t conference)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, Payload(qkAddToConference, node) + IntBytes(conference) + char(listenOnly ? 1 : 0),
              kConferenceDefer);
        return;
    }
    rec.Phase = ph::Conference;
    rec.ConferenceId = conference;
    blk.Send(listenOnly ? hwcmd::AddNodeToConferenceIn(conference, node)
                        : hwcmd::AddNodeToConference(conference, node));
}

void TDefaultHandler::RemoveFromConference(TBLK& blk, int32_t node, int32_t conference)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.CmdTimeout > 0) {
        Defer(blk, node, Payload(qkRemoveFromConference, node) + IntBytes(conference), kConferenceDefer);
        return;
    }
    if (rec.LineState == ls::ConferenceMember)
        rec.LineState = ls::Ready;
    blk.Send(hwcmd::RemoveNodeFromConference(conference, node));
}

void TDefaultHandler::ServiceNotify(TBLK&, int32_t) {}

void TDefaultHandler::MediaCommand(TBLK&, int32_t, int32_t, const QByteArray&, int32_t) {}

void TDefaultHandler::ServiceRequest(TBLK& blk, int32_t node, const QString& list, int32_t value, int32_t sub)
{
    const QStringList entries = commatext::split(list);
    QByteArray packet;
    packet += char(hw::smServiceRequest);
    packet += char(sub);
    packet += IntBytes(node);
    if (sub == 0 && (value == -1 || entries.isEmpty())) {
        blk.Send(packet);
        return;
    }
    packet += char(value);
    for (const QString& entry : entries) {
        bool ok = false;
        const int number = entry.toInt(&ok);
        if (ok)
            packet += IntBytes(number);
    }
    blk.Send(packet);
}
