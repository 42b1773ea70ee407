// The supervisor's headset: what it is connected to, listening conferences and the operator
// connection.
#include "BLK.h"

#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "BLKQueue.h"
#include "HandlerSteps.h"
#include "HardwareNames.h"
#include "IntBytes.h"

#include <QList>
#include <QScopedValueRollback>

namespace {

// Queue kinds the headset keeps for itself; its handler replays them.
constexpr uint8_t kConnectPair = cnl::qkConnectPair;
constexpr uint8_t kStopListening = cnl::qkStopListening;
constexpr uint8_t kListenRequest = cnl::qkListenRequest;

constexpr uint32_t kReleasedBit = 0x80000000u;

QByteArray ListenRequest(int32_t a, int32_t b, uint8_t mode)
{
    return char(kListenRequest) + IntBytes(a) + IntBytes(b) + char(mode);
}

QList<int32_t> NodeList(const QByteArray& packed)
{
    QList<int32_t> nodes;
    for (qsizetype pos = 0; pos + 4 <= packed.size(); pos += 4)
        nodes.append(ReadIntBytes(packed, pos));
    return nodes;
}

QByteArray PackNodes(const QList<int32_t>& nodes)
{
    QByteArray packed;
    for (int32_t node : nodes)
        packed += IntBytes(node);
    return packed;
}

bool ReadyOrConnected(const TNodeRec& rec)
{
    return rec.LineState == ls::Ready || rec.LineState == ls::Connected;
}

} // namespace

void TBLK::StopListening()
{
    auto guard = Lock();
    if (!IsValidNode(HeadsetNode))
        return;
    // Releasing a listened node runs its handler, which stops the listening of a node it finds
    // listened: the stop under way is that very stop.
    if (m_stoppingListening)
        return;
    const QScopedValueRollback stopping(m_stoppingListening, true);
    if (!IsMine(HeadsetNode)) {
        // The headset is held elsewhere: neither the switch nor the server is asked to end a
        // connection of a headset this workstation no longer has. A listening conference is the
        // switch's own resource and goes all the same.
        EndListenConference();
        return;
    }
    TNodeRec& headset = m_nodes[HeadsetNode];
    if (headset.CmdTimeout > 0) {
        cmdqueue::Append(headset.CmdQueue, QByteArray(1, char(kStopListening)), kListenTimeout);
        return;
    }
    const int32_t a = ListenNodeA;
    const int32_t b = ListenNodeB;
    const bool pair = IsValidNode(a) && IsValidNode(b) && m_nodes[a].PartnerNode == b && m_nodes[b].PartnerNode == a;

    if (ListenConference == -1) {
        if (IsValidNode(a)) {
            if (ListenMode != 0)
                OperConnect(kNoNode);
            else if (m_nodes[a].LineState != ls::ConferenceMember)
                ReleaseLink(a);
        }
        ReleaseLink(HeadsetNode);
    } else {
        PendingListenA = kNoNode;
        PendingListenB = kNoNode;
        Send(hwcmd::DestroyConference(ListenConference));
        ListenStep = 6;
        if (pair) {
            // Once the conference is gone the two parties are put back together.
            cmdqueue::AppendBarrier(m_nodes[a].CmdQueue);
            cmdqueue::AppendBarrier(m_nodes[b].CmdQueue);
            cmdqueue::Append(headset.CmdQueue, char(kConnectPair) + IntBytes(a) + IntBytes(b), kListenTimeout);
        }
        headset.CmdTimeout = kListenTimeout;
    }
    Send(hwcmd::EndIntercom());
}

void TBLK::ForgetListenedNodes()
{
    auto guard = Lock();
    QList<int32_t> marked = NodeList(ConfMembers);
    for (int32_t node : {ListenNodeA, ListenNodeB})
        if (!marked.contains(node))
            marked.append(node);
    ConfMembers.clear();
    ConfMine.clear();
    PendingListenA = kNoNode;
    PendingListenB = kNoNode;
    for (int32_t node : marked) {
        if (!IsValidNode(node))
            continue;
        // What marks a node as listened with a conference, and the tie between the two parties
        // the conference made: left behind, they would have the next release of either party stop
        // a listening that no longer exists.
        TNodeRec& rec = m_nodes[node];
        rec.ConferenceId = -1;
        if (marked.contains(rec.LinkNode))
            rec.LinkNode = kNoNode;
    }
    for (int32_t* listened : {&ListenNodeA, &ListenNodeB}) {
        const int32_t was = std::exchange(*listened, kNoNode);
        if (was >= 0)
            OnHeadsetLink.Raise(was, 0);
    }
}

void TBLK::OperConnect(int32_t node, bool withFlag)
{
    auto guard = Lock();
    if (!(node < 0 || IsMine(node)) || !IsValidNode(HeadsetNode))
        return;
    TNodeRec& headset = m_nodes[HeadsetNode];
    if (headset.CmdTimeout > 0) {
        QByteArray payload = char(cmdqueue::kOperConnect) + IntBytes(HeadsetNode) + IntBytes(node);
        if (withFlag)
            payload += char(1);
        cmdqueue::Append(headset.CmdQueue, payload, kListenTimeout);
        return;
    }
    if (node == kNoNode && !withFlag) {
        headset.CmdTimeout = kListenTimeout;
        headset.Phase = ph::Releasing;
        Send(hwcmd::OperConnect(HeadsetNode));
        return;
    }
    Send(hwcmd::OperConnect(HeadsetNode, node, withFlag));
}

void TBLK::ListenTo(int32_t a, int32_t b, uint8_t mode)
{
    auto guard = Lock();
    // A request that waited on the headset's queue may come due after the headset has gone to
    // another workstation; nothing is built on a headset this workstation does not hold.
    if (!IsValidNode(HeadsetNode) || !IsMine(HeadsetNode))
        return;
    TNodeRec& headset = m_nodes[HeadsetNode];
    if (headset.CmdTimeout > 0) {
        cmdqueue::Append(headset.CmdQueue, ListenRequest(a, b, mode), kListenTimeout);
        return;
    }
    if (ListenNodeA >= 0) {
        const bool samePair = (a == ListenNodeA && b == ListenNodeB) || (a == ListenNodeB && b == ListenNodeA);
        if (!samePair || mode != ListenMode) {
            StopListening();
            cmdqueue::Append(headset.CmdQueue, ListenRequest(a, b, mode), kListenTimeout);
        }
        return;
    }
    if (b < 0) {
        if (mode != 0)
            OperConnect(a);
        else if (b == -2)
            OperConnect(a, true);
        else if (IsValidNode(a))
            RunConnectTo(HeadsetNode, a);
        return;
    }
    if (!IsValidNode(a) || !IsValidNode(b))
        return;
    TNodeRec& ra = m_nodes[a];
    TNodeRec& rb = m_nodes[b];
    if (!ReadyOrConnected(ra) || !ReadyOrConnected(rb) || ra.PartnerNode != b || rb.PartnerNode != a)
        return;

    if (ListenConference < 0) {
        Send(hwcmd::CreateConference(HeadsetNode, NextConfTag()));
        ListenStep = 1;
        for (TNodeRec* rec : {&ra, &rb, &headset}) {
            rec->Phase = ph::Conference;
            rec->CmdTimeout = kListenTimeout;
        }
        // Replayed when the conference exists, to add the members.
        cmdqueue::Append(headset.CmdQueue, ListenRequest(a, b, mode), kListenTimeout);
        return;
    }
    const int32_t c = ListenConference;
    Send(hwcmd::AddNodeToConference(c, a));
    Send(hwcmd::AddNodeToConference(c, b));
    Send(mode != 0 ? hwcmd::AddNodeToConferenceIn(c, HeadsetNode) : hwcmd::AddNodeToConference(c, HeadsetNode));
    ra.LinkNode = b;
    rb.LinkNode = a;
    ListenMode = mode;
    ListenStep = 4;
    for (TNodeRec* rec : {&ra, &rb, &headset}) {
        rec->Phase = ph::Conference;
        rec->CmdTimeout = kListenTimeout;
    }
    headset.CmdQueue.clear();
    cmdqueue::Append(headset.CmdQueue, char(kConnectPair) + IntBytes(a) + IntBytes(b), kListenTimeout);
    cmdqueue::AppendBarrier(headset.CmdQueue);
}

void TBLK::ConferenceReport(QByteArrayView packet)
{
    const auto raw = static_cast<uint32_t>(ReadIntBytes(packet, 2));
    const bool released = (raw & kReleasedBit) != 0;
    const auto conference = static_cast<int32_t>(raw & ~kReleasedBit);
    QList<int32_t> members;
    for (qsizetype pos = 8; pos + 4 <= packet.size(); pos += 4)
        members.append(ReadIntBytes(packet, pos));

    TNodeRec* headset = IsValidNode(HeadsetNode) ? &m_nodes[HeadsetNode] : nullptr;
    TChanelHandler* headsetHandler = HandlerOf(HeadsetNode);
    auto headsetReady = [&] {
        if (!headset)
            return;
        headset->CmdTimeout = -1;
        headset->Phase = ph::Ready;
        headset->LineState = ls::Ready;
        OnLineState.Raise(HeadsetNode, ls::Ready);
        if (headsetHandler)
            headsetHandler->RunQueue(*this, HeadsetNode);
    };

    if (ListenConference < 0 && ListenStep == 1 && !released) {
        ListenConference = conference;
        ListenStep = 3;
        ConfMembers.clear();
        ConfMine.clear();
        headsetReady();
        return;
    }
    if (conference != ListenConference) {
        // A conference this workstation does not know of is left over from an earlier run.
        if (!released)
            Send(hwcmd::DestroyConference(conference));
        return;
    }
    const int m = MemberUpdate(released ? QList<int32_t>{} : members);
    if (released) {
        ListenConference = -1;
        ConfMembers.clear();
        ConfMine.clear();
        ListenStep = 0;
        headsetReady();
    } else if (ListenStep == 4 && m == 3) {
        ListenStep = 5;
        if (headset) {
            headset->CmdTimeout = -1;
            cmdqueue::DropToBarrier(headset->CmdQueue);
            if (headsetHandler)
                headsetHandler->RunQueue(*this, HeadsetNode);
        }
    } else if (ListenStep == 6 && m == 0) {
        if (headset)
            headset->CmdTimeout = 4000;
        ListenStep = 2;
        Send(hwcmd::DestroyConference(conference));
    } else if ((ListenStep == 5 && m != 3) || (ListenStep == 3 && m != 0)) {
        Send(hwcmd::DestroyConference(conference));
    }
}

int TBLK::MemberUpdate(const QList<int32_t>& members)
{
    const QList<int32_t> oldMembers = NodeList(ConfMembers);
    QList<int32_t> mine;
    for (int32_t node : members) {
        if (IsMine(node))
            mine.append(node);
    }
    ConfMine = PackNodes(mine);
    const int m = int(mine.size());

    if (oldMembers.size() == 3 && mine.isEmpty()) {
        // The conference left us: give each party back the state it had before.
        ConfMembers.clear();
        ListenNodeA = kNoNode;
        ListenNodeB = kNoNode;
        for (int32_t node : oldMembers) {
            if (!IsValidNode(node))
                continue;
            TNodeRec& rec = m_nodes[node];
            rec.ConferenceId = -1;
            rec.LinkNode = kNoNode;
            if (node == HeadsetNode)
                continue;
            rec.CmdTimeout = 1000;
            OnHeadsetLink.Raise(node, 0);
            switch (rec.LineState) {
            case ls::Connected:
                rec.LineState = ls::Ready;
                rec.Phase = ph::Ready;
                OnLineState.Raise(node, ls::Ready);
                break;
            case ls::Incoming:
            case 8:
            case ls::Answered:
                rec.Phase = ph::Ready;
                rec.LineState = ls::Ready;
                OnLineState.Raise(node, ls::Ready);
                break;
            case ls::Busy:
                OnBusy.Raise(node, 0);
                break;
            case ls::FarFree:
                OnFree.Raise(node);
                break;
            case ls::LineError:
                OnLineError.Raise(node, rec.ReleaseCause);
                break;
            default:
                OnLineState.Raise(node, rec.LineState);
                break;
            }
            if (TChanelHandler* h = HandlerOf(node))
                h->RunQueue(*this, node);
        }
        return m;
    }

    if (m == 3 && oldMembers.isEmpty()) {
        ConfMembers = PackNodes(mine);
        if (!mine.contains(HeadsetNode))
            return -1;
        ListenNodeA = kNoNode;
        ListenNodeB = kNoNode;
        m_nodes[HeadsetNode].ConferenceId = ListenConference;
        for (int32_t node : mine) {
            m_nodes[node].ConferenceId = ListenConference;
            if (node == HeadsetNode)
                continue;
            if (ListenNodeA < 0)
                ListenNodeA = node;
            else if (ListenNodeB < 0)
                ListenNodeB = node;
        }
        if (ListenNodeA >= 0 && ListenNodeB >= 0) {
            const int32_t a = ListenNodeA;
            const int32_t b = ListenNodeB;
            for (auto [self, partner] : {std::pair{a, b}, std::pair{b, a}}) {
                TNodeRec& rec = m_nodes[self];
                rec.Phase = ph::Connected;
                rec.LineState = ls::Connected;
                rec.PartnerNode = partner;
                rec.LinkNode = kNoNode;
                rec.CmdTimeout = -1;
            }
            OnLineState.Raise(a, ls::Connected);
            OnLineState.Raise(b, ls::Connected);
            OnHeadsetLink.Raise(a, 1);
            OnHeadsetLink.Raise(b, 1);
            for (int32_t node : {a, b}) {
                if (TChanelHandler* h = HandlerOf(node))
                    h->RunQueue(*this, node);
            }
        }
    }
    return m;
}
