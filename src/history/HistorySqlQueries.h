#pragma once

#include "HistoryDatabase.h"
#include "HistoryQueries.h"
#include "HistoryStore.h"

#include <functional>

// The history's questions, answered by SQL on either backend. Every call opens a connection of
// its own on the calling thread and closes it again, so that any thread may ask at any time;
// the figures of the operators and hours reports are summed by the database.
class THistorySqlQueries : public IHistoryQueries
{
public:
    explicit THistorySqlQueries(THistoryDatabase where, std::function<int64_t()> nowMs = {});

    HistoryResult<HoldingRow> Holdings(const HistoryFilter& filter) override;
    HistoryResult<PresenceRow> Presence(const HistoryFilter& filter) override;
    HistoryResult<RecordingRow> Recordings(const HistoryFilter& filter) override;
    HistoryResult<IntercomRow> Intercom(const HistoryFilter& filter) override;
    HistoryResult<ActionRow> Actions(const HistoryFilter& filter) override;
    HistoryResult<OperatorRow> Operators(const HistoryFilter& filter) override;
    HistoryResult<HourRow> Hours(const HistoryFilter& filter) override;
    HistoryResult<AlertRow> Alerts(const HistoryFilter& filter) override;
    HistoryResult<ReviewRow> Reviews(const HistoryFilter& filter) override;
    // The alerts a console left open (not cleared), oldest first: what a restart continues.
    HistoryResult<AlertRow> OpenAlerts(int32_t console);

    // Holdings still open in the history (also those of another console sharing it).
    HistoryResult<THistoryOpenHolding> OpenHoldings();

    // How far before a period's From a period may have started and still reach into it: a
    // holding or presence longer than this is cut at its start. Keeps the reports' scans on the
    // index of starts.
    static constexpr int64_t kLookBackMs = 24LL * 3600 * 1000;

private:
    THistoryDatabase m_where;
    std::function<int64_t()> m_now;
};
