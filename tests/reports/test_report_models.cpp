/*
 * Feeds hand-made rows to the report models and compares the resulting texts, totals, order and
 * segments, with no window or database involved. Times are written as Moscow clock readings or as
 * UTC and reach the models as UTC instants, so the zone given to a model decides which day or hour
 * they fall in. A report takes its rows first, then an order or a filter, and is read through
 * Table() and its getters. Setting new rows replaces the old ones, which lets one object serve
 * several steps of a test.
 */
#include "AuditReport.h"
#include "HoursReport.h"
#include "OperatorDayReport.h"
#include "OperatorsReport.h"
#include "ReportPeriod.h"

#include <gtest/gtest.h>

namespace {

// Passing the zone explicitly keeps the results independent of the machine's own zone. Moscow
// stays at UTC+3 all year, so its midnight is 21:00 UTC of the day before; Berlin is here for its
// clock changes.
const QTimeZone kMoscow("Europe/Moscow");
const QTimeZone kBerlin("Europe/Berlin");

// Text without an offset is parsed as local time. Setting the spec afterwards keeps the clock
// reading and only relabels it as UTC, where toUTC() would shift it by the machine's offset.
QDateTime Utc(const char* iso)
{
    QDateTime t = QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Takes the parsed date and time apart from the local zone they were read in and puts them
// together again as Moscow time: "2027-01-02T08:00:00" becomes 05:00 UTC.
QDateTime Msk(const char* iso)
{
    return QDateTime(QDateTime::fromString(QLatin1String(iso), Qt::ISODate).date(),
                     QDateTime::fromString(QLatin1String(iso), Qt::ISODate).time(), kMoscow)
        .toUTC();
}

} // namespace

// ---- the period ---------------------------------------------------------------------------------

TEST(ReportPeriod, DaysShiftsAndRangesBecomeUtcSpans)
{
    const QDate jan2(2027, 1, 2);
    // The end is exclusive: 1 to 31 December ends at midnight of 1 January in Moscow, which is
    // 21:00 UTC on the 31st. A shift whose end is not later than its start runs into the next day,
    // so 22:00 to 06:00 lasts eight hours and 07:00 to 07:00 lasts twenty-four, not zero.
    const struct
    {
        const char* name;
        TReportPeriod period;
        QTimeZone zone;
        const char* from;
        const char* to;
    } cases[] = {
        {"a day in Moscow", TReportPeriod::Day(jan2), kMoscow, "2027-01-01T21:00:00", "2027-01-02T21:00:00"},
        {"a day shift", TReportPeriod::Shift(jan2, QTime(8, 0), QTime(20, 0)), kMoscow, "2027-01-02T05:00:00",
         "2027-01-02T17:00:00"},
        {"a night shift ends the next morning", TReportPeriod::Shift(jan2, QTime(22, 0), QTime(6, 0)), kMoscow,
         "2027-01-02T19:00:00", "2027-01-03T03:00:00"},
        {"equal times make a whole day", TReportPeriod::Shift(jan2, QTime(7, 0), QTime(7, 0)), kMoscow,
         "2027-01-02T04:00:00", "2027-01-03T04:00:00"},
        {"days include both ends", TReportPeriod::Days(QDate(2026, 12, 1), QDate(2026, 12, 31)), kMoscow,
         "2026-11-30T21:00:00", "2026-12-31T21:00:00"},
        {"days given backwards", TReportPeriod::Days(QDate(2026, 12, 31), QDate(2026, 12, 1)), kMoscow,
         "2026-11-30T21:00:00", "2026-12-31T21:00:00"},
        {"the spring clock change makes a 23-hour day", TReportPeriod::Day(QDate(2026, 3, 29)), kBerlin,
         "2026-03-28T23:00:00", "2026-03-29T22:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.period.From(c.zone), Utc(c.from));
        EXPECT_EQ(c.period.To(c.zone), Utc(c.to));
        // QDateTime compares instants, so a value still in Moscow time would pass the two checks
        // above. The UTC form needs a check of its own.
        EXPECT_EQ(c.period.From(c.zone).timeSpec(), Qt::UTC);
    }
    // A night shift touches two dates but is still one run of hours, so it does not count as
    // spanning days. Two whole days do.
    EXPECT_FALSE(TReportPeriod::Shift(jan2, QTime(22, 0), QTime(6, 0)).SpansDays(kMoscow));
    EXPECT_FALSE(TReportPeriod::Day(jan2).SpansDays(kMoscow));
    EXPECT_TRUE(TReportPeriod::Days(jan2, jan2.addDays(1)).SpansDays(kMoscow));
}

// ---- operators ----------------------------------------------------------------------------------

namespace {

// Derives the average, idle time and occupancy from the figures given, so that a row agrees with
// itself: 3 calls and 600 s of talk in 3600 s of presence give an average of 200 s, 3000 s idle
// and an occupancy of 1/6.
OperatorRow Op(int32_t n, const char* name, int64_t calls, int64_t talk, int64_t longest, int64_t presence,
               int64_t recorded)
{
    OperatorRow r;
    r.Operator = n;
    r.OperatorName = QString::fromUtf8(name);
    r.Calls = calls;
    r.TalkSeconds = talk;
    // Whole seconds, rounded down: 301 s over 2 calls is 150. An operator without calls gets 0
    // instead of a division by zero.
    r.AverageSeconds = calls ? talk / calls : 0;
    r.LongestSeconds = longest;
    r.PresenceSeconds = presence;
    r.IdleSeconds = presence - talk;
    r.Occupancy = presence ? double(talk) / double(presence) : 0;
    r.RecordedSeconds = recorded;
    return r;
}

// Reduces the rows to their operator numbers, in the order the report now holds them, so that a
// sort can be compared as one vector.
std::vector<int32_t> Order(const TOperatorsReport& report)
{
    std::vector<int32_t> n;
    for (const OperatorRow& r : report.Rows())
        n.push_back(r.Operator);
    return n;
}

} // namespace

TEST(OperatorsReport, TotalsAddTimesAndRecomputeAverageAndOccupancy)
{
    TOperatorsReport report;
    // 3 + 2 + 0 calls; talk 600 + 301 + 0; presence 3600 + 1800 + 1200.
    report.SetRows({Op(12, "Петрова", 3, 600, 400, 3600, 600), Op(7, "Иванова", 2, 301, 200, 1800, 0),
                    Op(30, "Сидоров", 0, 0, 0, 1200, 0)});
    const OperatorRow t = report.Totals();
    EXPECT_EQ(t.Calls, 5);
    EXPECT_EQ(t.TalkSeconds, 901);
    EXPECT_EQ(t.AverageSeconds, 180); // 901 / 5 = 180.2
    // The longest call is the maximum of 400, 200 and 0, not their sum.
    EXPECT_EQ(t.LongestSeconds, 400);
    EXPECT_EQ(t.PresenceSeconds, 6600);
    EXPECT_EQ(t.IdleSeconds, 5699);
    // The share comes from the summed times. The mean of the three rows' shares, 0.1667, 0.1672
    // and 0, would be about 0.111 instead of 0.1365.
    EXPECT_DOUBLE_EQ(t.Occupancy, 901.0 / 6600.0);
    EXPECT_EQ(t.RecordedSeconds, 600);

    const TReportTable table = report.Table();
    // These sizes are asserted, not merely expected, because the lines below index into the
    // vectors and would read past the end of shorter ones.
    ASSERT_EQ(table.Columns.size(), 10);
    EXPECT_EQ(table.Columns[0], QStringLiteral("Оператор"));
    EXPECT_EQ(table.Columns[8], QStringLiteral("Занятость"));
    ASSERT_EQ(table.Rows.size(), 3u);
    ASSERT_EQ(table.Totals.size(), 10u);
    EXPECT_EQ(table.Totals[0].Text, QStringLiteral("Итого"));
    // 901 s is 15 minutes and 1 second; the 6600 s of presence below are 1 hour 50 minutes.
    EXPECT_EQ(table.Totals[3].Text, QStringLiteral("0:15:01"));
    EXPECT_EQ(table.Totals[6].Text, QStringLiteral("1:50:00"));
    EXPECT_EQ(table.Totals[8].Text, QStringLiteral("13,7 %"));
    EXPECT_EQ(table.Rows[0][0].Text, QStringLiteral("7")); // by number at first
    EXPECT_EQ(table.Rows[0][8].Text, QStringLiteral("16,7 %"));

    // No rows: no totals row, and nothing divides by zero.
    TOperatorsReport empty;
    empty.SetRows({});
    EXPECT_TRUE(empty.Table().Totals.empty());
    EXPECT_EQ(empty.Totals().AverageSeconds, 0);
    EXPECT_EQ(empty.Totals().Occupancy, 0.0);
}

TEST(OperatorsReport, SortsByEveryColumnBothWaysWithTiesByNumber)
{
    TOperatorsReport report;
    // Operators 12 and 30 tie at 3 calls, 7 and 5 at nothing recorded. 600/3600 and 300/1800 give
    // the same double, so the occupancies of 12 and 7 tie exactly.
    report.SetRows({Op(12, "Петрова", 3, 600, 400, 3600, 600), Op(7, "Иванова", 2, 300, 200, 1800, 0),
                    Op(30, "Абрамов", 3, 90, 50, 7200, 90), Op(5, "Сидоров", 0, 0, 0, 1200, 0)});
    // The cases run on one report, so each sort starts from the order the previous one left. Ties
    // go by ascending number even when the column descends, which makes the result independent of
    // that earlier order.
    const struct
    {
        int column;
        Qt::SortOrder order;
        std::vector<int32_t> expected;
    } cases[] = {
        {TOperatorsReport::ColOperator, Qt::AscendingOrder, {5, 7, 12, 30}},
        {TOperatorsReport::ColOperator, Qt::DescendingOrder, {30, 12, 7, 5}},
        {TOperatorsReport::ColName, Qt::AscendingOrder, {30, 7, 12, 5}},
        {TOperatorsReport::ColCalls, Qt::AscendingOrder, {5, 7, 12, 30}},
        {TOperatorsReport::ColCalls, Qt::DescendingOrder, {12, 30, 7, 5}}, // 3, 3 tie: by number
        {TOperatorsReport::ColTalk, Qt::DescendingOrder, {12, 7, 30, 5}},
        {TOperatorsReport::ColLongest, Qt::AscendingOrder, {5, 30, 7, 12}},
        {TOperatorsReport::ColPresence, Qt::DescendingOrder, {30, 12, 7, 5}},
        {TOperatorsReport::ColIdle, Qt::AscendingOrder, {5, 7, 12, 30}},
        {TOperatorsReport::ColOccupancy, Qt::DescendingOrder, {7, 12, 30, 5}}, // 1/6 both: by number
        {TOperatorsReport::ColRecorded, Qt::DescendingOrder, {12, 30, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        report.Sort(c.column, c.order);
        EXPECT_EQ(Order(report), c.expected);
        // The totals row stays last and unchanged.
        EXPECT_EQ(report.Table().Totals[2].Text, QStringLiteral("8"));
    }
    // New rows keep the order chosen.
    report.Sort(TOperatorsReport::ColCalls, Qt::DescendingOrder);
    // Operator 2 has more calls but is given second and has the higher number, so neither the
    // order of input nor a sort by number would put it first.
    report.SetRows({Op(1, "А", 1, 10, 10, 100, 0), Op(2, "Б", 9, 10, 10, 100, 0)});
    EXPECT_EQ(Order(report), (std::vector<int32_t>{2, 1}));
}

TEST(ReportTable, DurationsAndSharesAsTheWindowShowsThem)
{
    EXPECT_EQ(FormatDuration(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(FormatDuration(59), QStringLiteral("0:00:59"));
    // 262923 s: the hours run on past 24 instead of turning into days, 72 from the three days plus
    // 1:02:03.
    EXPECT_EQ(FormatDuration(3 * 86400 + 3723), QStringLiteral("73:02:03"));
    EXPECT_EQ(FormatShare(0.8534), QStringLiteral("85,3 %"));
    EXPECT_EQ(FormatShare(1.0), QStringLiteral("100,0 %"));
}

// ---- hours --------------------------------------------------------------------------------------

TEST(HoursReport, OneRowPerHourForAShiftAndPerHourOfDayOverDays)
{
    // A night shift 22:00–02:00 Moscow: four hours over midnight.
    std::vector<HourRow> night = {{Msk("2027-01-02T22:00:00"), 5, 600},
                                  {Msk("2027-01-02T23:00:00"), 3, 300},
                                  {Msk("2027-01-03T00:00:00"), 0, 0},
                                  {Msk("2027-01-03T01:00:00"), 1, 61}};
    THoursReport hours;
    // With false the rows stay separate hours, one point for each; with true they are added up by
    // hour of the day.
    hours.SetRows(night, false, kMoscow);
    ASSERT_EQ(hours.Points().size(), 4u);
    // The rows touch two dates, so the label carries the date; "00:00" alone would not tell which
    // day it belongs to.
    EXPECT_EQ(hours.Points()[0].Label, QStringLiteral("02.01 22:00"));
    EXPECT_EQ(hours.Points()[2].Label, QStringLiteral("03.01 00:00"));
    EXPECT_EQ(hours.MaxCalls(), 5);
    TReportTable t = hours.Table();
    EXPECT_EQ(t.Columns,
              QStringList({QStringLiteral("Час"), QStringLiteral("Звонки"), QStringLiteral("Время разговоров")}));
    EXPECT_EQ(t.Totals[1].Text, QStringLiteral("9"));
    // 600 + 300 + 0 + 61 = 961 s.
    EXPECT_EQ(t.Totals[2].Text, QStringLiteral("0:16:01"));

    // One day: the hour alone.
    hours.SetRows({{Msk("2027-01-02T09:00:00"), 2, 100}}, false, kMoscow);
    EXPECT_EQ(hours.Points()[0].Label, QStringLiteral("09:00"));

    // Two days summed per hour of the day: 24 rows, 09:00 of both days together.
    hours.SetRows({{Msk("2027-01-02T09:00:00"), 2, 100},
                   {Msk("2027-01-03T09:00:00"), 3, 50},
                   {Msk("2027-01-03T23:00:00"), 1, 10}},
                  true, kMoscow);
    ASSERT_EQ(hours.Points().size(), 24u);
    // The index is the hour on the Moscow clock. These rows are 06:00 in UTC, so grouping by UTC
    // would put them at index 6.
    EXPECT_EQ(hours.Points()[9].Label, QStringLiteral("09:00"));
    EXPECT_EQ(hours.Points()[9].Calls, 5);
    EXPECT_EQ(hours.Points()[9].TalkSeconds, 150);
    EXPECT_EQ(hours.Points()[23].Calls, 1);
    // An hour without rows still has its point, with zero calls.
    EXPECT_EQ(hours.Points()[0].Calls, 0);
}

// ---- one operator's day -------------------------------------------------------------------------

TEST(OperatorDayReport, LanesClippedToThePeriodWithTheOperatorsIntercomPicked)
{
    // The period is 08:00 to 20:00. The operator is at workstation 7 from before it until 12:00
    // and again from 13:00 on, which leaves a gap of an hour that the intercom rows below rely on.
    TOperatorDayReport::Input in;
    in.Operator = 1001;
    in.From = Msk("2027-01-02T08:00:00");
    in.To = Msk("2027-01-02T20:00:00");
    // Arrived before the period, still there after it; another operator's row is left out.
    in.Presence = {{7, 1001, QStringLiteral("Петрова"), Msk("2027-01-02T07:30:00"), Msk("2027-01-02T12:00:00"), 0},
                   {7, 1001, QStringLiteral("Петрова"), Msk("2027-01-02T13:00:00"), QDateTime(), 0},
                   {8, 1002, QStringLiteral("Иванова"), Msk("2027-01-02T09:00:00"), Msk("2027-01-02T10:00:00"), 0}};
    HoldingRow seen;
    seen.Node = 101;
    seen.Type = QStringLiteral("Городская");
    seen.Direction = QStringLiteral("входящая");
    seen.Workstation = 7;
    seen.Operator = 1001;
    seen.Start = Msk("2027-01-02T09:00:00");
    seen.End = Msk("2027-01-02T09:05:00");
    seen.Seconds = 300;
    seen.Caller = "4951234567";
    HoldingRow bound = seen;
    bound.Node = 102;
    bound.Start = Msk("2027-01-02T08:10:00");
    bound.End = Msk("2027-01-02T08:12:00");
    bound.Seconds = 120;
    // Marks the start as a latest possible time instead of an observed one. It comes out as
    // StartBound in the segment and as "≤ " before the time in the table.
    bound.StartSeen = false;
    bound.Caller.clear();
    // Shares its times and operator with the call above, so the flag is what must keep it out of
    // the lane and the table.
    HoldingRow headset = seen;
    headset.Node = 7001;
    headset.Headset = true;
    HoldingRow held = seen; // still held at the period's end
    held.Node = 103;
    held.Start = Msk("2027-01-02T19:58:00");
    // A null end means the holding goes on. It is drawn up to 20:00, which agrees with the 120 s
    // from 19:58.
    held.End = QDateTime();
    held.Seconds = 120;
    in.Holdings = {seen, bound, headset, held};
    // The second recording lies wholly in the operator's absence and is still expected in the
    // lane, unlike the intercom call at 12:30.
    in.Recordings = {
        {7, 1001, Msk("2027-01-02T09:00:00"), Msk("2027-01-02T11:00:00"), 7200, QStringLiteral("on")},
        {7, 1001, Msk("2027-01-02T12:00:00"), Msk("2027-01-02T13:00:00"), 3600, QStringLiteral("waiting")}};
    // These rows name two workstations and no operator, so a call can be tied to the operator only
    // through the presence at workstation 7 at that time.
    in.Intercom = {{7, 3, Msk("2027-01-02T10:00:00"), Msk("2027-01-02T10:00:05"), Msk("2027-01-02T10:02:00")},
                   {3, 7, Msk("2027-01-02T15:00:00"), QDateTime(), Msk("2027-01-02T15:01:00")},
                   // workstation 7 while the operator was away: someone else's call
                   {7, 3, Msk("2027-01-02T12:30:00"), QDateTime(), Msk("2027-01-02T12:31:00")}};

    TOperatorDayReport day;
    day.Build(in, kMoscow);
    EXPECT_EQ(day.OperatorName(), QStringLiteral("Петрова"));
    using Lane = TOperatorDayReport::Lane;
    // Sorts pointers to the day's own segments into lanes, so Build() must not run again while
    // they are in use. The lane's value is the index, which therefore has to stay within 0 to 3.
    std::vector<const TOperatorDayReport::Segment*> lanes[4];
    for (const auto& s : day.Segments())
        lanes[int(s.Row)].push_back(&s);
    ASSERT_EQ(lanes[int(Lane::Presence)].size(), 2u);
    EXPECT_EQ(lanes[int(Lane::Presence)][0]->Start, in.From);
    // No departure is known, so the segment is cut at the period's end, and Open tells it from a
    // presence that really ended then.
    EXPECT_EQ(lanes[int(Lane::Presence)][1]->End, in.To);
    EXPECT_TRUE(lanes[int(Lane::Presence)][1]->Open);
    ASSERT_EQ(lanes[int(Lane::Holdings)].size(), 3u); // the headset is no call
    // The holding of 08:10 was given second but comes first: the lane runs by start time.
    EXPECT_TRUE(lanes[int(Lane::Holdings)][0]->StartBound);
    EXPECT_EQ(lanes[int(Lane::Holdings)][2]->End, in.To);
    ASSERT_EQ(lanes[int(Lane::Recordings)].size(), 2u);
    EXPECT_FALSE(lanes[int(Lane::Recordings)][0]->Waiting);
    EXPECT_TRUE(lanes[int(Lane::Recordings)][1]->Waiting);
    ASSERT_EQ(lanes[int(Lane::Intercom)].size(), 2u);
    // The label names the other workstation, and the arrow gives the direction as seen from the
    // operator's own.
    EXPECT_EQ(lanes[int(Lane::Intercom)][0]->Label, QStringLiteral("→ 3"));
    EXPECT_EQ(lanes[int(Lane::Intercom)][1]->Label, QStringLiteral("← 3"));

    const TReportTable t = day.Table();
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.Rows[0][0].Text, QStringLiteral("≤ 08:10:00"));
    EXPECT_EQ(t.Rows[1][0].Text, QStringLiteral("09:00:00"));
    EXPECT_EQ(t.Rows[1][1].Text, QStringLiteral("0:05:00"));
    EXPECT_EQ(t.Rows[1][3].Text, QStringLiteral("Городская, входящая"));
    EXPECT_EQ(t.Rows[1][5].Text, QStringLiteral("4951234567"));
    EXPECT_EQ(t.Totals[0].Text, QStringLiteral("Итого: 3"));
    // 120 + 300 + 120 = 540 s. The headset's 300 s would have made it 14 minutes.
    EXPECT_EQ(t.Totals[1].Text, QStringLiteral("0:09:00"));
}

// ---- audit --------------------------------------------------------------------------------------

TEST(AuditReport, FiltersBySupervisorActionAndWorkstation)
{
    TAuditReport audit;
    // The rows are deliberately not in order of time: 10:00 comes before 09:00, while the expected
    // lists below ascend. The login belongs to no workstation and carries -1, which is not offered
    // among the workstations.
    audit.SetRows(
        {{Msk("2027-01-02T10:00:00"), 25, 3, QStringLiteral("control"), 7, {}},
         {Msk("2027-01-02T09:00:00"), 25, 3, QStringLiteral("login"), -1, {}},
         {Msk("2027-01-02T11:00:00"), 31, 4, QStringLiteral("delete"), 7, QByteArray("\xc7\xe0\xef\xe8\xf1\xfc.wav")},
         {Msk("2027-01-02T12:00:00"), 31, 4, QStringLiteral("control"), 9, {}}},
        kMoscow);
    EXPECT_EQ(audit.Supervisors(), (std::vector<int32_t>{25, 31}));
    EXPECT_EQ(audit.Actions(),
              QStringList({QStringLiteral("control"), QStringLiteral("delete"), QStringLiteral("login")}));
    EXPECT_EQ(audit.Workstations(), (std::vector<int32_t>{7, 9}));
    const struct
    {
        // Zero or an empty action leaves that condition out, and the conditions given must hold
        // together. Supervisor 31 has a "delete" at workstation 7 and a "control" at 9, so asking
        // for "control" at 7 finds nothing.
        TAuditReport::Filter filter;
        std::vector<QString> times;
    } cases[] = {
        {{}, {"09:00", "10:00", "11:00", "12:00"}},
        {{25, {}, 0}, {"09:00", "10:00"}},
        {{0, QStringLiteral("control"), 0}, {"10:00", "12:00"}},
        {{0, {}, 7}, {"10:00", "11:00"}},
        {{31, QStringLiteral("control"), 7}, {}},
        {{31, QStringLiteral("control"), 9}, {"12:00"}},
    };
    for (const auto& c : cases) {
        // A new filter replaces the one before; the rows hidden by the last case come back in the
        // next.
        audit.SetFilter(c.filter);
        std::vector<QString> times;
        for (const ActionRow* r : audit.Shown())
            times.push_back(r->Time.toTimeZone(kMoscow).toString(QStringLiteral("HH:mm")));
        EXPECT_EQ(times, c.times) << c.filter.Supervisor << " " << c.filter.Action.toStdString() << " "
                                  << c.filter.Workstation;
    }
    audit.SetFilter({0, QStringLiteral("delete"), 0});
    const TReportTable t = audit.Table();
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0][0].Text, QStringLiteral("02.01.2027 11:00:00"));
    EXPECT_EQ(t.Rows[0][1].Text, QStringLiteral("31"));
    EXPECT_EQ(t.Rows[0][3].Text, QStringLiteral("delete"));
    // The name's bytes in the server's code page.
    EXPECT_EQ(t.Rows[0][5].Text, QStringLiteral("Запись.wav"));
}
