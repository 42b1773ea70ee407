#pragma once

#include "FloorEvent.h"
#include "HistoryRecord.h"
#include "HistoryStore.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

// Turns the floor's events and the supervisor's actions into the history's records. Lives on
// the window's thread; the records go to a sink (the writer's queue), so nothing here waits for
// the database.
class THistoryRecorder
{
public:
    using Sink = std::function<void(THistoryRecord)>;

    // How long after the first floor event the floor is known: a holding the history had open at
    // start that the floor has not shown again by then ended while the program was away.
    static constexpr int64_t kSettleMs = 15000;

    explicit THistoryRecorder(Sink sink, std::function<QByteArray()> newUid = {});

    // The console's own workstation and the logged-in supervisor's operator number, once known.
    void SetConsole(int32_t workstation, int32_t supervisor);
    int32_t Console() const { return m_console; }
    int32_t Supervisor() const { return m_supervisor; }

    void OnFloorEvent(const FloorEvent& e);
    void RecordAction(int64_t timeMs, const QString& action, int32_t workstation, const QByteArray& detail);
    // An alert's change (Kind::Alert, see THistoryRecord); the console is this one.
    void RecordAlert(THistoryRecord alert);

    // The holdings the history had open at start: the floor tracker takes their starts, so that a
    // holding going on across a restart stays one holding.
    void SetKnownOpenHoldings(std::vector<THistoryOpenHolding> holdings);
    const std::vector<THistoryOpenHolding>& KnownOpenHoldings() const { return m_known; }
    // Ends the known holdings the floor did not show again once it settled (see kSettleMs); the
    // end is the moment the floor was first seen, the earliest time the program knows they were
    // over. Called with the clock's time; OnFloorEvent calls it too.
    void Settle(int64_t nowMs);

private:
    struct Open
    {
        THistoryRecord Start;
    };
    using Key = std::tuple<int, int32_t, int32_t>; // kind, key a, key b

    void start(THistoryRecord r);
    void end(THistoryRecord::Kind kind, int32_t a, int32_t b, int64_t startMs, int64_t endMs, bool startSeen);
    void answered(int32_t from, int32_t to, int64_t atMs);

    Sink m_sink;
    std::function<QByteArray()> m_newUid;
    int32_t m_console = -1;
    int32_t m_supervisor = 0;
    std::map<Key, Open> m_open;
    std::map<int32_t, std::pair<int32_t, QString>> m_operatorAt; // workstation -> operator, name
    std::vector<THistoryOpenHolding> m_known;
    std::vector<bool> m_confirmed;
    std::optional<int64_t> m_firstEventMs;
    bool m_settled = false;
};
