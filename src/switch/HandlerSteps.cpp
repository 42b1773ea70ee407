#include "HandlerSteps.h"

#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "BLKQueue.h"
#include "IntBytes.h"

namespace cnl {

bool In(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}

bool IsHeadset(const TBLK& blk, int32_t node)
{
    return node >= 0 && node == blk.HeadsetNode;
}

bool ListenedWithConference(const TBLK& blk, int32_t node)
{
    return blk.IsListened(node) && (blk.Node(node).ConferenceId >= 0 || blk.ListenMode != 0);
}

bool Outstanding(const TBLK& blk, int32_t node)
{
    return blk.Node(node).CmdTimeout > 0;
}

uint32_t LineOptions(const TBLK& blk, int32_t node)
{
    return blk.Config(node).LineOptions();
}

bool ComputedDialTimeout(const TBLK& blk, int32_t node)
{
    return (LineOptions(blk, node) & TNodeConfig::kComputedDialTimeout) != 0;
}

bool IsSLM(const TBLK& blk, int32_t node)
{
    return blk.Config(node).TypeName().trimmed() == QStringLiteral("СЛМ");
}

uint8_t ConnectFlagFor(const TBLK& blk, int32_t other)
{
    return dynamic_cast<TMMediaHandler*>(blk.HandlerOf(other)) ? 0 : 1;
}

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QByteArray Payload(uint8_t kind, int32_t node)
{
    return char(kind) + IntBytes(node);
}

QByteArray ConnectPayload(int32_t node, int32_t other, uint8_t sub)
{
    return Payload(qkConnect, node) + IntBytes(other) + char(sub);
}

QByteArray DialPayload(int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    return Payload(qkDial, node) + IntBytes(int32_t(category)) + IntBytes(extra) + digits;
}

void Defer(TBLK& blk, int32_t node, const QByteArray& payload, int32_t value)
{
    // Only a voice text or a number of some 230 characters can outgrow an item; it cannot be
    // replayed, so say so instead of losing it without trace.
    if (!cmdqueue::Append(blk.Node(node).CmdQueue, payload, value))
        blk.Log(QStringLiteral("SYSTEM BLK - node %1: deferred command of kind %2 too long (%3 bytes), dropped")
                    .arg(node)
                    .arg(payload.isEmpty() ? 0 : int(static_cast<uint8_t>(payload[0])))
                    .arg(payload.size()));
}

void RunQueueOf(TBLK& blk, int32_t node)
{
    if (TChanelHandler* h = blk.HandlerOf(node))
        h->RunQueue(blk, node);
}

void OfferCall(TChanelHandler& self, TBLK& blk, int32_t node, int32_t value, bool markIncoming)
{
    TNodeRec& rec = blk.Node(node);
    rec.CmdTimeout = -1;
    rec.CallValue = value;
    rec.LineState = ls::Incoming;
    rec.Phase = ph::Offered;
    if (markIncoming)
        rec.CallDirection = 1;
    self.RunQueue(blk, node);
    blk.OnIncomingCall.Raise(node, value, 0);
}

void TrunkIncomingCall(TChanelHandler& self, TBLK& blk, int32_t node, int32_t value, bool markIncoming)
{
    switch (blk.Node(node).Phase) {
    case ph::Disconnecting:
        self.Disconnect(blk, node);
        break;
    case ph::Offered:
        break;
    default:
        OfferCall(self, blk, node, value, markIncoming);
        break;
    }
}

void TrunkDialStepTimedOut(TChanelHandler& self, TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.DialStep < 2) {
        rec.DialStep = 0;
        self.ReadyForNumber(blk, node);
    } else if (rec.DialStep == 2) {
        self.LineError(blk, node, 1);
    }
}

void TrunkFarEndFree(TChanelHandler& self, TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (rec.Phase == ph::ErrorDisconnected || rec.Phase == ph::FarFree)
        return;
    rec.CmdTimeout = -1;
    // Some trunks stop at the far end's free signal and must be told to go on calling.
    if (rec.LineState == ls::Seized && (LineOptions(blk, node) & TNodeConfig::kRepeatCallOnFree))
        blk.Send(hwcmd::RepeatCall(node));
    rec.LineState = ls::FarFree;
    rec.Phase = ph::FarFree;
    self.RunQueue(blk, node);
    blk.OnFree.Raise(node);
}

void TrunkDial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, DialPayload(node, digits, extra, category), kTrunkDialDefer);
        return;
    }
    if (rec.Phase != ph::Idle) {
        // The line is not where a new call can start: ask the switch where it is.
        blk.Send(hwcmd::GetNodeStatus(node));
        rec.Phase = ph::Disconnecting;
        rec.VoiceArg.clear();
        rec.CmdTimeout = kStatusTimeout;
        return;
    }
    rec.DialDigits = digits;
    rec.DialCategory = category;
    rec.DialExtra = extra;
    const QByteArray coded = digits::Code(rec.DialDigits);
    blk.Send(hwcmd::StoreNumber(node, digits::DialPrefix(category, extra, blk.PercentCategory()) + coded));
    rec.DialDigits.clear();
    rec.DialStep = 0;
    rec.CallDirection = 2;
    blk.Send(hwcmd::Seizure(node));
    rec.Phase = ph::Dialling;
    rec.LineState = ls::Seized;
    rec.CmdTimeout = digits::DialTimeout(coded, ComputedDialTimeout(blk, node)) + kDialGrace;
}

void TrunkRepeatCall(TBLK& blk, int32_t node)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, Payload(qkRepeatCall, node), kRepeatCallDefer);
        return;
    }
    if (rec.Phase == ph::FarFree) {
        blk.Send(hwcmd::RepeatCall(node));
        rec.CmdTimeout = -1;
        return;
    }
    blk.Send(hwcmd::GetNodeStatus(node));
    rec.Phase = ph::JustTaken;
    rec.VoiceArg.clear();
    rec.CmdTimeout = kStatusTimeout;
}

void DialBySwitch(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, DialPayload(node, digits, extra, category), kTrunkDialDefer);
        return;
    }
    rec.DialCategory = category;
    rec.DialExtra = extra;
    blk.Send(hwcmd::RepeatCall(node));
    rec.Phase = ph::Seized;
    rec.LineState = ls::Seized;
    blk.OnLineState.Raise(node, ls::Seized);
    rec.CmdTimeout = -1;
}

void ServiceNotify(TBLK& blk, int32_t node, uint8_t variant)
{
    blk.Send(hwcmd::ServiceNotify(variant, node));
}

} // namespace cnl
