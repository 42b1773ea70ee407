/*
 * Turns the floor tracker's events and change notices into workstation tiles and a pending record
 * of what has to be drawn again. Events keep the time each workstation was last busy, while change
 * notices mark single nodes or rebuild the tiles. A rebuild compares the new tiles with the old
 * ones, so an unchanged order marks just the workstations that differ. The marks pile up in
 * m_changes until TakeChanges hands them over and starts an empty set. Held and idle times are not
 * stored: they are worked out from the tracker's clock on every call.
 */
#include "BoardModel.h"

#include "BLKTypes.h"

#include <QHash>
#include <algorithm>

TBoardModel::TBoardModel(TFloorTracker& tracker) : m_tracker(tracker), m_nodeMarked(kNodeCount, 0)
{
    // Both callbacks capture this, so the destructor has to remove them, and the tracker must
    // outlive the model. Events and changes are separate channels: an event says what happened to
    // a workstation, a change says which state has to be read again.
    m_subscription = m_tracker.Subscribe([this](const FloorEvent& e) { OnEvent(e); });
    m_observation = m_tracker.Observe([this](TFloorTracker::Change c, int32_t node) { OnChange(c, node); });
    RebuildTiles();
    // RebuildTiles raises this flag just when the order differs from the previous one. With an
    // empty list nothing differs from the empty start, so the first full drawing is asked for
    // here.
    m_changes.Tiles = true;
}

TBoardModel::~TBoardModel()
{
    m_tracker.Unsubscribe(m_subscription);
    m_tracker.Unobserve(m_observation);
}

// m_lastBusy moves when a holding starts or ends and on arrival, and IdleFor counts from it. When
// a workstation leaves, the tracker sends the ends of its holdings before Left, so the erase comes
// last and no old time waits for its return.
void TBoardModel::OnEvent(const FloorEvent& e)
{
    switch (e.What) {
    case FloorEvent::Kind::HoldingStarted:
    case FloorEvent::Kind::HoldingEnded:
        if (IsValidNode(e.Node))
            MarkNode(e.Node);
        m_changes.Workstations.insert(e.Workstation);
        m_lastBusy[e.Workstation] = e.TimeMs;
        break;
    case FloorEvent::Kind::Arrived:
        m_lastBusy[e.Workstation] = e.TimeMs;
        break;
    case FloorEvent::Kind::Left:
        m_lastBusy.erase(e.Workstation);
        break;
    default:
        // Presence, recording and intercom come with the list or the recording states, whose
        // change rebuilds the tiles once for all of them.
        break;
    }
}

void TBoardModel::OnChange(TFloorTracker::Change change, int32_t node)
{
    switch (change) {
    case TFloorTracker::Change::Node:
        MarkNode(node);
        // The notice comes after the owner has been replaced, so this finds the new one. The
        // previous owner's tile is marked by the HoldingEnded event, which still carries its
        // number.
        if (const int32_t owner = m_tracker.NodeAt(node).Owner; owner > 0)
            m_changes.Workstations.insert(owner);
        break;
    case TFloorTracker::Change::Configuration:
        // The switch panel's groups change with the configuration.
        m_groupsStale = true;
        m_changes.Tiles = true;
        MarkNode(node);
        if (const int32_t owner = m_tracker.NodeAt(node).Owner; owner > 0)
            m_changes.Workstations.insert(owner);
        break;
    case TFloorTracker::Change::Workstations:
    case TFloorTracker::Change::Recording:
        RebuildTiles();
        break;
    }
}

void TBoardModel::SetOwnWorkstation(int32_t id)
{
    if (id == m_own)
        return;
    // Set before the rebuild, which compares each intercom peer with m_own.
    m_own = id;
    // Marks and owner colours that depend on who "me" is change everywhere.
    RebuildTiles();
    m_changes.Tiles = true;
    for (int32_t node = 0; node < kNodeCount; ++node)
        if (m_tracker.NodeAt(node).Owner > 0)
            MarkNode(node);
}

// Builds the tiles from scratch, in list order with the away ones last, then compares them with
// the previous ones. A different sequence asks for all tiles to be drawn; the same sequence marks
// just the workstations whose content changed.
void TBoardModel::RebuildTiles()
{
    const QList<TRMTInfo>& records = m_tracker.Records();
    QList<Tile> tiles;
    m_names.clear();
    QSet<int32_t> listed;
    for (const TRMTInfo& r : records) {
        if (r.Status < 0)
            continue;
        // Supervisors get a name here but no tile, and NameOf and IsSupervisor read this map. With
        // a number listed twice the first record stays, because emplace does not replace; the
        // tiles follow the same rule through listed.
        m_names.emplace(r.Number, std::make_pair(r.OperatorName, r.IsSupervisorWorkstation()));
        if (!r.IsOperatorWorkstation() || listed.contains(r.Number))
            continue;
        listed.insert(r.Number);
        Tile t;
        t.Number = r.Number;
        t.OperatorNumber = r.OperatorNumber;
        t.OperatorName = r.OperatorName;
        t.Address = r.Address;
        t.ScreenWaiting = m_screenWaiting.contains(r.Number);
        t.IntercomPeer = r.IntercomPeer;
        // A negative peer is a call, a positive one a conversation. With m_own 7, a record with
        // peer -7 is calling me, 7 is talking with me and 9 is talking with another; -9, a call to
        // someone else, leaves Talk at its default. Without the m_own > 0 test an own number of 0
        // would match the peer 0 of every workstation that has no call.
        if (m_own > 0 && r.IntercomPeer == -m_own)
            t.Talk = Intercom::CallingMe;
        else if (m_own > 0 && r.IntercomPeer == m_own)
            t.Talk = Intercom::TalkingWithMe;
        else if (r.IntercomPeer > 0)
            t.Talk = Intercom::TalkingWithOther;
        // The server's view wins: a workstation it records is recorded, whatever is asked.
        t.Record = r.Recording                                       ? Recording::Recorded
                   : m_tracker.RecordingState(r.Number) == u"WaitON" ? Recording::Waiting
                                                                     : Recording::Off;
        tiles.append(t);
    }
    // Away, but the program records them again when they come back: their tiles stay, marked.
    for (int32_t ws : m_tracker.WishedAway()) {
        // Keeps one tile per number, so TileIndex and the per-tile comparison below have a single
        // match.
        if (listed.contains(ws))
            continue;
        const TRMTInfo last = m_tracker.LastSeen(ws);
        Tile t;
        t.Number = ws;
        t.OperatorNumber = last.OperatorNumber;
        t.OperatorName = last.OperatorName;
        t.Record = Recording::Waiting;
        t.Away = true;
        tiles.append(t);
    }
    // Away is part of the comparison, so a workstation that comes back in the same position still
    // counts as a new layout.
    bool sameOrder = tiles.size() == m_tiles.size();
    for (qsizetype i = 0; sameOrder && i < tiles.size(); ++i)
        sameOrder = tiles[i].Number == m_tiles[i].Number && tiles[i].Away == m_tiles[i].Away;
    if (!sameOrder)
        m_changes.Tiles = true;
    // The old tiles are kept for the field comparison. It runs just when sameOrder holds, which
    // also means equal sizes, so one index fits both lists.
    const QList<Tile> old = std::exchange(m_tiles, tiles);
    for (qsizetype i = 0; sameOrder && i < m_tiles.size(); ++i) {
        const Tile& a = old[i];
        const Tile& b = m_tiles[i];
        // Number and Away were compared above. A field added to Tile has to be added here as well,
        // or a change in it alone marks nothing for drawing.
        if (a.OperatorNumber != b.OperatorNumber || a.OperatorName != b.OperatorName || a.Record != b.Record ||
            a.Talk != b.Talk || a.IntercomPeer != b.IntercomPeer || a.Address != b.Address ||
            a.ScreenWaiting != b.ScreenWaiting)
            m_changes.Workstations.insert(b.Number);
    }
}

void TBoardModel::SetControlled(int32_t workstation, bool accompany)
{
    if (workstation == m_controlled && accompany == m_accompany)
        return;
    // Both tiles change: the old one loses its mark and the new one gains it. A value of -1 may go
    // into the set here, since TakeChanges removes it.
    m_changes.Workstations.insert(m_controlled);
    m_changes.Workstations.insert(workstation);
    m_controlled = workstation;
    m_accompany = accompany;
    m_changes.Control = true;
}

void TBoardModel::SetScreenWaiting(int32_t workstation, bool waiting)
{
    // The set is kept apart from the tiles because a rebuild makes new tiles and reads the waiting
    // state back from it.
    if (m_screenWaiting.contains(workstation) == waiting)
        return;
    if (waiting)
        m_screenWaiting.insert(workstation);
    else
        m_screenWaiting.remove(workstation);
    for (Tile& t : m_tiles)
        if (t.Number == workstation && !t.Away && t.ScreenWaiting != waiting) {
            t.ScreenWaiting = waiting;
            m_changes.Workstations.insert(workstation);
        }
}

void TBoardModel::MarkNode(int32_t node)
{
    if (!IsValidNode(node))
        return;
    // The flag per node keeps a node from entering Nodes twice between two calls of TakeChanges,
    // without searching the list.
    if (!m_nodeMarked[size_t(node)]) {
        m_nodeMarked[size_t(node)] = 1;
        m_changes.Nodes.push_back(node);
    }
}

// The index holds until the next rebuild, which may put the tiles in another order.
int TBoardModel::TileIndex(int32_t workstation) const
{
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i].Number == workstation)
            return int(i);
    return -1;
}

TBoardModel::NodeDetail TBoardModel::Detail(int32_t node) const
{
    if (!IsValidNode(node) || !m_detailReader)
        return {};
    return m_detailReader(node);
}

// The order of the tests decides: a blocked node shows as blocked even with an owner, and my own
// workstation shows as mine even when it is a supervisor's. An owner missing from the current list
// counts as an operator, because IsSupervisor knows the listed ones alone.
TBoardModel::OwnerKind TBoardModel::KindOf(int32_t node) const
{
    const Node& n = m_tracker.NodeAt(node);
    if (n.Blocked)
        return OwnerKind::Blocked;
    if (n.Owner <= 0)
        return OwnerKind::Free;
    if (n.Owner == m_own)
        return OwnerKind::Mine;
    if (IsSupervisor(n.Owner))
        return OwnerKind::Supervisor;
    return OwnerKind::Operator;
}

std::vector<int32_t> TBoardModel::HeldBy(int32_t workstation) const
{
    const std::set<int32_t>& nodes = m_tracker.HeldBy(workstation);
    // Returns a copy, which stays valid while the tracker's own set changes with each take and
    // release.
    return std::vector<int32_t>(nodes.begin(), nodes.end());
}

int64_t TBoardModel::HeldFor(int32_t node) const
{
    if (!IsValidNode(node) || m_tracker.NodeAt(node).Owner <= 0)
        return 0;
    // A clock set back would give a negative time, so the result stops at 0.
    return std::max<int64_t>(0, m_tracker.Now() - m_tracker.NodeAt(node).Since);
}

int64_t TBoardModel::LongestHeldFor(int32_t workstation) const
{
    int64_t longest = 0;
    if (workstation > 0 && m_tracker.Holds(workstation))
        for (int32_t node : m_tracker.HeldBy(workstation))
            longest = std::max(longest, HeldFor(node));
    return longest;
}

// A result of 0 covers several cases: absent, holding a node, or no busy time known, as for a
// workstation that was present before this model subscribed. Otherwise, with the last activity at
// 10000 and the clock at 75000, it is 65000.
int64_t TBoardModel::IdleFor(int32_t workstation) const
{
    if (!m_tracker.IsPresent(workstation) || m_tracker.Holds(workstation))
        return 0;
    auto it = m_lastBusy.find(workstation);
    return it == m_lastBusy.end() ? 0 : std::max<int64_t>(0, m_tracker.Now() - it->second);
}

QString TBoardModel::HeldText(int32_t node) const
{
    const QString time = TimeText(HeldFor(node));
    // When the start was not seen, the counted time is a lower bound, and the sign says so.
    if (IsValidNode(node) && !m_tracker.NodeAt(node).StartSeen)
        return QStringLiteral("≥ ") + time;
    return time;
}

QString TBoardModel::NameOf(int32_t workstation) const
{
    auto it = m_names.find(workstation);
    return it == m_names.end() ? QString() : it->second.first;
}

bool TBoardModel::IsSupervisor(int32_t workstation) const
{
    auto it = m_names.find(workstation);
    return it != m_names.end() && it->second.second;
}

TBoardModel::Summary TBoardModel::Summarise() const
{
    Summary s;
    for (const Tile& t : m_tiles) {
        // An away tile stands for a recording wish, not for a workstation on the floor, so it adds
        // to none of the figures.
        if (t.Away)
            continue;
        ++s.Present;
        if (Holds(t.Number))
            ++s.Holding;
        if (t.Record == Recording::Recorded)
            ++s.Recorded;
        if (t.Talk == Intercom::CallingMe)
            ++s.CallsToMe;
    }
    // Supervisors call too: every workstation of the list calling me counts.
    for (const TRMTInfo& r : m_tracker.Records())
        if (r.Status >= 0 && !r.IsOperatorWorkstation() && m_own > 0 && r.IntercomPeer == -m_own)
            ++s.CallsToMe;
    s.Controlled = m_controlled;
    return s;
}

// Rebuilt on the first call after a configuration change and kept until the next. The reference
// points at the kept list, so its content changes with a later rebuild.
const std::vector<TBoardModel::Group>& TBoardModel::Groups() const
{
    if (!m_groupsStale)
        return m_groups;
    m_groupsStale = false;
    // Types in the order first met, and inside each its directions in the order first met; the
    // lookups are hashed, so the cost follows the nodes, not the number of names.
    struct TypeGroups
    {
        QString Type;
        std::vector<Group> Directions;
        QHash<QString, size_t> ByDirection;
    };
    std::vector<TypeGroups> types;
    QHash<QString, size_t> byType;
    for (int32_t node = 0; node < kNodeCount; ++node) {
        const Node& n = m_tracker.NodeAt(node);
        if (n.Type.isEmpty())
            continue;
        auto t = byType.constFind(n.Type);
        if (t == byType.cend()) {
            // The index is the size before the push, so the insert has to come first. Indices are
            // stored rather than pointers because the vector moves its elements when it grows.
            t = byType.insert(n.Type, types.size());
            types.push_back({n.Type, {}, {}});
        }
        // Taken after the push above, which could have moved the element.
        TypeGroups& tg = types[*t];
        auto d = tg.ByDirection.constFind(n.Direction);
        if (d == tg.ByDirection.cend()) {
            d = tg.ByDirection.insert(n.Direction, tg.Directions.size());
            tg.Directions.push_back(Group{n.Type, n.Direction, {}, 0});
        }
        tg.Directions[*d].Nodes.push_back(node);
    }
    m_groups.clear();
    for (TypeGroups& tg : types)
        for (Group& g : tg.Directions)
            m_groups.push_back(std::move(g));
    // With kMaxGroups + 2 groups, the first kMaxGroups - 1 stay and the last 3 merge into one
    // whose Others is 3, so the result has exactly kMaxGroups entries.
    if (m_groups.size() > kMaxGroups) {
        Group others;
        for (size_t i = kMaxGroups - 1; i < m_groups.size(); ++i) {
            ++others.Others;
            others.Nodes.insert(others.Nodes.end(), m_groups[i].Nodes.begin(), m_groups[i].Nodes.end());
        }
        // The merged groups were joined one after another, each in node order by itself, so the
        // whole has to be sorted.
        std::sort(others.Nodes.begin(), others.Nodes.end());
        m_groups.resize(kMaxGroups - 1);
        m_groups.push_back(std::move(others));
    }
    return m_groups;
}

TBoardModel::Changes TBoardModel::TakeChanges()
{
    // The flags are cleared while the list of nodes is still here; a flag left set would keep its
    // node out of all later changes.
    for (int32_t node : m_changes.Nodes)
        m_nodeMarked[size_t(node)] = 0;
    Changes out = std::move(m_changes);
    // A move leaves the plain flags such as Tiles as they were, so the set is replaced by a fresh
    // one.
    m_changes = Changes();
    out.Workstations.remove(-1);
    return out;
}

QString TBoardModel::TimeText(int64_t milliseconds)
{
    // Minutes are not carried into hours and part seconds are dropped: 3725900 ms gives 3725 s,
    // shown as 62:05. Negative input shows as 00:00.
    const int64_t seconds = std::max<int64_t>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
