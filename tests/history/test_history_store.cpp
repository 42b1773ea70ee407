// The history's store against both backends, from one table of cases.
#include "HistorySchema.h"
#include "HistorySqlQueries.h"
#include "HistoryStore.h"
#include "HistoryTestDatabases.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Kind = THistoryDatabase::Kind;
using R = THistoryRecord::Kind;

// 2027-01-04 10:00:00 Moscow (UTC+3) = 07:00 UTC
constexpr int64_t T0 = 1799046000000LL;
// Times in these tests are milliseconds since the epoch in UTC, so T0 + 60 * kMin is one hour
// after T0, 11:00 Moscow.
constexpr int64_t kMin = 60000;

// With its defaults this is a call still going on: kNone as the end means not released yet, and
// seen says the start itself was observed. With seen false, start is only a bound: the holding was
// already there when a console first noticed it.
THistoryRecord holding(int32_t node, int32_t ws, int64_t start, int64_t end = THistoryRecord::kNone, bool seen = true,
                       int32_t op = 101, bool headset = false)
{
    THistoryRecord r;
    r.What = R::Holding;
    r.KeyA = node;
    r.KeyB = ws;
    r.StartMs = start;
    r.EndMs = end;
    r.StartSeen = seen;
    r.Operator = op;
    r.OperatorName = QStringLiteral("Иванова");
    r.Type = QStringLiteral("Абонентская линия");
    r.Direction = QStringLiteral("Входящий");
    r.Headset = headset;
    r.Caller = "4951234567";
    return r;
}

// The two keys change meaning with the kind: workstation and operator for Presence, workstation
// and state for Recording, caller's and called side for Intercom. StartSeen is left at the
// record's own default.
THistoryRecord period(R kind, int32_t a, int32_t b, int64_t start, int64_t end = THistoryRecord::kNone)
{
    THistoryRecord r;
    r.What = kind;
    r.KeyA = a;
    r.KeyB = b;
    r.StartMs = start;
    r.EndMs = end;
    // For Presence the second key is the operator, so the Operator field has to agree with it; the
    // other kinds get the fixed 101.
    r.Operator = kind == R::Presence ? b : 101;
    r.OperatorName = QStringLiteral("Иванова");
    return r;
}

// Each test runs once per backend with a fresh database and an opened store. Tests that need the
// database changed behind the store close m_store first and open a second store on the same
// m_db->Where().
class HistoryStore : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TTestDatabase>(GetParam());
        // GTEST_SKIP returns from SetUp here, before m_store exists, and gtest then leaves out the
        // test body. That is why the bodies can use m_store without checking it for null.
        if (!m_db->SkipReason().empty())
            GTEST_SKIP() << m_db->SkipReason();
        m_store = std::make_unique<THistoryStore>(m_db->Where());
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(m_store->Open(&error, &fault)) << error.toStdString();
    }
    // An ASSERT in a helper returns only from the helper. After a failed write the calling test is
    // marked as failed but still runs on, so its later checks may fail as a consequence; look at
    // the first message.
    void write(const std::vector<THistoryRecord>& records)
    {
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(m_store->Write(records, false, &error, &fault)) << error.toStdString();
    }
    // The clock is fixed at ten hours after T0, so whatever the queries reckon from the present
    // moment is the same on each run. Each call builds a new query object, which reads what the
    // store has committed.
    THistorySqlQueries queries()
    {
        return THistorySqlQueries(m_db->Where(), [] { return T0 + 600 * kMin; });
    }

    // Members are destroyed in reverse order, so the store goes before the database it was opened
    // on. Keep m_store declared after m_db.
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<THistoryStore> m_store;
};

// Each inner vector of batches goes in by its own Write call, in order, so a case can tell merging
// inside one batch from merging with rows already stored. The rows are compared by index and must
// be listed in the order the query returns them, by start.
struct HoldingCase
{
    const char* name;
    std::vector<std::vector<THistoryRecord>> batches;
    // expected rows: start, end (kNone open), seen
    std::vector<std::tuple<int64_t, int64_t, bool>> rows;
};

// Together the cases fix how records of one node and workstation merge. Starts 700 or 900 ms apart
// are one holding, and so is a bound 30 s after a seen start, which gives way to that start. The
// first end to arrive stands: with T0 + kMin stored, a later T0 + kMin + 300 changes nothing, and
// with T0 + kMin + 500 stored, a later T0 + kMin does not shorten it. A seen start 500 ms after
// the release opens a second row.
const std::vector<HoldingCase>& holdingCases()
{
    static const std::vector<HoldingCase> cases = {
        {"taken and released", {{holding(5, 3, T0)}, {holding(5, 3, T0, T0 + kMin)}}, {{T0, T0 + kMin, true}}},
        {"a batch sent twice",
         {{holding(5, 3, T0, T0 + kMin)}, {holding(5, 3, T0, T0 + kMin)}},
         {{T0, T0 + kMin, true}}},
        {"taken and released within one batch, and sent again in it",
         {{holding(5, 3, T0), holding(5, 3, T0, T0 + kMin), holding(5, 3, T0),
           holding(5, 3, T0 + 900, T0 + kMin + 300)}},
         {{T0, T0 + kMin, true}}},
        {"within one batch: a bound, the seen start, a second call on the same line",
         {{holding(5, 3, T0 + 30000, THistoryRecord::kNone, false), holding(5, 3, T0, T0 + kMin),
           holding(5, 3, T0 + kMin + 500), holding(5, 3, T0 + kMin + 500, T0 + 3 * kMin)}},
         {{T0, T0 + kMin, true}, {T0 + kMin + 500, T0 + 3 * kMin, true}}},
        {"a long batch: more rows than one statement takes",
         {[] {
             std::vector<THistoryRecord> many;
             // The nodes differ, so the 150 records stay separate rows although their starts are
             // only 1 ms apart. That 1 ms step also gives the rows a definite order for the
             // comparison by index.
             for (int i = 0; i < 150; ++i)
                 many.push_back(holding(i, 3, T0 + i, T0 + i + kMin));
             return many;
         }()},
         [] {
             std::vector<std::tuple<int64_t, int64_t, bool>> rows;
             for (int i = 0; i < 150; ++i)
                 rows.emplace_back(T0 + i, T0 + i + kMin, true);
             return rows;
         }()},
        {"a batch of ends finds the starts of an earlier one",
         {[] {
              std::vector<THistoryRecord> starts;
              // Node i starts at T0 + i * 10, while its end record in the next batch names a start
              // 700 ms later. Time alone would mislead: node 0's end says T0 + 700, and the
              // nearest stored start is node 39's at T0 + 390. Only the match by node closes all
              // 40 rows.
              for (int i = 0; i < 40; ++i)
                  starts.push_back(holding(i, 3, T0 + i * 10));
              return starts;
          }(),
          [] {
              std::vector<THistoryRecord> ends; // another console's, a little later
              for (int i = 0; i < 40; ++i)
                  ends.push_back(holding(i, 3, T0 + i * 10 + 700, T0 + kMin));
              return ends;
          }()},
         [] {
             std::vector<std::tuple<int64_t, int64_t, bool>> rows;
             // The starts come from the first batch and the ends from the second; the start 700 ms
             // later in the end records leaves no trace.
             for (int i = 0; i < 40; ++i)
                 rows.emplace_back(T0 + i * 10, T0 + kMin, true);
             return rows;
         }()},
        {"two consoles a little apart",
         {{holding(5, 3, T0)},
          {holding(5, 3, T0 + 700)},
          {holding(5, 3, T0 + 700, T0 + kMin + 500)},
          {holding(5, 3, T0, T0 + kMin)}},
         {{T0, T0 + kMin + 500, true}}},
        {"a bound, then the seen start",
         {{holding(5, 3, T0 + 30000, THistoryRecord::kNone, false)}, {holding(5, 3, T0)}},
         {{T0, THistoryRecord::kNone, true}}},
        {"the seen start, then a console that came later",
         {{holding(5, 3, T0)}, {holding(5, 3, T0 + 30000, THistoryRecord::kNone, false)}},
         {{T0, THistoryRecord::kNone, true}}},
        {"the same line taken again is a second call",
         {{holding(5, 3, T0, T0 + kMin)}, {holding(5, 3, T0 + kMin + 500, T0 + 2 * kMin)}},
         {{T0, T0 + kMin, true}, {T0 + kMin + 500, T0 + 2 * kMin, true}}},
        {"other workstation, other node: other holdings",
         {{holding(5, 3, T0), holding(6, 3, T0), holding(5, 4, T0 + 100)}},
         {{T0, THistoryRecord::kNone, true},
          {T0, THistoryRecord::kNone, true},
          {T0 + 100, THistoryRecord::kNone, true}}},
    };
    return cases;
}

// The cases reuse the same node, workstation and times, so each one needs a database of its own;
// in a shared one they would merge with each other. The fixture's database gets no rows here, but
// its SetUp still skips the test where the backend is not available.
TEST_P(HistoryStore, HoldingsAreWrittenOnceByTheirNaturalKey)
{
    for (const HoldingCase& c : holdingCases()) {
        SCOPED_TRACE(c.name);
        TTestDatabase db(GetParam());
        THistoryStore store(db.Where());
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(store.Open(&error, &fault)) << error.toStdString();
        for (const auto& batch : c.batches)
            ASSERT_TRUE(store.Write(batch, false, &error, &fault)) << error.toStdString();
        THistorySqlQueries q(db.Where(), [] { return T0 + 600 * kMin; });
        const auto rows = q.Holdings({});
        ASSERT_TRUE(rows.Ok()) << rows.Error.toStdString();
        // The sizes must match before the loop, because it indexes both lists by i. A fatal
        // failure here also ends the cases that follow.
        ASSERT_EQ(rows.Rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const auto [start, end, seen] = c.rows[i];
            EXPECT_EQ(rows.Rows[i].Start.toMSecsSinceEpoch(), start) << i;
            // An open holding comes back with an invalid End. Turning it into kNone lets open and
            // closed rows be checked by one comparison.
            EXPECT_EQ(rows.Rows[i].End.isValid() ? rows.Rows[i].End.toMSecsSinceEpoch() : THistoryRecord::kNone, end)
                << i;
            EXPECT_EQ(rows.Rows[i].StartSeen, seen) << i;
        }
    }
}

// One record is followed through the store and back, field by field: KeyA returns as the node and
// KeyB as the workstation.
TEST_P(HistoryStore, HoldingRowsCarryWhatWasSeen)
{
    write({holding(17, 3, T0, T0 + 90500)});
    const auto r = queries().Holdings({});
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.Rows.size(), 1u);
    const HoldingRow& h = r.Rows[0];
    EXPECT_EQ(h.Node, 17);
    EXPECT_EQ(h.Workstation, 3);
    EXPECT_EQ(h.Operator, 101);
    EXPECT_EQ(h.OperatorName, QStringLiteral("Иванова"));
    EXPECT_EQ(h.Type, QStringLiteral("Абонентская линия"));
    EXPECT_EQ(h.Direction, QStringLiteral("Входящий"));
    // The holding lasts 90500 ms and is reported as 90: the part of a second is dropped, not
    // rounded up.
    EXPECT_EQ(h.Seconds, 90);
    EXPECT_EQ(h.Caller, QByteArray("4951234567"));
    // The query layer hands out UTC times; turning them into local time is left to whoever shows
    // them.
    EXPECT_EQ(h.Start.timeSpec(), Qt::UTC);
}

// Two consoles report the same three periods with different starts: 40 s apart for the presence,
// 500 ms for the recording, 300 ms for the intercom. Each pair must end as one row that keeps the
// earlier start.
TEST_P(HistoryStore, PeriodsOfTwoConsolesAreOne)
{
    write({period(R::Presence, 3, 101, T0), period(R::Recording, 3, THistoryRecord::kRecorded, T0 + 1000),
           period(R::Intercom, 9, 3, T0 + 2000)});
    // The second console came later and writes the same periods from what it saw.
    write({period(R::Presence, 3, 101, T0 + 40000), period(R::Recording, 3, THistoryRecord::kRecorded, T0 + 1500),
           period(R::Intercom, 9, 3, T0 + 2300)});
    // The ends come with the first console's starts and must close the rows already there rather
    // than add new ones.
    write({period(R::Presence, 3, 101, T0, T0 + 60 * kMin),
           period(R::Recording, 3, THistoryRecord::kRecorded, T0 + 1000, T0 + 30 * kMin),
           period(R::Intercom, 9, 3, T0 + 2000, T0 + 3 * kMin)});
    auto q = queries();
    const auto p = q.Presence({});
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_EQ(p.Rows[0].Arrived.toMSecsSinceEpoch(), T0);
    EXPECT_EQ(p.Rows[0].Seconds, 3600);
    const auto rec = q.Recordings({});
    ASSERT_EQ(rec.Rows.size(), 1u);
    EXPECT_EQ(rec.Rows[0].State, QStringLiteral("on"));
    // The recording starts 1 s after T0 and ends 30 minutes after T0, which makes 1799 s. The
    // second console's start at 1.5 s would give 1798.
    EXPECT_EQ(rec.Rows[0].Seconds, 30 * 60 - 1);
    const auto ic = q.Intercom({});
    ASSERT_EQ(ic.Rows.size(), 1u);
    // For the intercom KeyA is the side that calls and KeyB the side that is called, so the pair
    // is directed: 9 to 3 is not 3 to 9.
    EXPECT_EQ(ic.Rows[0].From, 9);
    EXPECT_EQ(ic.Rows[0].To, 3);
    EXPECT_EQ(ic.Rows[0].Ended.toMSecsSinceEpoch(), T0 + 3 * kMin);
}

// An action is recognised by its Uid alone. The two records describe the same deletion at the same
// moment and differ only in Uid and Console, yet both are kept, while the first one sent again
// adds nothing.
TEST_P(HistoryStore, ActionsAreEachConsolesOwnAndNeverTwice)
{
    THistoryRecord a;
    a.What = R::Action;
    a.StartMs = T0;
    a.Uid = QByteArray(16, 'a');
    a.Action = QStringLiteral("delete");
    a.Supervisor = 7;
    a.Console = 200;
    a.Workstation = 3;
    a.Detail = QByteArray("\xc8\xe2\xe0\xed\xee\xe2\xe0_0101.wav"); // the name's bytes as listed, CP1251
    THistoryRecord b = a;
    b.Uid = QByteArray(16, 'b');
    b.Console = 201;
    write({a, b});
    write({a}); // resent
    auto q = queries();
    const auto all = q.Actions({});
    ASSERT_EQ(all.Rows.size(), 2u);
    // The bytes are not valid UTF-8, so this holds only if they are stored as bytes; a trip
    // through text would change them.
    EXPECT_EQ(all.Rows[0].Detail, a.Detail);
    // The fields set in a filter must all match. Three fitting fields find both rows, and changing
    // the action alone finds none.
    HistoryFilter f;
    f.Action = QStringLiteral("delete");
    f.Supervisor = 7;
    f.Workstation = 3;
    EXPECT_EQ(q.Actions(f).Rows.size(), 2u);
    f.Action = QStringLiteral("copy");
    EXPECT_EQ(q.Actions(f).Rows.size(), 0u);
}

// One operator's hour: present 10:00-11:00, calls 10:10-10:20 and 10:30-10:35, his headset held
// the whole hour (never a call), recorded 10:00-10:30.
TEST_P(HistoryStore, OperatorsReportSumsClippedToThePeriod)
{
    // The recording also carries operator 101, which period() fills in for kinds other than
    // Presence. The headset holding differs from a call only by its last argument.
    write({period(R::Presence, 3, 101, T0, T0 + 60 * kMin), holding(5, 3, T0 + 10 * kMin, T0 + 20 * kMin),
           holding(6, 3, T0 + 30 * kMin, T0 + 35 * kMin), holding(900, 3, T0, T0 + 60 * kMin, true, 101, true),
           period(R::Recording, 3, THistoryRecord::kRecorded, T0, T0 + 30 * kMin)});
    auto q = queries();
    const auto whole = q.Operators({});
    ASSERT_TRUE(whole.Ok()) << whole.Error.toStdString();
    ASSERT_EQ(whole.Rows.size(), 1u);
    const OperatorRow& o = whole.Rows[0];
    EXPECT_EQ(o.Operator, 101);
    EXPECT_EQ(o.OperatorName, QStringLiteral("Иванова"));
    // The calls last 600 s and 300 s: 900 in all, 450 on average, 600 at the longest. Idle time is
    // 3600 - 900 = 2700 and occupancy 900 / 3600 = 0.25. If the headset were counted, there would
    // be 3 calls and 4500 s of talk.
    EXPECT_EQ(o.Calls, 2);
    EXPECT_EQ(o.TalkSeconds, 900);
    EXPECT_EQ(o.AverageSeconds, 450);
    EXPECT_EQ(o.LongestSeconds, 600);
    EXPECT_EQ(o.PresenceSeconds, 3600);
    EXPECT_EQ(o.IdleSeconds, 2700);
    EXPECT_DOUBLE_EQ(o.Occupancy, 0.25);
    EXPECT_EQ(o.RecordedSeconds, 1800);

    // The window is 10:15 to 10:45. Of the first call 10:15-10:20 is left and the second fits
    // whole, so talk is 300 + 300 = 600 s. Presence is cut to 30 minutes and the recording to
    // 10:15-10:30. The first call still counts as a call although it began before the window.
    HistoryFilter from1015;
    from1015.From = QDateTime::fromMSecsSinceEpoch(T0 + 15 * kMin, Qt::UTC);
    from1015.To = QDateTime::fromMSecsSinceEpoch(T0 + 45 * kMin, Qt::UTC);
    const auto part = q.Operators(from1015);
    ASSERT_EQ(part.Rows.size(), 1u);
    EXPECT_EQ(part.Rows[0].Calls, 2);
    EXPECT_EQ(part.Rows[0].TalkSeconds, 600);
    EXPECT_EQ(part.Rows[0].PresenceSeconds, 1800);
    EXPECT_EQ(part.Rows[0].RecordedSeconds, 900);

    // An operator with nothing to report gets no row at all, not a row of zeros.
    HistoryFilter other;
    other.Operator = 102;
    EXPECT_TRUE(q.Operators(other).Rows.empty());
}

TEST_P(HistoryStore, HoursListEveryLocalHourOfThePeriod)
{
    // In local time the calls are 10:10-10:20, 10:50-11:10 and 12:10-12:11. The second one crosses
    // the hour on purpose.
    write({holding(5, 3, T0 + 10 * kMin, T0 + 20 * kMin), holding(6, 4, T0 + 50 * kMin, T0 + 70 * kMin),
           holding(7, 4, T0 + 130 * kMin, T0 + 131 * kMin)});
    HistoryFilter f;
    f.From = QDateTime::fromMSecsSinceEpoch(T0, Qt::UTC);
    // The period ends exactly at 14:00 and gives four rows, 10 to 13: the end is exclusive.
    f.To = QDateTime::fromMSecsSinceEpoch(T0 + 4 * 60 * kMin, Qt::UTC);
    const auto r = queries().Hours(f);
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    ASSERT_EQ(r.Rows.size(), 4u);
    EXPECT_EQ(r.Rows[0].HourStart.toLocalTime().time().hour(), 10);
    EXPECT_EQ(r.Rows[0].Calls, 2);
    // A call belongs wholly to the hour it starts in. The 20 minutes from 10:50 are all counted
    // under 10, and hour 11 has no call although the line was busy until 11:10. Hours without
    // calls are still listed, with zeros.
    EXPECT_EQ(r.Rows[0].TalkSeconds, 600 + 1200);
    EXPECT_EQ(r.Rows[1].Calls, 0);
    EXPECT_EQ(r.Rows[2].Calls, 1);
    EXPECT_EQ(r.Rows[3].Calls, 0);
}

TEST_P(HistoryStore, OpenHoldingsAndPurge)
{
    // The old rows lie 500 days back and the purge cuts at 400 days, so they are well past the
    // limit while the holding at T0 is well within it.
    const int64_t old = T0 - 500LL * 24 * 60 * kMin;
    write({holding(5, 3, old, old + kMin), holding(6, 3, T0), period(R::Presence, 3, 101, old, old + kMin)});
    std::vector<THistoryOpenHolding> open;
    QString error;
    ASSERT_TRUE(m_store->OpenHoldings(&open, &error));
    // Only the holding without an end is returned; the old one was released a minute after it
    // began.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].Node, 6);
    EXPECT_EQ(open[0].StartMs, T0);
    ASSERT_TRUE(m_store->Purge(T0 - 400LL * 24 * 60 * kMin, &error)) << error.toStdString();
    auto q = queries();
    EXPECT_EQ(q.Holdings({}).Rows.size(), 1u);
    EXPECT_TRUE(q.Presence({}).Rows.empty());
}

// Alerts use the common fields in their own way: Action holds the rule, and KeyA is the
// workstation and KeyB the node, the reverse of a holding. Workstation 3 gets operator 103; a
// workstation of zero or below, as for a server alert, gets operator 0.
THistoryRecord alert(const char* rule, int32_t ws, int32_t node, int64_t raised, int32_t console = 200)
{
    THistoryRecord r;
    r.What = R::Alert;
    r.Action = QString::fromLatin1(rule);
    r.KeyA = ws;
    r.KeyB = node;
    r.Operator = ws > 0 ? 100 + ws : 0;
    r.Console = console;
    r.StartMs = raised;
    return r;
}

// The same alert is sent as raised, acknowledged and cleared, with repeats and in mixed order, to
// show that a later record may fill an empty field but not replace or empty a filled one.
TEST_P(HistoryStore, AlertsAreOneRowEachKeepingTheFirstAcknowledgementAndClearing)
{
    THistoryRecord raised = alert("long_call", 3, 17, T0);
    THistoryRecord acked = raised;
    acked.AnsweredMs = T0 + kMin;
    acked.Supervisor = 25;
    THistoryRecord cleared = acked;
    cleared.EndMs = T0 + 2 * kMin;
    THistoryRecord late = cleared; // a second acknowledgement and clearing sent later change nothing
    late.AnsweredMs = T0 + 3 * kMin;
    late.Supervisor = 26;
    late.EndMs = T0 + 4 * kMin;
    write({raised, alert("idle", 4, -1, T0 + 5 * kMin)});
    // The bare raised record follows the acknowledged one in the same batch; its empty
    // acknowledgement must not wipe out the one just given.
    write({acked, raised});
    write({cleared, late});
    // Another console's alert of the same workstation is its own.
    write({alert("long_call", 3, 17, T0, 201)});
    const auto r = queries().Alerts({});
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    // Rows come in the order they were raised: the two long_call alerts at T0, from consoles 200
    // and 201, and then idle five minutes later.
    ASSERT_EQ(r.Rows.size(), 3u);
    const AlertRow& a = r.Rows[0];
    EXPECT_EQ(a.Rule, QStringLiteral("long_call"));
    EXPECT_EQ(a.Workstation, 3);
    EXPECT_EQ(a.Operator, 103);
    EXPECT_EQ(a.Node, 17);
    EXPECT_EQ(a.Raised.toMSecsSinceEpoch(), T0);
    EXPECT_EQ(a.Acknowledged.toMSecsSinceEpoch(), T0 + kMin);
    EXPECT_EQ(a.AcknowledgedBy, 25);
    EXPECT_EQ(a.Cleared.toMSecsSinceEpoch(), T0 + 2 * kMin);
    EXPECT_FALSE(r.Rows[1].Acknowledged.isValid());
    EXPECT_FALSE(r.Rows[1].Cleared.isValid());
    EXPECT_EQ(r.Rows[2].Rule, QStringLiteral("idle"));
    EXPECT_FALSE(r.Rows[2].Cleared.isValid());
    HistoryFilter ws4;
    ws4.Workstation = 4;
    EXPECT_EQ(queries().Alerts(ws4).Rows.size(), 1u);
    // The purge takes cleared alerts only: an open one stays however old.
    QString error;
    // The cut is later than everything here, so age alone would remove all three rows. Only
    // console 200's long_call was cleared, at T0 + 2 minutes, so two rows are left.
    ASSERT_TRUE(m_store->Purge(T0 + 10 * kMin, &error)) << error.toStdString();
    ASSERT_EQ(queries().Alerts({}).Rows.size(), 2u);
}

// An upgrade must add what is missing without touching the rows already stored. The test takes the
// newer tables away from a current database, sets the version back and opens it again.
TEST_P(HistoryStore, ADatabaseOfTheFirstVersionGetsTheAlertsAndKeepsItsRows)
{
    write({holding(5, 3, T0, T0 + kMin)});
    // The store lets go of the database before another connection changes its tables.
    m_store->Close();
    {
        // As the first version left it: no alerts and no reviews, version 1.
        const QString name = THistoryDatabase::UniqueConnectionName("test");
        {
            // The inner braces end the lives of db and q before CloseConnection: Qt requires that
            // nothing uses a connection any more when it is removed.
            QString error;
            QSqlDatabase db = m_db->Where().Open(name, false, &error);
            ASSERT_TRUE(db.isOpen()) << error.toStdString();
            QSqlQuery q(db);
            for (const char* table : {"alerts", "review_tags", "review_notes", "review_evaluation_states",
                                      "review_evaluations", "review_recordings"})
                ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE zol_schema SET version = 1")));
        }
        THistoryDatabase::CloseConnection(name);
    }
    THistoryStore again(m_db->Where());
    QString error;
    THistoryStore::Fault fault;
    ASSERT_TRUE(again.Open(&error, &fault)) << error.toStdString();
    // The write shows that the alerts table is really back; the version number alone would not
    // prove it.
    ASSERT_TRUE(again.Write({alert("server_link", -1, -1, T0)}, false, &error, &fault)) << error.toStdString();
    EXPECT_EQ(queries().Holdings({}).Rows.size(), 1u);
    EXPECT_EQ(queries().Alerts({}).Rows.size(), 1u);
}

// A version above the one this code writes must be refused by the store and by the queries alike,
// with a fault of its own so that the caller can tell it from damage.
TEST_P(HistoryStore, ANewerDatabaseIsRefusedAndLeftAlone)
{
    m_store->Close();
    {
        const QString name = THistoryDatabase::UniqueConnectionName("test");
        {
            QString error;
            QSqlDatabase db = m_db->Where().Open(name, false, &error);
            ASSERT_TRUE(db.isOpen()) << error.toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE zol_schema SET version = 99")));
        }
        THistoryDatabase::CloseConnection(name);
    }
    THistoryStore again(m_db->Where());
    QString error;
    THistoryStore::Fault fault;
    EXPECT_FALSE(again.Open(&error, &fault));
    EXPECT_EQ(fault, THistoryStore::Fault::Newer);
    EXPECT_TRUE(error.contains(QStringLiteral("newer"))) << error.toStdString();
    // The reading side checks the version by itself; it does not depend on a store having been
    // opened first.
    const auto r = queries().Holdings({});
    EXPECT_FALSE(r.Ok());
}

// The name would close a string literal and drop the table if it were pasted into the statement.
// Reading the row back from holdings shows both that the table is still there and that the text
// came through unchanged.
TEST_P(HistoryStore, ValuesNeverBecomeSql)
{
    THistoryRecord r = holding(5, 3, T0);
    r.OperatorName = QStringLiteral("x'); DROP TABLE holdings; --");
    r.Caller = "'\"\\;";
    write({r});
    const auto rows = queries().Holdings({});
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0].OperatorName, r.OperatorName);
    EXPECT_EQ(rows.Rows[0].Caller, r.Caller);
}

TEST_P(HistoryStore, OutboxKeepsRecordsUntilDropped)
{
    if (GetParam() != Kind::SQLite)
        GTEST_SKIP() << "the outbox lives in the local file only";
    QString error;
    THistoryStore::Fault fault;
    // The third argument, false in the other tests, also puts the records into the outbox, one
    // entry each.
    ASSERT_TRUE(m_store->Write({holding(5, 3, T0), holding(6, 3, T0)}, true, &error, &fault));
    std::vector<std::pair<int64_t, QByteArray>> rows;
    ASSERT_TRUE(m_store->OutboxTake(10, &rows, &error));
    ASSERT_EQ(rows.size(), 2u);
    // Entries come in the order they were written, so the second one is node 6. It is turned back
    // into a record to show that the stored bytes are complete, Cyrillic text included.
    const auto back = THistoryRecord::Deserialize(rows[1].second);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->KeyA, 6);
    EXPECT_EQ(back->OperatorName, QStringLiteral("Иванова"));
    // Taking removes nothing: both entries are still there until the drop. A sender can therefore
    // drop after delivery, and a crash in between repeats records instead of losing them.
    ASSERT_TRUE(m_store->OutboxDrop(rows[0].first, &error));
    EXPECT_EQ(m_store->OutboxCount(), 1);
}

// Each TEST_P above is registered once for each backend, with the name from KindName as its
// suffix. gtest accepts only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Backends, HistoryStore, ::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST(HistoryStoreFile, TheFileAndItsFolderAreTheUsersAlone)
{
    TTestDatabase db(Kind::SQLite);
    THistoryStore store(db.Where());
    QString error;
    THistoryStore::Fault fault;
    ASSERT_TRUE(store.Open(&error, &fault)) << error.toStdString();
    ASSERT_TRUE(store.Write({holding(5, 3, T0)}, false, &error, &fault));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(db.Where().File).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(db.Where().File).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // SQLite removes the -wal file when the last connection closes, so this has to be checked
    // while store is still open and after a write. Only the bits for the group and for others
    // matter here.
    ASSERT_EQ(stat(QFile::encodeName(db.Where().File + "-wal").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

// The bytes must be used up exactly: a record cut short by three bytes is refused, and so is a
// whole one with a single byte too many.
TEST(HistoryRecordBytes, DamagedBytesAreNoRecord)
{
    const QByteArray good = holding(5, 3, T0).Serialize();
    ASSERT_TRUE(THistoryRecord::Deserialize(good));
    EXPECT_FALSE(THistoryRecord::Deserialize(good.left(good.size() - 3)));
    EXPECT_FALSE(THistoryRecord::Deserialize(good + "x"));
    EXPECT_FALSE(THistoryRecord::Deserialize(QByteArray("\x02\x01", 2)));
    EXPECT_FALSE(THistoryRecord::Deserialize({}));
}

} // namespace
