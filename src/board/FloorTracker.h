#pragma once

#include "ActiveRMTs.h"
#include "FloorEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

// The one reader of the floor: owner tables (111), take results (107) and node configurations
// (14) with the node table's length rules, the active list (141 as patched by 128) and the
// recording control's states. It keeps who holds what since when and raises a FloorEvent for
// every holding, presence, recording period and intercom call that starts or ends; the board,
// the history and the alerts follow those events and this object's state.
//
// Continuity: a link that drops changes nothing here. Until the first owner table after the
// link came back (and after the program started) the tracker re-synchronises: a holding that
// table shows again simply goes on, and a node it shows newly held was taken unseen, so its
// start is only a bound. Across a program restart the history hands over the holdings it still
// has open (SetKnownStarts); a node first seen held by the same workstation keeps that start.
//
// Everything runs on the user-interface thread; subscribers are called synchronously.
class TFloorTracker
{
public:
    static constexpr int kNodeCount = 7680;
    // An owner-table entry above zero carries the workstation in its low 14 bits and a blocked
    // mark in bit 14.
    static constexpr int32_t kOwnerMask = 0x3FFF;
    static constexpr int32_t kBlockedBit = 0x4000;
    // Records of workstations that left kept before those not wished are forgotten.
    static constexpr qsizetype kLastSeenLimit = 1024;

    using Clock = std::function<int64_t()>; // UTC, milliseconds since the Unix epoch
    using Subscriber = std::function<void(const FloorEvent&)>;
    // Changes of the state that are not floor events, for the board: a node's owner, blocked mark
    // or configuration (node given), the list's records or the recording wishes (node -1).
    enum class Change { Node, Configuration, Workstations, Recording };
    using Observer = std::function<void(Change, int32_t node)>;
    // What the node table knows of a node's caller; empty when it knows nothing.
    using CallerReader = std::function<QByteArray(int32_t node)>;

    // A holding the history still has open from an earlier run.
    struct KnownStart
    {
        int32_t Node = -1;
        int32_t Workstation = -1;
        int64_t StartMs = 0;
        bool StartSeen = true;
    };

    struct Node
    {
        int32_t Owner = -1; // as the server says; -1 free
        bool Blocked = false;
        QString Type; // empty: the node has no configuration
        QString Direction;
        // The holding's start while one is open, else when the owner was last seen to change.
        int64_t Since = 0;
        bool StartSeen = true; // false: Since is only a bound, the node was held when first seen
        bool Open = false;     // a holding is open (the owner has not left the list)
        bool Headset = false;
        int32_t OperatorNumber = 0; // of the holding, at its start
        QString OperatorName;
        QByteArray CallerNumber;
    };

    explicit TFloorTracker(Clock clock = {});

    // Events, in the order things happened; times from the clock. HoldingStarted: TimeMs = StartMs
    // = the start (StartSeen false: only a bound, the node was held when first seen; Resumed: the
    // start handed over by SetKnownStarts). HoldingEnded: TimeMs the end, StartMs the start of the
    // holding it closes (Resumed: a handed-over holding that did not go on). Arrived / Left: an
    // operator workstation of the list; Left's StartMs is its arrival; a workstation whose
    // operator changes leaves and arrives again, and a workstation that leaves first ends its
    // holdings and its recording. RecordingOn / Off: the list's recording byte of a present
    // operator workstation. RecordingWaitOn / Off: recording wished ("ON" or "WaitON") while away.
    // IntercomStarted / Answered / Ended: Workstation calls Peer (StartSeen false: first seen
    // already answered). Arrivals, recordings and calls that the first list after the start or
    // after Resynchronise shows have StartSeen false too: they began before the program saw them.
    // Returns an id for Unsubscribe; a subscriber may unsubscribe from inside.
    int Subscribe(Subscriber subscriber);
    void Unsubscribe(int id);
    int Observe(Observer observer);
    void Unobserve(int id);

    // Consulted when a node is first seen held; the ones the next re-synchronising owner table
    // does not continue end then (HoldingEnded with Resumed set).
    void SetKnownStarts(const std::vector<KnownStart>& starts);
    // This console's own headset node (-1 none): flagged as a headset whatever its type.
    void SetHeadsetNode(int32_t node);
    void SetCallerReader(CallerReader reader) { m_callerReader = std::move(reader); }
    // Reads the callers of the open holdings again; the node table learns them during a call.
    void RefreshCallers();
    // The server link was lost or registered again: the next owner table re-synchronises. Holdings
    // it shows again go on as they were; nothing ends because the link dropped.
    void Resynchronise() { m_resync = m_listResync = true; }

    // Messages 14, 107 and 111, code byte first; anything else or too short is ignored. Returns
    // true when the message was applied.
    bool ApplyServerMessage(QByteArrayView packet);
    bool ApplyOwnerTable(QByteArrayView packet);
    bool ApplyTakeResult(int32_t node, int32_t mode, int32_t owner);
    void SetOwner(int32_t node, int32_t owner, bool blocked);
    void SetNodeConfig(int32_t node, const QString& type, const QString& direction);
    void SetWorkstations(const QList<TRMTInfo>& records);
    // The recording control's "number=state" lines ("ON", "OFF", "WaitON").
    void SetRecordingStates(const QStringList& states);

    // ---- state
    int64_t Now() const { return m_clock(); }
    const Node& NodeAt(int32_t node) const { return m_nodes[size_t(node)]; }
    // Every node the server gives to workstation, in node order (held open or not).
    const std::set<int32_t>& HeldBy(int32_t workstation) const;
    bool Holds(int32_t workstation) const { return m_held.find(workstation) != m_held.end(); }
    const QList<TRMTInfo>& Records() const { return m_records; }
    // An operator workstation of the list with a status that is not negative.
    bool IsPresent(int32_t workstation) const { return m_present.contains(workstation); }
    // Operator workstations whose recording is wished while they are away, ascending.
    std::vector<int32_t> WishedAway() const;
    // The recording control's state of a workstation ("ON", "OFF", "WaitON"; empty: none).
    QString RecordingState(int32_t workstation) const { return m_recordingStates.value(workstation); }
    // The last record the list gave of a workstation that has left (empty Number 0 when never).
    TRMTInfo LastSeen(int32_t workstation) const { return m_lastSeen.value(workstation); }
    bool Resynchronising() const { return m_resync; }

private:
    struct Presence
    {
        int32_t OperatorNumber = 0;
        QString OperatorName;
        int64_t Since = 0;
    };
    struct Call
    {
        int32_t From = -1;
        int32_t To = -1;
        int64_t Started = 0;
        bool StartSeen = true;
        bool Answered = false;
    };

    void Emit(const FloorEvent& e);
    void Notify(Change change, int32_t node);
    FloorEvent HoldingEvent(FloorEvent::Kind kind, int32_t node) const;
    void OpenHolding(int32_t node, bool seen);
    void CloseHolding(int32_t node);
    bool IsHeadset(int32_t node) const;
    void EndKnownStarts();
    void UpdatePresence(const QList<TRMTInfo>& records);
    void UpdateRecording();
    void UpdateIntercom();

    Clock m_clock;
    std::array<Node, kNodeCount> m_nodes;
    std::unordered_map<int32_t, std::set<int32_t>> m_held; // owner -> nodes
    std::map<int, Subscriber> m_subscribers;
    std::map<int, Observer> m_observers;
    int m_nextId = 1;
    CallerReader m_callerReader;
    int32_t m_headsetNode = -1;
    bool m_resync = true;
    // The same for the list: what its first list (after the start or the link's return) shows
    // began unseen, so presence, recording and calls then start with StartSeen false.
    bool m_listResync = true;
    std::map<int32_t, KnownStart> m_known; // by node

    QList<TRMTInfo> m_records;
    QHash<int32_t, Presence> m_present;
    // Workstations that were in the list and left it: their nodes hold no open holding.
    QSet<int32_t> m_departed;
    QHash<int32_t, TRMTInfo> m_lastSeen;
    QHash<int32_t, QString> m_recordingStates;
    std::map<int32_t, int64_t> m_recordingOn;            // workstation -> since
    std::map<int32_t, int64_t> m_wishedAway;             // workstation -> since
    std::map<std::pair<int32_t, int32_t>, Call> m_calls; // by (lower, higher) number
};
