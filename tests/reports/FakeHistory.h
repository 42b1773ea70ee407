#pragma once

#include "HistoryQueries.h"

#include <atomic>
#include <mutex>

// A history answering from tables of rows: filtered by period and operator as the real one
// would, optionally slow (to prove the window does not wait) or failing.
class TFakeHistory : public IHistoryQueries
{
public:
    std::vector<HoldingRow> HoldingRows;
    std::vector<PresenceRow> PresenceRows;
    std::vector<RecordingRow> RecordingRows;
    std::vector<IntercomRow> IntercomRows;
    std::vector<ActionRow> ActionRows;
    std::vector<OperatorRow> OperatorRows;
    std::vector<HourRow> HourRows;
    std::vector<ReviewRow> ReviewRows;

    std::atomic<int> SleepMs{0};
    QString Error; // every answer fails with it when set

    HistoryResult<HoldingRow> Holdings(const HistoryFilter& filter) override;
    HistoryResult<PresenceRow> Presence(const HistoryFilter& filter) override;
    HistoryResult<RecordingRow> Recordings(const HistoryFilter& filter) override;
    HistoryResult<IntercomRow> Intercom(const HistoryFilter& filter) override;
    HistoryResult<ActionRow> Actions(const HistoryFilter& filter) override;
    HistoryResult<OperatorRow> Operators(const HistoryFilter& filter) override;
    HistoryResult<HourRow> Hours(const HistoryFilter& filter) override;
    HistoryResult<ReviewRow> Reviews(const HistoryFilter& filter) override;

    // The filters asked, and the threads they were asked on.
    std::vector<HistoryFilter> Asked() const;
    bool AskedOnThread(Qt::HANDLE thread) const;
    void ClearAsked();

    // A floor of n operators over the days from first, with a few calls each hour.
    static void FillFloor(TFakeHistory& history, int operators, QDate first, int days);
    // Evaluations of the example form for n operators (1001 on), a few a week each over the days
    // from first, with a note on every other evaluated call.
    static void FillReviews(TFakeHistory& history, int operators, QDate first, int days);

private:
    void Note(const HistoryFilter& filter);
    mutable std::mutex m_lock;
    std::vector<HistoryFilter> m_asked;
    std::vector<Qt::HANDLE> m_threads;
};
