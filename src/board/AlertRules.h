#pragma once

#include "AlertRecord.h"
#include "AlertSettings.h"
#include "FloorEvent.h"
#include "FloorTracker.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

// The alerts before a call goes wrong: a line held too long, an operator idle too long, an
// intercom call to this console left unanswered, a recorded workstation away, a miniature's
// screen link failing, the central server's link down. The rules follow the floor tracker's
// events and state and what the window side reports (screen links, the server link); Evaluate,
// called at least once a second, raises what has passed its threshold and clears what has ended.
//
// An alert is raised when its cause has lasted its rule's threshold (not before), acknowledged
// once by a supervisor (it then stays open, marked, until its cause ends) and cleared by itself
// when the cause ends: the line let go, a line taken, the call answered or ended, the workstation
// back, a picture received, the link up, the rule switched off, or the workstation gone (its
// holdings, its idleness and its screen link end with it; only recording_away starts there).
//
// Across a restart the history hands back the alerts it still has open (Resume). Once the floor
// is known again (the tracker's first owner table; at once for the server link) each one whose
// cause still holds goes on as it was, with its raising and acknowledgement, and is not raised or
// written again; the others are cleared then. A cause still lasting that the history did not
// hand back is simply raised anew.
//
// Everything runs on the user-interface thread.
class TAlertRules
{
public:
    using Clock = std::function<int64_t()>; // UTC, milliseconds since the Unix epoch
    // Told of every alert raised, acknowledged and cleared (not of those Resume continues).
    using Sink = std::function<void(const AlertRecord&)>;

    // Without a clock the tracker's is used.
    explicit TAlertRules(TFloorTracker& tracker, Clock clock = {});
    ~TAlertRules();
    TAlertRules(const TAlertRules&) = delete;
    TAlertRules& operator=(const TAlertRules&) = delete;

    void SetSettings(const TAlertSettings& settings) { m_settings = settings; }
    const TAlertSettings& Settings() const { return m_settings; }
    // This console's own workstation: intercom calls to it are watched. -1 before registration.
    void SetOwnWorkstation(int32_t workstation) { m_own = workstation; }
    void SetSink(Sink sink) { m_sink = std::move(sink); }
    // Miniatures on or off; off forgets every failure.
    void SetScreensOn(bool on);
    // A miniature's picture came (failed false) or failed.
    void ReportScreenLink(int32_t workstation, bool failed);
    void SetServerLinkUp(bool up);
    // The alerts the history still has open from an earlier run.
    void Resume(const std::vector<AlertRecord>& open);

    void Evaluate();
    // False when no open alert has that id or it was acknowledged already.
    bool Acknowledge(int64_t id, int32_t supervisor);

    // Open alerts, newest first.
    const std::vector<AlertRecord>& Open() const { return m_open; }
    const AlertRecord* Find(int64_t id) const;
    // The open alert of a workstation to show on its tile: an unacknowledged one before an
    // acknowledged one, then the newest; null when it has none.
    const AlertRecord* ForWorkstation(int32_t workstation) const;
    // Counts every change of Open(), so a window redraws only when it moved.
    uint64_t Revision() const { return m_revision; }

private:
    using Key = std::tuple<int, int32_t, int32_t>; // rule, workstation, node
    struct Cause
    {
        int64_t Since = 0;
        int32_t OperatorNumber = 0;
        QString OperatorName;
    };
    struct Call
    {
        int32_t To = -1;
        int64_t Since = 0;
    };

    void OnEvent(const FloorEvent& e);
    std::map<Key, Cause> Causes(int64_t now) const;
    void Tell(const AlertRecord& r) const;
    static Key KeyOf(const AlertRecord& r) { return {int(r.Rule), r.Workstation, r.Node}; }
    void SortOpen();

    TFloorTracker& m_tracker;
    Clock m_clock;
    int m_subscription = 0;
    TAlertSettings m_settings;
    Sink m_sink;
    int32_t m_own = -1;
    bool m_screensOn = false;
    bool m_linkUp = true;
    int64_t m_linkDownSince = 0;

    QHash<int32_t, int64_t> m_arrived;        // present workstations: when they came
    QHash<int32_t, int64_t> m_lineEnded;      // when each last let a line go
    std::map<int32_t, Call> m_calls;          // intercom calls not answered, by caller
    std::map<int32_t, int64_t> m_wishedAway;  // recording wished while away, since
    std::map<int32_t, int64_t> m_screenFails; // failing screen links, since

    std::vector<AlertRecord> m_open;
    std::vector<AlertRecord> m_resumed; // handed back, waiting for the floor to be known
    int64_t m_nextId = 1;
    uint64_t m_revision = 0;
};
