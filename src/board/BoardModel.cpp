#include "BoardModel.h"

#include "BLKTypes.h"
#include "IntBytes.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

constexpr uint8_t kNodeConfigCode = 14;
constexpr uint8_t kTakeResultCode = 107;
constexpr uint8_t kOwnerTableCode = 111;
// The owner table: the code byte, three bytes not used, then one entry per node.
constexpr qsizetype kOwnerTableHeader = 4;

TBoardModel::Clock DefaultClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

TBoardModel::TBoardModel(Clock clock) : m_clock(clock ? std::move(clock) : DefaultClock()), m_nodeMarked(kNodeCount, 0)
{
}

void TBoardModel::SetOwnWorkstation(int32_t id)
{
    if (id == m_own)
        return;
    m_own = id;
    // Marks and owner colours that depend on who "me" is change everywhere.
    SetWorkstations(m_records);
    m_changes.Tiles = true;
    for (int32_t node = 0; node < kNodeCount; ++node)
        if (m_nodes[size_t(node)].Owner > 0)
            MarkNode(node);
}

void TBoardModel::SetWorkstations(const QList<TRMTInfo>& records)
{
    m_records = records;
    QList<Tile> tiles;
    m_names.clear();
    for (const TRMTInfo& r : records) {
        if (r.Status < 0)
            continue;
        m_names.emplace(r.Number, std::make_pair(r.OperatorName, r.IsSupervisorWorkstation()));
        if (!r.IsOperatorWorkstation())
            continue;
        Tile t;
        t.Number = r.Number;
        t.OperatorNumber = r.OperatorNumber;
        t.OperatorName = r.OperatorName;
        t.Address = r.Address;
        t.IntercomPeer = r.IntercomPeer;
        if (m_own > 0 && r.IntercomPeer == -m_own)
            t.Talk = Intercom::CallingMe;
        else if (m_own > 0 && r.IntercomPeer == m_own)
            t.Talk = Intercom::TalkingWithMe;
        else if (r.IntercomPeer > 0)
            t.Talk = Intercom::TalkingWithOther;
        t.Record = r.Recording ? Recording::Recorded : Recording::Off;
        tiles.append(t);
    }
    bool sameOrder = tiles.size() == m_tiles.size();
    for (qsizetype i = 0; sameOrder && i < tiles.size(); ++i)
        sameOrder = tiles[i].Number == m_tiles[i].Number;
    if (!sameOrder)
        m_changes.Tiles = true;
    const QList<Tile> old = std::exchange(m_tiles, tiles);
    UpdateTileRecording();
    for (qsizetype i = 0; sameOrder && i < m_tiles.size(); ++i) {
        const Tile& a = old[i];
        const Tile& b = m_tiles[i];
        if (a.OperatorNumber != b.OperatorNumber || a.OperatorName != b.OperatorName || a.Record != b.Record ||
            a.Talk != b.Talk || a.IntercomPeer != b.IntercomPeer || a.Address != b.Address)
            m_changes.Workstations.insert(b.Number);
    }
    // Names and kinds of owners may have changed: the switch cells of held nodes follow.
    for (const auto& [owner, nodes] : m_held)
        for (int32_t node : nodes)
            MarkNode(node);
}

void TBoardModel::SetRecordingStates(const QStringList& states)
{
    QSet<int32_t> waiting;
    for (const QString& line : states) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        const int32_t number = line.left(eq).trimmed().toInt(&ok);
        if (ok && line.mid(eq + 1).trimmed() == u"WaitON")
            waiting.insert(number);
    }
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    const QList<Tile> old = m_tiles;
    UpdateTileRecording();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        if (old[i].Record != m_tiles[i].Record)
            m_changes.Workstations.insert(m_tiles[i].Number);
}

void TBoardModel::UpdateTileRecording()
{
    for (Tile& t : m_tiles) {
        const bool recorded = std::any_of(m_records.cbegin(), m_records.cend(),
                                          [&](const TRMTInfo& r) { return r.Number == t.Number && r.Recording != 0; });
        // The server's view wins: a workstation it records is recorded, whatever is asked.
        t.Record = recorded ? Recording::Recorded : m_waiting.contains(t.Number) ? Recording::Waiting : Recording::Off;
    }
}

void TBoardModel::SetControlled(int32_t workstation, bool accompany)
{
    if (workstation == m_controlled && accompany == m_accompany)
        return;
    m_changes.Workstations.insert(m_controlled);
    m_changes.Workstations.insert(workstation);
    m_controlled = workstation;
    m_accompany = accompany;
    m_changes.Control = true;
}

bool TBoardModel::ApplyServerMessage(QByteArrayView packet)
{
    if (packet.isEmpty())
        return false;
    switch (uint8_t(packet[0])) {
    case kNodeConfigCode: {
        if (packet.size() < 1 + TNodeConfig::kSize)
            return false;
        TNodeConfig config;
        std::copy_n(reinterpret_cast<const uint8_t*>(packet.data()) + 1, TNodeConfig::kSize, config.bytes.begin());
        const int32_t node = config.Node();
        if (!IsValidNode(node))
            return false;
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

bool TBoardModel::ApplyOwnerTable(QByteArrayView packet)
{
    if (packet.size() < kOwnerTableHeader + 4 * qsizetype(kNodeCount))
        return false;
    for (int32_t node = 0; node < kNodeCount; ++node) {
        int32_t entry = ReadIntBytes(packet, kOwnerTableHeader + 4 * node);
        bool blocked = false;
        if (entry > 0) {
            blocked = (entry & kBlockedBit) != 0;
            entry &= kOwnerMask;
        }
        SetOwner(node, entry, blocked);
    }
    return true;
}

bool TBoardModel::ApplyTakeResult(int32_t node, int32_t mode, int32_t owner)
{
    if (!IsValidNode(node))
        return false;
    // The node table's reading of a result's mode: released, refused and reset results leave the
    // node free; every other mode gives it to the owner named.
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
    return true;
}

void TBoardModel::SetOwner(int32_t node, int32_t owner, bool blocked)
{
    if (!IsValidNode(node))
        return;
    Node& n = m_nodes[size_t(node)];
    if (n.Owner == owner && n.Blocked == blocked)
        return;
    if (n.Owner != owner) {
        Unhold(n.Owner, node);
        Hold(owner, node);
        n.Owner = owner;
        n.Since = m_clock();
    }
    n.Blocked = blocked;
    MarkNode(node);
}

void TBoardModel::Hold(int32_t owner, int32_t node)
{
    if (owner <= 0)
        return;
    m_held[owner].insert(node);
    m_changes.Workstations.insert(owner);
}

void TBoardModel::Unhold(int32_t owner, int32_t node)
{
    if (owner <= 0)
        return;
    auto it = m_held.find(owner);
    if (it == m_held.end())
        return;
    auto& nodes = it->second;
    nodes.erase(node);
    if (nodes.empty())
        m_held.erase(it);
    m_changes.Workstations.insert(owner);
}

void TBoardModel::SetNodeConfig(int32_t node, const QString& type, const QString& direction)
{
    if (!IsValidNode(node))
        return;
    Node& n = m_nodes[size_t(node)];
    if (n.Type == type && n.Direction == direction)
        return;
    n.Type = type;
    n.Direction = direction;
    // The switch panel's groups change with the configuration.
    m_changes.Tiles = true;
    MarkNode(node);
    if (n.Owner > 0)
        m_changes.Workstations.insert(n.Owner);
}

void TBoardModel::MarkNode(int32_t node)
{
    if (!m_nodeMarked[size_t(node)]) {
        m_nodeMarked[size_t(node)] = 1;
        m_changes.Nodes.push_back(node);
    }
}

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

TBoardModel::OwnerKind TBoardModel::KindOf(int32_t node) const
{
    const Node& n = m_nodes[size_t(node)];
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
    auto it = m_held.find(workstation);
    if (it == m_held.end())
        return {};
    return std::vector<int32_t>(it->second.begin(), it->second.end());
}

bool TBoardModel::Holds(int32_t workstation) const
{
    return m_held.find(workstation) != m_held.end();
}

int64_t TBoardModel::HeldFor(int32_t node) const
{
    if (!IsValidNode(node) || m_nodes[size_t(node)].Owner <= 0)
        return 0;
    return std::max<int64_t>(0, m_clock() - m_nodes[size_t(node)].Since);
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
    s.Present = int(m_tiles.size());
    for (const Tile& t : m_tiles) {
        if (Holds(t.Number))
            ++s.Holding;
        if (t.Record == Recording::Recorded)
            ++s.Recorded;
        if (t.Talk == Intercom::CallingMe)
            ++s.CallsToMe;
    }
    // Supervisors call too: every workstation of the list calling me counts.
    for (const TRMTInfo& r : m_records)
        if (r.Status >= 0 && !r.IsOperatorWorkstation() && m_own > 0 && r.IntercomPeer == -m_own)
            ++s.CallsToMe;
    s.Controlled = m_controlled;
    return s;
}

std::vector<TBoardModel::Group> TBoardModel::Groups() const
{
    std::vector<Group> groups;
    for (int32_t node = 0; node < kNodeCount; ++node) {
        const Node& n = m_nodes[size_t(node)];
        if (n.Type.isEmpty())
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.Type == n.Type && g.Direction == n.Direction; });
        if (it == groups.end()) {
            // Keep the groups of one type together.
            auto last = std::find_if(groups.rbegin(), groups.rend(), [&](const Group& g) { return g.Type == n.Type; });
            it = groups.insert(last == groups.rend() ? groups.end() : last.base(), Group{n.Type, n.Direction, {}});
        }
        it->Nodes.push_back(node);
    }
    return groups;
}

TBoardModel::Changes TBoardModel::TakeChanges()
{
    for (int32_t node : m_changes.Nodes)
        m_nodeMarked[size_t(node)] = 0;
    Changes out = std::move(m_changes);
    m_changes = Changes();
    out.Workstations.remove(-1);
    return out;
}

QString TBoardModel::TimeText(int64_t milliseconds)
{
    const int64_t seconds = std::max<int64_t>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
