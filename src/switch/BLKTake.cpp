// Taking and releasing nodes: requests (server message 7), results (107) and the owner table (111).
#include "BLK.h"

#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "BLKQueue.h"
#include "IntBytes.h"

void TBLK::LogTake(const char* outcome, int32_t node, int32_t mode, int32_t cause)
{
    if (!OnLog.Assigned())
        return;
    OnLog.Raise(QStringLiteral("SYSTEM BLK - TAKE NODE CMD [Node=%1,Mode=%2,Cause=%3] -> %4")
                    .arg(node)
                    .arg(mode)
                    .arg(cause)
                    .arg(QLatin1String(outcome)));
}

void TBLK::TakeNode(int32_t node, int32_t mode, int32_t cause)
{
    auto guard = Lock();
    if (!IsValidNode(node))
        return;
    if (mode == 0 && IsFree(node)) {
        LogTake("Already FREE", node, mode, cause);
        OnTakeResult.Raise(node, 0, -1);
        return;
    }
    if (mode == 1 && IsMine(node)) {
        LogTake("Already MY", node, mode, cause);
        OnTakeResult.Raise(node, 1, OwnWorkstationId);
        return;
    }

    TNodeRec& rec = m_nodes[node];
    TTakeRecord request;
    request.node = node;
    request.mode = static_cast<uint8_t>(mode);
    request.owner = OwnWorkstationId;
    request.cause = cause;
    request.info = 0;
    request.paramA = rec.TakeParamA;
    request.paramB = rec.TakeParamB;

    if (rec.CmdTimeout <= 0 || mode == 1 || mode == 3 || BlkLost) {
        if (IsListened(node))
            StopListening();
        rec.CmdTimeout = kTakeTimeout;
        LogTake("SEND", node, mode, cause);
        Send(hwcmd::TakeRequest(request.Pack()));
        rec.LastActivity = TickCount();
        return;
    }
    LogTake("QUEUED", node, mode, cause);
    cmdqueue::Append(rec.CmdQueue, char(cmdqueue::kTakeRequest) + request.Pack(), -1);
}

void TBLK::HandleTakeResultMessage(QByteArrayView packet)
{
    TTakeRecord record;
    if (packet.size() < 1 + TTakeRecord::kShortSize || !TTakeRecord::Parse(packet.sliced(1), record))
        return;
    HandleTakeResult(record);
}

void TBLK::EndListenConference()
{
    auto guard = Lock();
    // Asked once: a second request while the first is on its way adds nothing.
    if (ListenConference >= 0 && ListenStep != 2) {
        Send(hwcmd::DestroyConference(ListenConference));
        ListenStep = 2;
    }
    ForgetListenedNodes();
}

void TBLK::HandleTakeResult(const TTakeRecord& record)
{
    auto guard = Lock();
    const int32_t node = record.node;
    if (!IsValidNode(node))
        return;
    TNodeRec& rec = m_nodes[node];
    rec.CmdTimeout = -1;
    switch (record.mode) {
    case 0:
        rec.Owner = -1;
        rec.TakeCause = record.cause;
        rec.TakeInfo = record.info;
        if (record.cause == 0) {
            if (TChanelHandler* h = HandlerOf(node))
                h->ResetNode(*this, node);
        }
        break;
    case 1:
        rec.Owner = record.owner;
        rec.TakeCause = record.cause;
        rec.TakeInfo = record.info;
        if (record.owner == OwnWorkstationId) {
            rec.TakeCause = 0;
            rec.Phase = ph::JustTaken;
            rec.CmdTimeout = kStatusTimeout;
            Send(hwcmd::GetNodeStatus(node));
        }
        rec.TakeParamA = record.paramA;
        rec.TakeParamB = record.paramB;
        break;
    case 3:
        rec.Owner = record.owner;
        rec.TakeCause = record.cause;
        rec.TakeInfo = record.info;
        if (record.cause < 0)
            rec.Phase = ph::Idle;
        break;
    case 4:
        rec.Owner = -1;
        rec.TakeCause = record.cause;
        rec.TakeInfo = record.info;
        break;
    case 5:
        rec.Owner = -1;
        rec.TakeCause = 0;
        rec.TakeInfo = record.info;
        rec.Phase = ph::Ready;
        rec.LineState = ls::Ready;
        break;
    case 6:
        rec.Owner = record.owner;
        rec.TakeCause = 0;
        rec.TakeInfo = record.info;
        break;
    default:
        rec.Owner = record.owner;
        rec.TakeCause = -100;
        rec.TakeInfo = record.info;
        if (record.cause < 0)
            rec.Phase = ph::Idle;
        break;
    }

    if (node == HeadsetNode) {
        if (IsFree(node)) {
            EndListenConference();
            if (rec.TakeCause == 0)
                TakeNode(HeadsetNode, 1, 0);
        } else if (IsMine(node)) {
            BlkLost = false;
            rec.TakeCause = 0;
            ListenNodeA = kNoNode;
            ListenNodeB = kNoNode;
            if (TChanelHandler* h = HandlerOf(node))
                h->ResetNode(*this, node);
            rec.LastActivity = TickCount();
        } else {
            EndListenConference();
        }
    }
    OnTakeResult.Raise(node, record.mode, record.owner);
}

void TBLK::ApplyOwnerTable(QByteArrayView packet)
{
    if (packet.size() < kOwnerTableSize)
        return;
    auto guard = Lock();
    constexpr int32_t kBlockedMark = 0x4000;
    constexpr int32_t kOwnerBits = 0x3FFF;
    for (int32_t node = 0; node < kNodeCount; ++node) {
        int32_t entry = ReadIntBytes(packet, 4 + 4 * qsizetype(node));
        TNodeRec& rec = m_nodes[node];
        if (entry > 0) {
            if (entry & kBlockedMark)
                rec.TakeCause = -3;
            entry &= kOwnerBits;
        }
        rec.Owner = entry;
    }
    TakeNode(HeadsetNode, 1, 0);
}
