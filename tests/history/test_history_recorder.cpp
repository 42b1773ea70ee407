// The floor's events become the history's records: taken, held, released; held across a
// restart; held when first seen; a workstation leaving while holding.
#include "HistoryRecorder.h"

#include <gtest/gtest.h>

namespace {

using K = FloorEvent::Kind;
using R = THistoryRecord::Kind;
constexpr int64_t T0 = 1799046000000LL;

// Only an arrival carries the operator. A holding in the cases below therefore shows operator 101
// when an arrival came before it, and 0 when none did.
FloorEvent ev(K kind, int64_t t, int32_t ws, int32_t node = -1, int64_t start = 0, bool seen = true)
{
    FloorEvent e;
    e.What = kind;
    e.TimeMs = t;
    e.StartMs = start;
    e.Workstation = ws;
    e.Node = node;
    e.StartSeen = seen;
    if (kind == K::Arrived) {
        e.OperatorNumber = 101;
        e.OperatorName = QStringLiteral("Иванова");
    }
    return e;
}

// One scenario: holdings the history already had open, the events in order, and the exact records
// that must come out in the same order.
struct Case
{
    const char* name;
    std::vector<THistoryOpenHolding> known;
    std::vector<FloorEvent> events;
    // expected records: kind, key a, key b, start, end, seen, operator
    std::vector<std::tuple<R, int32_t, int32_t, int64_t, int64_t, bool, int32_t>> records;
};

// As an end time this means the period is still open.
constexpr int64_t N = THistoryRecord::kNone;

TEST(HistoryRecorder, FloorEventsBecomeRecords)
{
    // A period gives one record when it opens, with end N, and another with the same keys and
    // start when it closes. The keys are node and workstation for a holding, workstation and
    // operator for a presence, workstation and state for a recording. In the settling case the
    // closing record comes only after the event at T0 + kSettleMs, yet its end is T0, the time of
    // the first event.
    const std::vector<Case> cases = {
        {"taken, held, released",
         {},
         {ev(K::Arrived, T0, 3), ev(K::HoldingStarted, T0 + 1000, 3, 17),
          ev(K::HoldingEnded, T0 + 61000, 3, 17, T0 + 1000)},
         {{R::Presence, 3, 101, T0, N, true, 101},
          {R::Holding, 17, 3, T0 + 1000, N, true, 101},
          {R::Holding, 17, 3, T0 + 1000, T0 + 61000, true, 101}}},
        {"held when first seen: the start is a bound",
         {},
         {ev(K::HoldingStarted, T0, 3, 17, 0, false), ev(K::HoldingEnded, T0 + 5000, 3, 17, T0, false)},
         {{R::Holding, 17, 3, T0, N, false, 0}, {R::Holding, 17, 3, T0, T0 + 5000, false, 0}}},
        {"held across a restart: the start from the history",
         {{17, 3, T0 - 65000, true}},
         {ev(K::HoldingStarted, T0 - 65000, 3, 17), ev(K::HoldingEnded, T0 + 30000, 3, 17, T0 - 65000)},
         {{R::Holding, 17, 3, T0 - 65000, N, true, 0}, {R::Holding, 17, 3, T0 - 65000, T0 + 30000, true, 0}}},
        {"a workstation leaving while holding",
         {},
         {ev(K::Arrived, T0, 3), ev(K::HoldingStarted, T0 + 1000, 3, 17),
          ev(K::HoldingEnded, T0 + 9000, 3, 17, T0 + 1000), ev(K::Left, T0 + 9000, 3, -1, T0)},
         {{R::Presence, 3, 101, T0, N, true, 101},
          {R::Holding, 17, 3, T0 + 1000, N, true, 101},
          {R::Holding, 17, 3, T0 + 1000, T0 + 9000, true, 101},
          {R::Presence, 3, 101, T0, T0 + 9000, true, 101}}},
        {"a holding open in the history that the floor no longer shows ends when the floor settles",
         {{17, 3, T0 - 600000, true}},
         {ev(K::Arrived, T0, 3), ev(K::Arrived, T0 + THistoryRecorder::kSettleMs, 4)},
         {{R::Presence, 3, 101, T0, N, true, 101},
          {R::Presence, 4, 101, T0 + THistoryRecorder::kSettleMs, N, true, 101},
          {R::Holding, 17, 3, T0 - 600000, T0, true, 0}}},
        {"recording and its wish while away",
         {},
         {ev(K::RecordingWaitOn, T0, 3), ev(K::RecordingWaitOff, T0 + 2000, 3, -1, T0),
          ev(K::RecordingOn, T0 + 2000, 3), ev(K::RecordingOff, T0 + 9000, 3, -1, T0 + 2000)},
         {{R::Recording, 3, THistoryRecord::kWaiting, T0, N, true, 0},
          {R::Recording, 3, THistoryRecord::kWaiting, T0, T0 + 2000, true, 0},
          {R::Recording, 3, THistoryRecord::kRecorded, T0 + 2000, N, true, 0},
          {R::Recording, 3, THistoryRecord::kRecorded, T0 + 2000, T0 + 9000, true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<THistoryRecord> out;
        // A new recorder for each case, so no open period or operator carries over. Records are
        // expected in the list as soon as the last event returns.
        THistoryRecorder recorder([&](THistoryRecord r) { out.push_back(std::move(r)); });
        // Handed over before the first event, as after a restart, so that the events meet holdings
        // already open.
        recorder.SetKnownOpenHoldings(c.known);
        for (const FloorEvent& e : c.events)
            recorder.OnFloorEvent(e);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // number.
        ASSERT_EQ(out.size(), c.records.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const auto [kind, a, b, start, end, seen, op] = c.records[i];
            EXPECT_EQ(out[i].What, kind) << i;
            EXPECT_EQ(out[i].KeyA, a) << i;
            EXPECT_EQ(out[i].KeyB, b) << i;
            EXPECT_EQ(out[i].StartMs, start) << i;
            EXPECT_EQ(out[i].EndMs, end) << i;
            EXPECT_EQ(out[i].StartSeen, seen) << i;
            EXPECT_EQ(out[i].Operator, op) << i;
        }
    }
}

// One event object is changed step by step through start, answer and end, and each step must give
// one record. The end event does not carry the answer time, so the last record can have T0 + 4000
// only if the recorder kept it from the second event.
TEST(HistoryRecorder, IntercomCallIsOnePeriodWithItsAnswer)
{
    std::vector<THistoryRecord> out;
    THistoryRecorder recorder([&](THistoryRecord r) { out.push_back(std::move(r)); });
    FloorEvent e = ev(K::IntercomStarted, T0, 200);
    e.Peer = 3;
    recorder.OnFloorEvent(e);
    e.What = K::IntercomAnswered;
    e.TimeMs = T0 + 4000;
    recorder.OnFloorEvent(e);
    e.What = K::IntercomEnded;
    e.TimeMs = T0 + 60000;
    // The start event left this at 0; the end event has to name the period it closes.
    e.StartMs = T0;
    recorder.OnFloorEvent(e);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].KeyA, 200);
    EXPECT_EQ(out[2].KeyB, 3);
    EXPECT_EQ(out[2].AnsweredMs, T0 + 4000);
    EXPECT_EQ(out[2].EndMs, T0 + 60000);
}

TEST(HistoryRecorder, ActionsCarryTheConsoleAndTheSupervisor)
{
    std::vector<THistoryRecord> out;
    int n = 0;
    // The second argument supplies the ids. A counter in its place makes the id predictable: the
    // first action gets "1".
    THistoryRecorder recorder([&](THistoryRecord r) { out.push_back(std::move(r)); },
                              [&] { return QByteArray::number(++n); });
    // Set before the action, since RecordAction itself is given neither the console nor the
    // supervisor.
    recorder.SetConsole(200, 7);
    recorder.RecordAction(T0, QStringLiteral("copy"), 3, "/media/usb/");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].What, R::Action);
    EXPECT_EQ(out[0].Console, 200);
    EXPECT_EQ(out[0].Supervisor, 7);
    EXPECT_EQ(out[0].Workstation, 3);
    EXPECT_EQ(out[0].Detail, QByteArray("/media/usb/"));
    EXPECT_EQ(out[0].Uid, QByteArray("1"));
}

} // namespace
