/*
 * Turns floor events into period records, remembering the open periods by kind and two key numbers
 * so that an end can repeat its start's details. A start is sent at once without an end, and the
 * end sends the whole record again. The last operator seen arriving at a workstation stands in
 * where an event names none. Holdings known from an earlier run are matched against the floor's
 * starts, and Settle closes the unmatched ones in one pass.
 */
#include "HistoryRecorder.h"

#include <QUuid>

THistoryRecorder::THistoryRecorder(Sink sink, std::function<QByteArray()> newUid)
    : m_sink(std::move(sink)), m_newUid(newUid ? std::move(newUid) : [] { return QUuid::createUuid().toRfc4122(); })
{
}

void THistoryRecorder::SetConsole(int32_t workstation, int32_t supervisor)
{
    m_console = workstation;
    m_supervisor = supervisor;
}

void THistoryRecorder::SetKnownOpenHoldings(std::vector<THistoryOpenHolding> holdings)
{
    m_known = std::move(holdings);
    // The flags run parallel to m_known by index, and a new list makes Settle due again.
    m_confirmed.assign(m_known.size(), false);
    m_settled = false;
}

void THistoryRecorder::start(THistoryRecord r)
{
    m_open[{int(r.What), r.KeyA, r.KeyB}] = Open{r};
    m_sink(std::move(r));
}

void THistoryRecorder::end(THistoryRecord::Kind kind, int32_t a, int32_t b, int64_t startMs, int64_t endMs,
                           bool startSeen)
{
    const auto it = m_open.find({int(kind), a, b});
    THistoryRecord r;
    if (it != m_open.end()) {
        r = it->second.Start;
        m_open.erase(it);
    } else {
        // Opened before this run (or its start went by unseen): the event names the start.
        r.What = kind;
        r.KeyA = a;
        r.KeyB = b;
        r.StartMs = startMs;
        r.StartSeen = startSeen;
    }
    // A start of 0 means the event names none. One further than the tolerance from the remembered
    // start would not land in that row, so the event's start wins; a smaller difference keeps the
    // start already sent.
    if (startMs != 0 && std::abs(startMs - r.StartMs) > THistoryStore::kSameStartMs) {
        r.StartMs = startMs;
        r.StartSeen = startSeen;
    }
    // A clock set back must not give a negative length: start 10000 with end 9000 is stored as
    // ending at 10000.
    r.EndMs = std::max(endMs, r.StartMs);
    m_sink(std::move(r));
}

void THistoryRecorder::answered(int32_t from, int32_t to, int64_t atMs)
{
    const auto it = m_open.find({int(THistoryRecord::Kind::Intercom), from, to});
    if (it == m_open.end())
        return;
    // The remembered start is changed too, so the end record still carries the answer time.
    it->second.Start.AnsweredMs = atMs;
    m_sink(it->second.Start);
}

void THistoryRecorder::OnFloorEvent(const FloorEvent& e)
{
    using K = FloorEvent::Kind;
    using R = THistoryRecord::Kind;
    if (!m_firstEventMs)
        m_firstEventMs = e.TimeMs;
    // The event's own operator wins, then the last one to arrive at the workstation, then 0 with
    // no name.
    const auto operatorOf = [&](int32_t ws) {
        if (e.OperatorNumber != 0)
            return std::make_pair(e.OperatorNumber, e.OperatorName);
        const auto it = m_operatorAt.find(ws);
        return it != m_operatorAt.end() ? it->second : std::make_pair(int32_t(0), QString());
    };
    switch (e.What) {
    case K::HoldingStarted: {
        THistoryRecord r;
        r.What = R::Holding;
        r.KeyA = e.Node;
        r.KeyB = e.Workstation;
        r.StartMs = e.TimeMs;
        r.StartSeen = e.StartSeen;
        const auto [op, name] = operatorOf(e.Workstation);
        r.Operator = op;
        r.OperatorName = name;
        r.Type = e.NodeType;
        r.Direction = e.NodeDirection;
        r.Headset = e.Headset;
        r.Caller = e.CallerNumber;
        // The start time is not compared: the same node at the same workstation counts as the
        // known holding still going on.
        for (size_t i = 0; i < m_known.size(); ++i) {
            if (m_known[i].Node == e.Node && m_known[i].Workstation == e.Workstation)
                m_confirmed[i] = true;
        }
        start(std::move(r));
        break;
    }
    case K::HoldingEnded:
        end(R::Holding, e.Node, e.Workstation, e.StartMs, e.TimeMs, e.StartSeen);
        break;
    case K::Arrived: {
        m_operatorAt[e.Workstation] = {e.OperatorNumber, e.OperatorName};
        THistoryRecord r;
        r.What = R::Presence;
        r.KeyA = e.Workstation;
        r.KeyB = e.OperatorNumber;
        r.StartMs = e.TimeMs;
        r.Operator = e.OperatorNumber;
        r.OperatorName = e.OperatorName;
        start(std::move(r));
        break;
    }
    case K::Left: {
        // The operator is part of the presence key, so it is looked up before the workstation's
        // entry is erased: with operator 7 remembered at workstation 12, a Left without a number
        // closes the presence 12, 7.
        const int32_t op = e.OperatorNumber != 0 ? e.OperatorNumber : operatorOf(e.Workstation).first;
        end(R::Presence, e.Workstation, op, e.StartMs, e.TimeMs, true);
        m_operatorAt.erase(e.Workstation);
        break;
    }
    case K::RecordingOn:
    case K::RecordingWaitOn: {
        THistoryRecord r;
        r.What = R::Recording;
        r.KeyA = e.Workstation;
        // The state is part of the key, so a recorded and a waiting period can be open at one
        // workstation together.
        r.KeyB = e.What == K::RecordingOn ? THistoryRecord::kRecorded : THistoryRecord::kWaiting;
        r.StartMs = e.TimeMs;
        r.Operator = operatorOf(e.Workstation).first;
        start(std::move(r));
        break;
    }
    case K::RecordingOff:
    case K::RecordingWaitOff:
        end(R::Recording, e.Workstation,
            e.What == K::RecordingOff ? THistoryRecord::kRecorded : THistoryRecord::kWaiting, e.StartMs, e.TimeMs,
            true);
        break;
    case K::IntercomStarted: {
        THistoryRecord r;
        r.What = R::Intercom;
        r.KeyA = e.Workstation;
        r.KeyB = e.Peer;
        r.StartMs = e.TimeMs;
        start(std::move(r));
        break;
    }
    case K::IntercomAnswered:
        answered(e.Workstation, e.Peer, e.TimeMs);
        break;
    case K::IntercomEnded:
        end(R::Intercom, e.Workstation, e.Peer, e.StartMs, e.TimeMs, true);
        break;
    }
    // Runs after the event is handled, so a start arriving exactly 15000 ms after the first event
    // still confirms its holding.
    Settle(e.TimeMs);
}

void THistoryRecorder::Settle(int64_t nowMs)
{
    // Without a floor event nothing is known of the floor, so no holding is ended however much
    // time passes.
    if (m_settled || !m_firstEventMs || nowMs - *m_firstEventMs < kSettleMs)
        return;
    m_settled = true;
    for (size_t i = 0; i < m_known.size(); ++i) {
        if (m_confirmed[i])
            continue;
        const THistoryOpenHolding& h = m_known[i];
        if (m_open.count({int(THistoryRecord::Kind::Holding), h.Node, h.Workstation}))
            continue;
        THistoryRecord r;
        r.What = THistoryRecord::Kind::Holding;
        r.KeyA = h.Node;
        r.KeyB = h.Workstation;
        r.StartMs = h.StartMs;
        r.StartSeen = h.StartSeen;
        // With the first event at 100000, a holding from 90000 ends at 100000 and one from 105000
        // ends at its own start.
        r.EndMs = std::max(*m_firstEventMs, h.StartMs);
        m_sink(std::move(r));
    }
}

void THistoryRecorder::RecordAlert(THistoryRecord alert)
{
    alert.What = THistoryRecord::Kind::Alert;
    alert.Console = m_console;
    m_sink(std::move(alert));
}

void THistoryRecorder::RecordAction(int64_t timeMs, const QString& action, int32_t workstation,
                                    const QByteArray& detail)
{
    THistoryRecord r;
    r.What = THistoryRecord::Kind::Action;
    r.StartMs = timeMs;
    // A fresh id for the call keeps two equal actions apart even within one millisecond.
    r.Uid = m_newUid();
    r.Action = action;
    r.Supervisor = m_supervisor;
    r.Console = m_console;
    r.Workstation = workstation;
    r.Detail = detail;
    m_sink(std::move(r));
}
