/*
 * Keeps the state of the floor and tells others when it changes. Server packets set the owner and
 * configuration of nodes, and workstation lists set presence, recording and intercom calls; each
 * input is compared with the stored state and just the differences are reported. Subscribers get
 * events with times and operators, observers get a notice that some state has to be read again.
 * The owner of a node and an open holding are separate things: a node can still name a workstation
 * that has left, with no holding open. While one of the two resync flags is up, what first appears
 * is reported with its start not seen.
 */
#include "FloorTracker.h"

#include "BLKTypes.h"
#include "IntBytes.h"

#include <QDateTime>
#include <algorithm>

namespace {

constexpr uint8_t kNodeConfigCode = 14;
constexpr uint8_t kTakeResultCode = 107;
constexpr uint8_t kOwnerTableCode = 111;
// The owner table: the code byte, three bytes not used, then one entry per node.
constexpr qsizetype kOwnerTableHeader = 4;

const std::set<int32_t>& NoNodes()
{
    // Gives HeldBy something lasting to refer to for a workstation that holds nothing.
    static const std::set<int32_t> none;
    return none;
}

} // namespace

TFloorTracker::TFloorTracker(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

int TFloorTracker::Subscribe(Subscriber subscriber)
{
    // The id is used before it is raised. Observe draws from the same counter, so an id is unique
    // across both kinds.
    m_subscribers.emplace(m_nextId, std::move(subscriber));
    return m_nextId++;
}

void TFloorTracker::Unsubscribe(int id)
{
    m_subscribers.erase(id);
}

int TFloorTracker::Observe(Observer observer)
{
    m_observers.emplace(m_nextId, std::move(observer));
    return m_nextId++;
}

void TFloorTracker::Unobserve(int id)
{
    m_observers.erase(id);
}

namespace {

// Calls every entry in id order. An entry may unsubscribe itself or another while it runs, so each
// is called through a copy and the walk goes on from the next id; a failure inside one is that
// subscriber's own and the others are still called.
template <class Map, class... Args> void CallEach(const Map& entries, const Args&... args)
{
    for (auto it = entries.begin(); it != entries.end();) {
        const int id = it->first;
        const auto call = it->second;
        try {
            call(args...);
        } catch (...) {
        }
        // Looking up the next id avoids using an iterator whose entry the call may have erased. An
        // entry added during the walk has a higher id and is therefore still reached.
        it = entries.upper_bound(id);
    }
}

} // namespace

void TFloorTracker::Emit(const FloorEvent& e)
{
    CallEach(m_subscribers, e);
}

void TFloorTracker::Notify(Change change, int32_t node)
{
    CallEach(m_observers, change, node);
}

// Replaces the earlier set. The starts are used up by holdings that open while the floor is
// re-synchronising, and those left over are ended after the first full owner table, so they have
// to be set before that table arrives.
void TFloorTracker::SetKnownStarts(const std::vector<KnownStart>& starts)
{
    m_known.clear();
    for (const KnownStart& k : starts)
        if (IsValidNode(k.Node) && k.Workstation > 0)
            m_known[k.Node] = k;
}

// Holdings that are already open keep the headset mark they got when they opened.
void TFloorTracker::SetHeadsetNode(int32_t node)
{
    m_headsetNode = node;
}

bool TFloorTracker::IsHeadset(int32_t node) const
{
    // The headsets' channel type, as the switch's type registry names it.
    return node == m_headsetNode || m_nodes[size_t(node)].Type.compare(u"гарнитура", Qt::CaseInsensitive) == 0;
}

// The number may become known after the node was taken, so the open holdings are asked again. An
// empty answer does not wipe a known number. A new one goes out as a node notice, not as an event;
// the event that ends the holding carries it.
void TFloorTracker::RefreshCallers()
{
    if (!m_callerReader)
        return;
    for (const auto& [owner, nodes] : m_held)
        for (int32_t node : nodes) {
            Node& n = m_nodes[size_t(node)];
            if (!n.Open)
                continue;
            const QByteArray caller = m_callerReader(node);
            if (!caller.isEmpty() && caller != n.CallerNumber) {
                n.CallerNumber = caller;
                Notify(Change::Node, node);
            }
        }
}

// Returns true when the packet was understood and applied; an empty, too short or unknown one
// gives false and changes nothing.
bool TFloorTracker::ApplyServerMessage(QByteArrayView packet)
{
    if (packet.isEmpty())
        return false;
    switch (uint8_t(packet[0])) {
    case kNodeConfigCode: {
        if (packet.size() < 1 + TNodeConfig::kSize)
            return false;
        TNodeConfig config;
        // The record starts after the code byte, which is why the size test above asks for one
        // byte more.
        std::copy_n(reinterpret_cast<const uint8_t*>(packet.data()) + 1, TNodeConfig::kSize, config.bytes.begin());
        const int32_t node = config.Node();
        if (!IsValidNode(node))
            return false;
        // A node that is not configured gets empty names, which also clears those of an earlier
        // configuration.
        if (config.IsConfigured())
            SetNodeConfig(node, config.TypeName().trimmed(), config.DirName().trimmed());
        else
            SetNodeConfig(node, QString(), QString());
        return true;
    }
    case kTakeResultCode: {
        TTakeRecord record;
        if (!TTakeRecord::Parse(packet.sliced(1), record))
            return false;
        return ApplyTakeResult(record.node, record.mode, record.owner);
    }
    case kOwnerTableCode:
        return ApplyOwnerTable(packet);
    default:
        return false;
    }
}

bool TFloorTracker::ApplyOwnerTable(QByteArrayView packet)
{
    // A short table is refused before any node is touched, so a table is applied whole or not at
    // all.
    if (packet.size() < kOwnerTableHeader + 4 * qsizetype(kNodeCount))
        return false;
    for (int32_t node = 0; node < kNodeCount; ++node) {
        // Four bytes per node after the header: the entry of node 3 starts at 4 + 4 * 3 = 16.
        int32_t entry = ReadIntBytes(packet, kOwnerTableHeader + 4 * node);
        bool blocked = false;
        // Negative entries mean no owner and are passed on as they are. In a value such as -1
        // every bit is set, so testing it for the blocked bit would make a free node look blocked.
        if (entry > 0) {
            blocked = (entry & kBlockedBit) != 0;
            entry &= kOwnerMask;
        }
        SetOwner(node, entry, blocked);
    }
    // The whole floor is known again: what changed in the gap has been read as unseen.
    if (m_resync) {
        // Lowered after the loop, so every holding opened by this table counted as unseen and
        // could take up its known start.
        m_resync = false;
        EndKnownStarts();
    }
    return true;
}

bool TFloorTracker::ApplyTakeResult(int32_t node, int32_t mode, int32_t owner)
{
    if (!IsValidNode(node))
        return false;
    // The node table's reading of a result's mode: released, refused and reset results leave the
    // node free; every other mode gives it to the owner named. A result is the moment itself, so
    // its change is seen even while the floor is re-synchronising.
    const bool resync = std::exchange(m_resync, false);
    switch (mode) {
    case 0:
    case 4:
    case 5:
        SetOwner(node, -1, false);
        break;
    default:
        SetOwner(node, owner, false);
        break;
    }
    m_resync = resync;
    return true;
}

// Table entries and take results both end up here. It closes the old holding, moves the node
// between the sets in m_held, opens the new holding and then notifies. An entry equal to the
// stored state returns early, so a repeated table causes no events.
void TFloorTracker::SetOwner(int32_t node, int32_t owner, bool blocked)
{
    if (!IsValidNode(node))
        return;
    Node& n = m_nodes[size_t(node)];
    if (n.Owner == owner && n.Blocked == blocked)
        return;
    if (n.Owner != owner) {
        // Has to run while Owner still names the previous workstation, since the event is filled
        // from the node.
        if (n.Open)
            CloseHolding(node);
        if (n.Owner > 0) {
            auto it = m_held.find(n.Owner);
            if (it != m_held.end()) {
                it->second.erase(node);
                // An emptied set is removed, so an entry in m_held means that the workstation
                // holds at least one node.
                if (it->second.empty()) {
                    m_held.erase(it);
                    // Holding nothing, it has nothing left to be away from.
                    m_departed.remove(n.Owner);
                }
            }
        }
        n.Owner = owner;
        // Covers the cases in which no holding opens: a free node, or an owner that has left.
        // OpenHolding sets these fields again for the rest.
        n.Since = m_clock();
        n.StartSeen = true;
        if (owner > 0) {
            m_held[owner].insert(node);
            // The server may go on naming a workstation that has left. The node is then listed
            // under it without an open holding, and UpdatePresence opens one when the workstation
            // comes back.
            if (!m_departed.contains(owner))
                OpenHolding(node, !m_resync);
        }
    }
    n.Blocked = blocked;
    // Comes last, so observers read the finished state. A change of the blocked mark alone reaches
    // them without any event.
    Notify(Change::Node, node);
}

// Reads everything from the node as it stands, so it has to be called after the fields are set at
// a start and before they are reset at an end.
FloorEvent TFloorTracker::HoldingEvent(FloorEvent::Kind kind, int32_t node) const
{
    const Node& n = m_nodes[size_t(node)];
    FloorEvent e;
    e.What = kind;
    // A start carries its own time, which for a resumed holding lies in the past; an end carries
    // the present time.
    e.TimeMs = kind == FloorEvent::Kind::HoldingStarted ? n.Since : m_clock();
    e.StartMs = n.Since;
    e.Workstation = n.Owner;
    e.OperatorNumber = n.OperatorNumber;
    e.OperatorName = n.OperatorName;
    e.Node = node;
    e.NodeType = n.Type;
    e.NodeDirection = n.Direction;
    e.StartSeen = n.StartSeen;
    e.Headset = n.Headset;
    e.CallerNumber = n.CallerNumber;
    return e;
}

void TFloorTracker::OpenHolding(int32_t node, bool seen)
{
    Node& n = m_nodes[size_t(node)];
    n.Open = true;
    n.Since = m_clock();
    n.StartSeen = seen;
    n.Headset = IsHeadset(node);
    const auto present = m_present.constFind(n.Owner);
    // The operator is copied into the node so that the end event can still name them after the
    // presence entry is gone. A workstation not yet listed gives number 0, which UpdatePresence
    // fills in later.
    n.OperatorNumber = present == m_present.cend() ? 0 : present->OperatorNumber;
    n.OperatorName = present == m_present.cend() ? QString() : present->OperatorName;
    n.CallerNumber = m_callerReader ? m_callerReader(node) : QByteArray();
    bool resumed = false;
    // A holding first seen during a gap may be one already known. With a known start of 1000 for
    // the same node and workstation and the clock at 9000, the holding goes on from 1000 and is
    // marked resumed. A take that was seen is a new holding and leaves the known start alone.
    if (!seen) {
        const auto known = m_known.find(node);
        if (known != m_known.end() && known->second.Workstation == n.Owner) {
            // The minimum keeps the start from lying after the present time.
            n.Since = std::min(n.Since, known->second.StartMs);
            n.StartSeen = known->second.StartSeen;
            resumed = true;
            // Removed once used, or EndKnownStarts would report the running holding as ended.
            m_known.erase(known);
        }
    }
    FloorEvent e = HoldingEvent(FloorEvent::Kind::HoldingStarted, node);
    e.Resumed = resumed;
    Emit(e);
}

void TFloorTracker::CloseHolding(int32_t node)
{
    Node& n = m_nodes[size_t(node)];
    // The last chance to read the number before the event goes out; an empty answer keeps the one
    // known so far.
    if (m_callerReader)
        if (const QByteArray caller = m_callerReader(node); !caller.isEmpty())
            n.CallerNumber = caller;
    n.Open = false;
    Emit(HoldingEvent(FloorEvent::Kind::HoldingEnded, node));
    // Reset after the event, which needed the old start and number. The node may keep its owner,
    // as when a workstation leaves, and its time then counts from here.
    n.Since = m_clock();
    n.StartSeen = true;
    n.CallerNumber.clear();
}

void TFloorTracker::EndKnownStarts()
{
    // Holdings of an earlier run that this floor does not show any more: they ended unseen.
    const int64_t now = m_clock();
    for (const auto& [node, k] : m_known) {
        FloorEvent e;
        e.What = FloorEvent::Kind::HoldingEnded;
        // The real end is not known, so the moment of discovery stands in for it. Resumed marks
        // the event as belonging to a holding that did not start in this run.
        e.TimeMs = now;
        e.StartMs = k.StartMs;
        e.Workstation = k.Workstation;
        e.Node = node;
        e.NodeType = m_nodes[size_t(node)].Type;
        e.NodeDirection = m_nodes[size_t(node)].Direction;
        e.StartSeen = k.StartSeen;
        e.Resumed = true;
        e.Headset = IsHeadset(node);
        Emit(e);
    }
    m_known.clear();
}

void TFloorTracker::SetNodeConfig(int32_t node, const QString& type, const QString& direction)
{
    if (!IsValidNode(node))
        return;
    Node& n = m_nodes[size_t(node)];
    // An unchanged configuration gives no notice; each notice makes the board sort its nodes into
    // groups again.
    if (n.Type == type && n.Direction == direction)
        return;
    n.Type = type;
    n.Direction = direction;
    Notify(Change::Configuration, node);
}

// The reference is to the live set, or to the shared empty one. Copy it before doing anything that
// changes owners.
const std::set<int32_t>& TFloorTracker::HeldBy(int32_t workstation) const
{
    const auto it = m_held.find(workstation);
    return it == m_held.end() ? NoNodes() : it->second;
}

std::vector<int32_t> TFloorTracker::WishedAway() const
{
    std::vector<int32_t> out;
    for (const auto& [ws, since] : m_wishedAway)
        out.push_back(ws);
    return out;
}

void TFloorTracker::SetWorkstations(const QList<TRMTInfo>& records)
{
    // Stored first, because the recording and intercom steps read m_records. Presence comes before
    // both, since they look up in m_present who is there.
    m_records = records;
    UpdatePresence(records);
    UpdateRecording();
    UpdateIntercom();
    // Lowered after the three steps: each of them uses it to mark what the first list shows as not
    // seen to start.
    m_listResync = false;
    Notify(Change::Workstations, -1);
}

// Compares the list with m_present and handles departures before arrivals. Another operator number
// at the same workstation counts as both, so the old operator's holdings end before the new one's
// begin.
void TFloorTracker::UpdatePresence(const QList<TRMTInfo>& records)
{
    const int64_t now = m_clock();
    // Holds pointers into records, which outlives it. With a number listed twice the first record
    // counts.
    QHash<int32_t, const TRMTInfo*> listed;
    for (const TRMTInfo& r : records)
        if (r.Status >= 0 && r.IsOperatorWorkstation() && !listed.contains(r.Number))
            listed.insert(r.Number, &r);

    // Sends the ends of the holdings first, then the end of the recording, then Left, so that
    // nothing of a workstation is still open when it is reported gone.
    auto leave = [&](int32_t ws) {
        // The entry is taken out at once but kept in p for the events below; the holdings name
        // their operator from the copy in the node.
        const Presence p = m_present.take(ws);
        // Its holdings end with it; the server may still name it the owner.
        for (int32_t node : HeldBy(ws))
            if (m_nodes[size_t(node)].Open) {
                CloseHolding(node);
                Notify(Change::Node, node);
            }
        if (const auto on = m_recordingOn.find(ws); on != m_recordingOn.end()) {
            FloorEvent e;
            e.What = FloorEvent::Kind::RecordingOff;
            e.TimeMs = now;
            e.StartMs = on->second;
            e.Workstation = ws;
            e.OperatorNumber = p.OperatorNumber;
            e.OperatorName = p.OperatorName;
            // Removed here, so that UpdateRecording, which runs next, does not report the same end
            // again.
            m_recordingOn.erase(on);
            Emit(e);
        }
        // Remembered just while the server still names it an owner. SetOwner drops the mark when
        // its last node goes.
        if (Holds(ws))
            m_departed.insert(ws);
        FloorEvent e;
        e.What = FloorEvent::Kind::Left;
        e.TimeMs = now;
        e.StartMs = p.Since;
        e.Workstation = ws;
        e.OperatorNumber = p.OperatorNumber;
        e.OperatorName = p.OperatorName;
        Emit(e);
    };

    // Collected first, because leave removes entries from the table this loop walks.
    std::vector<int32_t> gone;
    for (auto it = m_present.cbegin(); it != m_present.cend(); ++it) {
        const auto r = listed.constFind(it.key());
        if (r == listed.cend() || (*r)->OperatorNumber != it->OperatorNumber)
            gone.push_back(it.key());
    }
    // The table is hashed and has no order of its own; sorting sends the departures by workstation
    // number.
    std::sort(gone.begin(), gone.end());
    for (int32_t ws : gone)
        leave(ws);

    for (const TRMTInfo& r : records) {
        // The pointer comparison passes just the record chosen above. Duplicates, supervisors and
        // records with a negative status do not match.
        if (listed.value(r.Number) != &r)
            continue;
        m_lastSeen.insert(r.Number, r);
        auto p = m_present.find(r.Number);
        if (p != m_present.end()) {
            // A new name under the same operator number is taken over without an event.
            p->OperatorName = r.OperatorName;
            continue;
        }
        m_present.insert(r.Number, Presence{r.OperatorNumber, r.OperatorName, now});
        // True also when the operator changed on the spot: leave has just put the number in
        // m_departed, so its nodes open again below under the new operator.
        const bool returned = m_departed.remove(r.Number);
        FloorEvent e;
        e.What = FloorEvent::Kind::Arrived;
        e.TimeMs = now;
        e.StartMs = now;
        e.StartSeen = !m_listResync;
        e.Workstation = r.Number;
        e.OperatorNumber = r.OperatorNumber;
        e.OperatorName = r.OperatorName;
        Emit(e);
        for (int32_t node : HeldBy(r.Number)) {
            Node& n = m_nodes[size_t(node)];
            if (returned && !n.Open) {
                // Held while it was away: when it was taken is not known.
                OpenHolding(node, false);
                Notify(Change::Node, node);
            } else if (n.Open && n.OperatorNumber == 0) {
                // Seen held before the list told who sits there.
                n.OperatorNumber = r.OperatorNumber;
                n.OperatorName = r.OperatorName;
            }
        }
    }
}

// Takes lines such as "12=WaitON". Lines without a number before the sign are skipped, and for a
// number given twice the last line counts.
void TFloorTracker::SetRecordingStates(const QStringList& states)
{
    QHash<int32_t, QString> parsed;
    for (const QString& line : states) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        const int32_t number = line.left(eq).trimmed().toInt(&ok);
        if (ok)
            parsed.insert(number, line.mid(eq + 1).trimmed());
    }
    // Equal states stop here, since a notice makes the board rebuild its tiles.
    if (parsed == m_recordingStates)
        return;
    m_recordingStates = parsed;
    UpdateRecording();
    Notify(Change::Recording, -1);
}

// Runs after each list and after each change of the wished states. Both halves work alike: collect
// what holds now, report and remove what no longer does, then add and report what is new.
void TFloorTracker::UpdateRecording()
{
    const int64_t now = m_clock();
    auto event = [&](FloorEvent::Kind kind, int32_t ws, int64_t start, bool seen = true) {
        FloorEvent e;
        e.What = kind;
        e.TimeMs = now;
        e.StartMs = start;
        e.Workstation = ws;
        // A workstation that is away has no presence entry, so its operator comes from the last
        // record seen.
        const auto p = m_present.constFind(ws);
        const TRMTInfo last = m_lastSeen.value(ws);
        e.OperatorNumber = p != m_present.cend() ? p->OperatorNumber : last.OperatorNumber;
        e.OperatorName = p != m_present.cend() ? p->OperatorName : last.OperatorName;
        e.StartSeen = seen;
        Emit(e);
    };
    // The server's view: the list's recording byte of a present operator workstation.
    std::set<int32_t> on;
    for (const TRMTInfo& r : m_records)
        if (r.Recording != 0 && m_present.contains(r.Number))
            on.insert(r.Number);
    for (auto it = m_recordingOn.begin(); it != m_recordingOn.end();) {
        if (on.count(it->first)) {
            ++it;
            continue;
        }
        event(FloorEvent::Kind::RecordingOff, it->first, it->second);
        it = m_recordingOn.erase(it);
    }
    // The emplace succeeds just for a workstation not yet in the map, so a running recording keeps
    // its first start and is not reported again.
    for (int32_t ws : on)
        if (m_recordingOn.emplace(ws, now).second)
            event(FloorEvent::Kind::RecordingOn, ws, now, !m_listResync);

    // Wished while away: asked for (and not stopped) while the workstation is not present; the
    // program records it again when it comes back.
    std::set<int32_t> wished;
    // With "12=WaitON" and 12 absent, 12 is wished. Once it is present again it drops out of this
    // set, and the loop below reports the end of the waiting.
    for (auto it = m_recordingStates.cbegin(); it != m_recordingStates.cend(); ++it)
        if ((*it == u"ON" || *it == u"WaitON") && !m_present.contains(it.key()))
            wished.insert(it.key());
    for (auto it = m_wishedAway.begin(); it != m_wishedAway.end();) {
        if (wished.count(it->first)) {
            ++it;
            continue;
        }
        event(FloorEvent::Kind::RecordingWaitOff, it->first, it->second);
        it = m_wishedAway.erase(it);
    }
    for (int32_t ws : wished)
        if (m_wishedAway.emplace(ws, now).second)
            event(FloorEvent::Kind::RecordingWaitOn, ws, now);
    // The last records of workstations that left are kept for their tiles (the recording wish may
    // come a moment after the departure); a server naming ever new workstations costs bounded
    // memory all the same.
    if (m_lastSeen.size() > kLastSeenLimit)
        for (auto it = m_lastSeen.begin(); it != m_lastSeen.end();) {
            // Present and wished workstations stay, whatever their number, so the table can remain
            // above the limit.
            if (m_present.contains(it.key()) || m_wishedAway.count(it.key()))
                ++it;
            else
                it = m_lastSeen.erase(it);
        }
}

void TFloorTracker::UpdateIntercom()
{
    const int64_t now = m_clock();
    // The calls the list shows: a negative peer calls that workstation, a positive one talks
    // with it. Either side may be missing from the list (this console often is).
    std::map<std::pair<int32_t, int32_t>, Call> shown;
    for (const TRMTInfo& r : m_records) {
        // The smallest 32-bit number has no positive counterpart, so it is dropped before the sign
        // is turned below.
        if (r.Status < 0 || r.IntercomPeer == 0 || r.IntercomPeer == INT32_MIN || r.Number <= 0)
            continue;
        const int32_t peer = r.IntercomPeer < 0 ? -r.IntercomPeer : r.IntercomPeer;
        if (peer == r.Number)
            continue;
        // The lower number comes first, so the records of both sides meet in one entry: 5 with
        // peer -9 and 9 with peer 5 both give the key (5, 9).
        const auto key = std::minmax(r.Number, peer);
        Call& c = shown[key];
        // A calling record fixes the direction whatever came before. A talking one does not tell
        // who called, so it names a caller just when none is set yet.
        if (r.IntercomPeer < 0) {
            c.From = r.Number;
            c.To = peer;
        } else {
            c.Answered = true;
            if (c.From < 0) {
                c.From = r.Number;
                c.To = peer;
            }
        }
    }
    auto event = [&](FloorEvent::Kind kind, const Call& c) {
        FloorEvent e;
        e.What = kind;
        e.TimeMs = kind == FloorEvent::Kind::IntercomStarted ? c.Started : now;
        e.StartMs = c.Started;
        e.Workstation = c.From;
        e.Peer = c.To;
        e.StartSeen = c.StartSeen;
        const auto p = m_present.constFind(c.From);
        if (p != m_present.cend()) {
            e.OperatorNumber = p->OperatorNumber;
            e.OperatorName = p->OperatorName;
        }
        Emit(e);
    };
    // Calls no longer shown end before new ones are added. The kept entry supplies the start and
    // the caller for the event.
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        event(FloorEvent::Kind::IntercomEnded, it->second);
        it = m_calls.erase(it);
    }
    for (auto& [key, c] : shown) {
        auto known = m_calls.find(key);
        if (known == m_calls.end()) {
            c.Started = now;
            // Already answered when first seen, or shown by the first list: when it was called
            // is not known.
            c.StartSeen = !c.Answered && !m_listResync;
            // The caller stored here stays for the whole call. A later list may suggest the other
            // direction, but the answered and ended events still name the same one.
            known = m_calls.emplace(key, c).first;
            event(FloorEvent::Kind::IntercomStarted, known->second);
            // A call that is already answered when first seen sends both events, so an answer does
            // not appear without its start.
            if (c.Answered)
                event(FloorEvent::Kind::IntercomAnswered, known->second);
        } else if (c.Answered && !known->second.Answered) {
            // Set once and not taken back, so a call is reported as answered a single time.
            known->second.Answered = true;
            event(FloorEvent::Kind::IntercomAnswered, known->second);
        }
    }
}
