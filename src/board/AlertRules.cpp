/*
 * Turns the floor's state into alerts. Tracker events and reports from outside only record since
 * when something has lasted; nothing is raised or cleared until Evaluate runs. Evaluate has Causes
 * list what holds now, keyed by rule, workstation and node, and compares that list with the open
 * alerts: a key that is gone clears its alert, and a new key past its threshold raises one. Each
 * change goes to the sink, and m_revision moves when the open list has changed.
 */
#include "AlertRules.h"

#include <algorithm>

TAlertRules::TAlertRules(TFloorTracker& tracker, Clock clock)
    : m_tracker(tracker), m_clock(clock ? std::move(clock) : Clock([&tracker] { return tracker.Now(); }))
{
    // Workstations the tracker knows already (the board may start after the first list) are
    // taken as arrived now: how long they were idle before is not known.
    const int64_t now = m_clock();
    for (const TRMTInfo& r : m_tracker.Records())
        if (m_tracker.IsPresent(r.Number))
            m_arrived.insert(r.Number, now);
    for (int32_t ws : m_tracker.WishedAway())
        m_wishedAway.emplace(ws, now);
    // The callback holds this object's address, so the destructor has to unsubscribe.
    m_subscription = m_tracker.Subscribe([this](const FloorEvent& e) { OnEvent(e); });
}

TAlertRules::~TAlertRules()
{
    m_tracker.Unsubscribe(m_subscription);
}

void TAlertRules::OnEvent(const FloorEvent& e)
{
    using K = FloorEvent::Kind;
    switch (e.What) {
    case K::Arrived:
        m_arrived.insert(e.Workstation, e.TimeMs);
        // A line let go before this arrival must not count towards the new idle time.
        m_lineEnded.remove(e.Workstation);
        break;
    case K::Left:
        m_arrived.remove(e.Workstation);
        m_lineEnded.remove(e.Workstation);
        m_screenFails.erase(e.Workstation);
        break;
    case K::HoldingEnded:
        // Headset holdings are left out here as they are in Causes, so letting one go does not
        // restart the idle time.
        if (!e.Headset)
            m_lineEnded.insert(e.Workstation, e.TimeMs);
        break;
    case K::IntercomStarted:
        // One call per caller: a new call replaces the one before and its time starts again.
        m_calls[e.Workstation] = Call{e.Peer, e.TimeMs};
        break;
    case K::IntercomAnswered:
    case K::IntercomEnded:
        m_calls.erase(e.Workstation);
        break;
    case K::RecordingWaitOn:
        // emplace keeps the first time when the event repeats, so the wait is measured from its
        // beginning.
        m_wishedAway.emplace(e.Workstation, e.TimeMs);
        break;
    case K::RecordingWaitOff:
        m_wishedAway.erase(e.Workstation);
        break;
    default:
        break;
    }
}

void TAlertRules::SetScreensOn(bool on)
{
    m_screensOn = on;
    if (!on)
        m_screenFails.clear();
}

void TAlertRules::ReportScreenLink(int32_t workstation, bool failed)
{
    if (!failed)
        m_screenFails.erase(workstation);
    else if (m_screensOn && m_tracker.IsPresent(workstation))
        m_screenFails.emplace(workstation, m_clock()); // the first failure of a run counts
}

void TAlertRules::SetServerLinkUp(bool up)
{
    // A repeated "down" must not move m_linkDownSince, or the threshold might never be reached.
    if (up == m_linkUp)
        return;
    m_linkUp = up;
    if (!up)
        m_linkDownSince = m_clock();
}

void TAlertRules::Resume(const std::vector<AlertRecord>& open)
{
    for (AlertRecord r : open) {
        if (!r.Open())
            continue;
        r.Resumed = true;
        // Ids are this run's: the history names an alert by its rule, place and raising.
        r.Id = m_nextId++;
        // Only parked here; Evaluate decides whether the alert goes on or is cleared.
        m_resumed.push_back(r);
    }
}

std::map<TAlertRules::Key, TAlertRules::Cause> TAlertRules::Causes(int64_t now) const
{
    std::map<Key, Cause> causes;
    auto add = [&](AlertRule rule, int32_t ws, int32_t node, int64_t since, int32_t op, const QString& name) {
        // A threshold of zero or less switches the rule off. As no cause is listed then, Evaluate
        // also clears the rule's open alerts.
        if (m_settings.Threshold(rule) <= 0)
            return;
        causes[{int(rule), ws, node}] = Cause{since, op, name};
    };
    for (const TRMTInfo& r : m_tracker.Records()) {
        const int32_t ws = r.Number;
        if (!m_tracker.IsPresent(ws))
            continue;
        bool onLine = false;
        for (int32_t node : m_tracker.HeldBy(ws)) {
            const TFloorTracker::Node& n = m_tracker.NodeAt(node);
            if (!n.Open || n.Headset || n.Owner != ws)
                continue;
            onLine = true;
            add(AlertRule::LongCall, ws, node, n.Since, r.OperatorNumber, r.OperatorName);
        }
        if (!onLine) {
            // Idle from the later of arrival and last line let go: arrived at 1,000 and let go at
            // 61,000 gives 61,000. An unknown arrival counts as now, which is no idle time yet.
            const int64_t since = std::max(m_arrived.value(ws, now), m_lineEnded.value(ws, 0));
            add(AlertRule::Idle, ws, -1, since, r.OperatorNumber, r.OperatorName);
        }
        const auto fail = m_screenFails.find(ws);
        if (m_screensOn && fail != m_screenFails.end())
            add(AlertRule::ScreenLink, ws, -1, fail->second, r.OperatorNumber, r.OperatorName);
    }
    if (m_own > 0)
        for (const auto& [from, call] : m_calls)
            if (call.To == m_own) {
                const TRMTInfo seen = m_tracker.LastSeen(from);
                add(AlertRule::IntercomWaiting, from, -1, call.Since, seen.OperatorNumber, seen.OperatorName);
            }
    for (const auto& [ws, since] : m_wishedAway) {
        // The entry stays while the workstation is present; only RecordingWaitOff removes it.
        if (m_tracker.IsPresent(ws))
            continue;
        const TRMTInfo seen = m_tracker.LastSeen(ws);
        add(AlertRule::RecordingAway, ws, -1, since, seen.OperatorNumber, seen.OperatorName);
    }
    if (!m_linkUp)
        add(AlertRule::ServerLink, -1, -1, m_linkDownSince, 0, QString());
    return causes;
}

void TAlertRules::Evaluate()
{
    const int64_t now = m_clock();
    const std::map<Key, Cause> causes = Causes(now);
    bool changed = false;

    // Alerts of an earlier run: continued while their cause holds, once the floor is known.
    if (!m_resumed.empty()) {
        // Handled before new alerts are raised, so that a continued alert is found in m_open below
        // and not raised twice.
        std::vector<AlertRecord> waiting;
        for (AlertRecord& r : m_resumed) {
            const bool known = r.Rule == AlertRule::ServerLink || !m_tracker.Resynchronising();
            if (!known) {
                waiting.push_back(r);
                continue;
            }
            const bool already =
                std::any_of(m_open.begin(), m_open.end(), [&](const AlertRecord& o) { return KeyOf(o) == KeyOf(r); });
            // Only the cause is asked for, not the threshold: times such as arrival start afresh
            // in this run, and the alert had already passed its threshold in the earlier one.
            if (causes.count(KeyOf(r)) && !already) {
                m_open.push_back(r);
            } else {
                r.What = AlertRecord::Change::Cleared;
                r.ClearedMs = now;
                Tell(r);
            }
            changed = true;
        }
        m_resumed = std::move(waiting);
    }

    for (auto it = m_open.begin(); it != m_open.end();) {
        if (causes.count(KeyOf(*it))) {
            ++it;
            continue;
        }
        // Copied first, since erase destroys the element. The sink is told once the alert has left
        // m_open.
        AlertRecord r = *it;
        r.What = AlertRecord::Change::Cleared;
        r.ClearedMs = now;
        it = m_open.erase(it);
        changed = true;
        Tell(r);
    }

    for (const auto& entry : causes) {
        // Named apart from the pair: clang 14 cannot capture a structured binding in a lambda.
        const auto& key = entry.first;
        const auto& cause = entry.second;
        const AlertRule rule = AlertRule(std::get<0>(key));
        // Thresholds are in seconds, times in milliseconds: with 30, a cause 29,999 ms old is
        // passed over and one of 30,000 ms is raised.
        if (now - cause.Since < int64_t(m_settings.Threshold(rule)) * 1000)
            continue;
        const bool open =
            std::any_of(m_open.begin(), m_open.end(), [&](const AlertRecord& o) { return KeyOf(o) == key; });
        // An alert still waiting for the floor to be known blocks a second one with the same key.
        const bool waiting =
            std::any_of(m_resumed.begin(), m_resumed.end(), [&](const AlertRecord& o) { return KeyOf(o) == key; });
        if (open || waiting)
            continue;
        AlertRecord r;
        r.What = AlertRecord::Change::Raised;
        r.Id = m_nextId++;
        r.Rule = rule;
        r.Workstation = std::get<1>(key);
        r.Node = std::get<2>(key);
        r.OperatorNumber = cause.OperatorNumber;
        r.OperatorName = cause.OperatorName;
        r.RaisedMs = now;
        m_open.push_back(r);
        changed = true;
        Tell(r);
    }
    if (changed) {
        SortOpen();
        ++m_revision;
    }
}

bool TAlertRules::Acknowledge(int64_t id, int32_t supervisor)
{
    for (AlertRecord& r : m_open) {
        if (r.Id != id)
            continue;
        if (r.Acknowledged())
            return false;
        r.AcknowledgedMs = m_clock();
        r.AcknowledgedBy = supervisor;
        r.What = AlertRecord::Change::Acknowledged;
        ++m_revision;
        Tell(r);
        return true;
    }
    return false;
}

// The pointer leads into m_open and holds only until that vector next changes.
const AlertRecord* TAlertRules::Find(int64_t id) const
{
    for (const AlertRecord& r : m_open)
        if (r.Id == id)
            return &r;
    return nullptr;
}

// Relies on SortOpen's order. With an acknowledged alert raised at 500 and unacknowledged ones at
// 300 and 200, the one at 300 is returned.
const AlertRecord* TAlertRules::ForWorkstation(int32_t workstation) const
{
    const AlertRecord* best = nullptr;
    for (const AlertRecord& r : m_open) {
        if (r.Workstation != workstation)
            continue;
        // Newest first already: only an unacknowledged one may take the place of an earlier pick.
        if (!best || (best->Acknowledged() && !r.Acknowledged()))
            best = &r;
    }
    return best;
}

// May run inside Evaluate's loops over m_open and m_resumed, so the sink must not call Evaluate or
// Resume: changing those vectors would invalidate the iterators.
void TAlertRules::Tell(const AlertRecord& r) const
{
    if (m_sink)
        m_sink(r);
}

void TAlertRules::SortOpen()
{
    std::stable_sort(m_open.begin(), m_open.end(), [](const AlertRecord& a, const AlertRecord& b) {
        // Alerts raised in the same Evaluate share one time; the higher id then counts as newer.
        return a.RaisedMs != b.RaisedMs ? a.RaisedMs > b.RaisedMs : a.Id > b.Id;
    });
}
