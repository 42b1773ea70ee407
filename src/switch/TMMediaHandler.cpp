// Media channels (ММедиа): numbers are raw hexadecimal values, and the channel carries modem
// data besides calls.
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

#include <algorithm>

using namespace cnl;

namespace {

// Dialling text to one value per hexadecimal digit; anything else is not part of the number.
QByteArray HexValues(const QByteArray& text)
{
    QByteArray values;
    for (const char ch : text) {
        if (ch >= '0' && ch <= '9')
            values += char(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            values += char(ch - 'A' + 10);
    }
    return values;
}

} // namespace

void TMMediaHandler::NumberReceived(TBLK& blk, int32_t node, const QByteArray& text)
{
    QByteArray number;
    for (const char ch : text)
        number += QByteArray::number(static_cast<uint8_t>(ch), 16).toUpper();
    blk.OnNumber.Raise(node, number);
}

void TMMediaHandler::ModemOperation(TBLK& blk, int32_t node, int32_t count, const QByteArray& data, int32_t value)
{
    blk.OnModemOperation.Raise(node, value, count, data);
}

void TMMediaHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TNodeRec& rec = blk.Node(node);
    if (Outstanding(blk, node)) {
        Defer(blk, node, DialPayload(node, digits, extra, category), kTrunkDialDefer);
        return;
    }
    if (rec.Phase != ph::Idle) {
        blk.Send(hwcmd::GetNodeStatus(node));
        rec.Phase = ph::Disconnecting;
        rec.VoiceArg.clear();
        rec.CmdTimeout = kStatusTimeout;
        return;
    }
    // The values stay in DialDigits: they are the channel's number for as long as the call lasts.
    rec.DialDigits = HexValues(digits);
    blk.Send(hwcmd::StoreNumber(node, rec.DialDigits));
    rec.DialStep = 0;
    rec.CallDirection = 2;
    blk.Send(hwcmd::Seizure(node));
    rec.Phase = ph::Dialling;
    rec.LineState = ls::Seized;
    rec.CmdTimeout = digits::DialTimeout(rec.DialDigits, ComputedDialTimeout(blk, node)) + kDialGrace;
}

void TMMediaHandler::ConnectTo(TBLK& blk, int32_t node, int32_t other)
{
    TNodeRec& rec = blk.Node(node);
    const bool promptDone = rec.Phase == ph::Ready && rec.LineState == ls::Voice && rec.VoiceKeep == 0;
    if (Outstanding(blk, node) && !promptDone) {
        Defer(blk, node, ConnectPayload(node, other, kConnectPlain), kConnectDefer);
        return;
    }
    if (!IsValidNode(other))
        return;
    if (IsSLM(blk, node) && rec.Phase == ph::Busy)
        rec.Phase = ph::AnsweredDial;
    TNodeRec& peer = blk.Node(other);
    if (!In(rec.Phase,
            {ph::Offered, ph::Seized, ph::FarFree, ph::AnsweredDial, ph::Ready, ph::Connecting, ph::Connected}) ||
        peer.Phase == ph::Idle)
        return;
    rec.Phase = ph::Connecting;
    rec.CmdTimeout = kConnectTimeout;
    rec.LinkNode = other;
    peer.LinkNode = node;
    if (peer.CmdTimeout <= 0 || peer.Phase == ph::Connecting) {
        rec.LinkNode = kNoNode;
        peer.LinkNode = kNoNode;
        peer.Phase = ph::Connecting;
        peer.CmdTimeout = kConnectTimeout;
        blk.Send(hwcmd::Connect(other, node));
    } else {
        blk.RunConnectTo(other, node);
    }
}

void TMMediaHandler::MediaCommand(TBLK& blk, int32_t node, int32_t length, const QByteArray& data, int32_t value)
{
    // The caller's length never reaches past the data it handed over.
    const qsizetype count = std::clamp<qsizetype>(length, 0, data.size());
    blk.Send(hwcmd::ModemOperation(node, static_cast<uint8_t>(value), data.left(count)));
}
