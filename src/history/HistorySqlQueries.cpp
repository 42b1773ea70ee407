/*
 * Answers questions about the recorded history by running named SQL statements and turning their
 * rows into typed results. Each method opens its own Session, which checks the schema version
 * first, turns the filter into a millisecond Range, and hands both to list with a function that
 * maps one row. Reviews, Operators and Hours do more: they merge several statements or fill gaps
 * in memory. Columns are read by position, so a statement's column order and its placeholder order
 * must match the code here. Errors travel in the result, prefixed with the database they came
 * from.
 */
#include "HistorySqlQueries.h"

#include "HistorySchema.h"
#include "HistorySql.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <iterator>
#include <map>

namespace {

// A quarter of the 64-bit range: later than any real time, yet with room left for arithmetic on it
// without overflow.
constexpr int64_t kForever = std::numeric_limits<int64_t>::max() / 4;

QDateTime toTime(const QVariant& v)
{
    // A null column becomes an invalid QDateTime, so an end that has not come yet stays distinct
    // from 0, which is the start of 1970.
    if (v.isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

int64_t seconds(int64_t startMs, int64_t endMs)
{
    // Whole seconds, rounded down: 1500 to 4400 ms gives 2. An end at or before the start gives 0,
    // never a negative length.
    return endMs > startMs ? (endMs - startMs) / 1000 : 0;
}

// One question's connection, opened on the calling thread for as long as the question runs.
class Session
{
public:
    // Opens the connection and then compares versions. Every failure ends up in m_error, which is
    // what Ok tests, so a caller needs no second check.
    Session(const THistoryDatabase& where) : m_where(where), m_name(THistoryDatabase::UniqueConnectionName("query"))
    {
        m_db = where.Open(m_name, true, &m_error);
        if (!m_db.isOpen()) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("cannot open");
            return;
        }
        QString why;
        const int version = THistorySchema::DatabaseVersion(m_db, where.SqlFolder(), &why);
        const int known = THistorySchema::ProgramVersion(where.SqlFolder());
        // Negative, 0 and newer versions are refused. A version between 1 and the known one passes
        // as it is, since a question never migrates the database.
        if (version < 0)
            m_error = why.isEmpty() ? QStringLiteral("no history database") : why;
        else if (version == 0)
            m_error = QStringLiteral("the database holds no history yet");
        else if (version > known)
            m_error = QStringLiteral("the history database is at schema version %1, newer than this program's %2")
                          .arg(version)
                          .arg(known);
    }
    ~Session()
    {
        // Qt wants no handle left on a connection when it is removed, so the member is emptied
        // before the name is closed. For the same reason a QSqlQuery must be gone before its
        // Session: the methods declare the Session first, and locals are destroyed in reverse
        // order.
        m_db = QSqlDatabase();
        THistoryDatabase::CloseConnection(m_name);
    }

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return QStringLiteral("%1: %2").arg(m_where.Describe(), m_error); }

    // Runs a named statement with its values in order; false with Error set on failure.
    bool Run(QSqlQuery& q, const QString& name, const QVariantList& values)
    {
        // The caller's query is default-built and tied to no connection, so it is replaced by one
        // on this session's database. Forward-only has to be set before exec; it spares the driver
        // from caching rows, and results are read with next alone.
        q = QSqlQuery(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(HistorySql::Statement(m_where.SqlFolder(), name))) {
            m_error = q.lastError().text();
            return false;
        }
        // Binding is by position from 0, so a value that a statement uses in two places appears
        // twice in the list.
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) {
            m_error = q.lastError().text();
            return false;
        }
        return true;
    }

private:
    THistoryDatabase m_where;
    // Unique for each session, so questions running at the same time on different threads do not
    // share a connection.
    QString m_name;
    QSqlDatabase m_db;
    // Empty while the session is usable; a failed Run fills it, and Ok is false from then on.
    QString m_error;
};

// The period of a question, in milliseconds since the epoch.
struct Range
{
    int64_t From = 0;
    int64_t To = kForever;
    int64_t Now = 0;
    int64_t Until = 0; // the end an open period counts up to: To, or now when that is earlier
};

Range rangeOf(const HistoryFilter& f, int64_t now)
{
    Range r;
    // Without a start the bound is -2147483648 ms, about 25 days before 1970. That is earlier than
    // real rows and still leaves room to subtract the look-back in Operators.
    r.From = f.From.isValid() ? f.From.toMSecsSinceEpoch() : std::numeric_limits<int32_t>::min();
    r.To = f.To.isValid() ? f.To.toMSecsSinceEpoch() : kForever;
    r.Now = now;
    // For a period to 18:00 asked at 15:00 open rows count up to 15:00; for one that ended
    // yesterday they count up to its end.
    r.Until = std::min(r.To, now);
    return r;
}

template <typename Row> HistoryResult<Row> failed(const QString& error)
{
    HistoryResult<Row> r;
    r.Error = error;
    return r;
}

// A question whose every row becomes one row of the answer, made by `map`.
template <typename Row, typename Map>
HistoryResult<Row> list(Session& s, const QString& name, const QVariantList& values, Map map)
{
    // Declared here so that the query is destroyed on return, while the caller's Session is still
    // alive.
    QSqlQuery q;
    // Ok is tested first, so nothing runs on a connection that did not open or was refused; either
    // failure returns the session's message and no rows.
    if (!s.Ok() || !s.Run(q, name, values))
        return failed<Row>(s.Error());
    HistoryResult<Row> out;
    while (q.next())
        out.Rows.push_back(map(q));
    return out;
}

// An alert's columns as both the period's and the open alerts' questions give them.
AlertRow alertOf(const QSqlQuery& q)
{
    // Columns 0 to 6 are common to alerts_list and alerts_open and must keep the same order in
    // both.
    AlertRow row;
    row.Rule = q.value(0).toString();
    row.Workstation = q.value(1).toInt();
    row.Operator = q.value(2).toInt();
    row.Node = q.value(3).toInt();
    row.Raised = toTime(q.value(4));
    row.Acknowledged = toTime(q.value(5));
    row.AcknowledgedBy = q.value(6).toInt();
    return row;
}

} // namespace

// Without a clock function the system clock is used. Passing one fixes the moment up to which open
// rows are counted.
THistorySqlQueries::THistorySqlQueries(THistoryDatabase where, std::function<int64_t()> nowMs)
    : m_where(std::move(where)), m_now(nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// Lists the holdings of the period. Seconds runs from the row's own start, even when that lies
// before the period, so it is not clipped as the sums in Operators are.
HistoryResult<HoldingRow> THistorySqlQueries::Holdings(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    // Operator and workstation are passed twice each, one for each placeholder, in the order
    // holdings_list expects.
    return list<HoldingRow>(s, QStringLiteral("holdings_list"),
                            {qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator, f.Workstation, f.Workstation},
                            [&](const QSqlQuery& q) {
                                HoldingRow row;
                                row.Node = q.value(0).toInt();
                                row.Type = q.value(1).toString();
                                row.Direction = q.value(2).toString();
                                row.Workstation = q.value(3).toInt();
                                row.Operator = q.value(4).toInt();
                                row.OperatorName = q.value(5).toString();
                                row.Start = toTime(q.value(6));
                                row.End = toTime(q.value(7));
                                const int64_t start = q.value(6).toLongLong();
                                // A null end means the holding is still open and counts up to
                                // Until: started at 09:00:00 with Until at 09:05:30, it shows 330
                                // seconds while End stays invalid.
                                row.Seconds = seconds(start, q.value(7).isNull() ? r.Until : q.value(7).toLongLong());
                                row.StartSeen = q.value(8).toInt() != 0;
                                row.Headset = q.value(9).toInt() != 0;
                                row.Caller = q.value(10).toByteArray();
                                return row;
                            });
}

// Works as Holdings does, with arrival and departure as the two ends: a null departure leaves Left
// invalid and counts the time up to Until.
HistoryResult<PresenceRow> THistorySqlQueries::Presence(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    return list<PresenceRow>(s, QStringLiteral("presence_list"),
                             {qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator, f.Workstation, f.Workstation},
                             [&](const QSqlQuery& q) {
                                 PresenceRow row;
                                 row.Workstation = q.value(0).toInt();
                                 row.Operator = q.value(1).toInt();
                                 row.OperatorName = q.value(2).toString();
                                 row.Arrived = toTime(q.value(3));
                                 row.Left = toTime(q.value(4));
                                 row.Seconds = seconds(q.value(3).toLongLong(),
                                                       q.value(4).isNull() ? r.Until : q.value(4).toLongLong());
                                 return row;
                             });
}

// Lists recording periods, with open ones counted up to Until.
HistoryResult<RecordingRow> THistorySqlQueries::Recordings(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    return list<RecordingRow>(
        s, QStringLiteral("recordings_list"),
        {qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator, f.Workstation, f.Workstation},
        [&](const QSqlQuery& q) {
            RecordingRow row;
            row.Workstation = q.value(0).toInt();
            row.Operator = q.value(1).toInt();
            row.Start = toTime(q.value(2));
            row.End = toTime(q.value(3));
            row.Seconds = seconds(q.value(2).toLongLong(), q.value(3).isNull() ? r.Until : q.value(3).toLongLong());
            // Any stored state other than kWaiting reads as "on".
            row.State =
                q.value(4).toInt() == THistoryRecord::kWaiting ? QStringLiteral("waiting") : QStringLiteral("on");
            return row;
        });
}

// Filters by period and workstation only; the filter's operator has no effect here. The
// workstation is passed three times, so the count must stay in step with the placeholders of
// intercom_list.
HistoryResult<IntercomRow> THistorySqlQueries::Intercom(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    return list<IntercomRow>(s, QStringLiteral("intercom_list"),
                             {qlonglong(r.From), qlonglong(r.To), f.Workstation, f.Workstation, f.Workstation},
                             [&](const QSqlQuery& q) {
                                 IntercomRow row;
                                 row.From = q.value(0).toInt();
                                 row.To = q.value(1).toInt();
                                 row.Started = toTime(q.value(2));
                                 // A null answer or end time gives an invalid time, which marks a
                                 // call not answered or not ended.
                                 row.Answered = toTime(q.value(3));
                                 row.Ended = toTime(q.value(4));
                                 return row;
                             });
}

// Filters by supervisor, workstation and action; the filter's operator is not used.
HistoryResult<ActionRow> THistorySqlQueries::Actions(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    // Qt binds a null QString as SQL NULL, and a comparison with NULL is never true. An empty,
    // non-null text keeps the comparison in the statement meaningful when no action was chosen.
    const QString action = f.Action.isNull() ? QStringLiteral("") : f.Action;
    return list<ActionRow>(
        s, QStringLiteral("actions_list"),
        {qlonglong(r.From), qlonglong(r.To), f.Supervisor, f.Supervisor, f.Workstation, f.Workstation, action, action},
        [&](const QSqlQuery& q) {
            ActionRow row;
            row.Time = toTime(q.value(0));
            row.Supervisor = q.value(1).toInt();
            row.Console = q.value(2).toInt();
            row.Action = q.value(3).toString();
            row.Workstation = q.value(4).toInt();
            row.Detail = q.value(5).toByteArray();
            return row;
        });
}

// Maps the shared columns through alertOf and adds the clearing time, which is invalid while the
// alert stands.
HistoryResult<AlertRow> THistorySqlQueries::Alerts(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    return list<AlertRow>(s, QStringLiteral("alerts_list"),
                          {qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator, f.Workstation, f.Workstation},
                          [](const QSqlQuery& q) {
                              AlertRow row = alertOf(q);
                              row.Cleared = toTime(q.value(7));
                              return row;
                          });
}

// Asks for evaluations and notes separately, then merges both into one sorted list. Either failure
// makes the whole answer an error, so a caller never takes half a list for a full one. Only the
// period and the operator filter it.
HistoryResult<ReviewRow> THistorySqlQueries::Reviews(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    const QVariantList bounds{qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator};
    // Tags are stored as the text of a JSON array: ["late","noisy"] gives two entries. Null,
    // broken or non-array text gives an empty list.
    const auto tags = [](const QVariant& v) {
        QStringList list;
        for (const QJsonValue& t : QJsonDocument::fromJson(v.toString().toUtf8()).array())
            list.append(t.toString());
        return list;
    };
    HistoryResult<ReviewRow> out =
        list<ReviewRow>(s, QStringLiteral("reviews_evaluations"), bounds, [&](const QSqlQuery& q) {
            ReviewRow row;
            row.What = ReviewRow::Kind::Evaluation;
            row.Id = q.value(0).toLongLong();
            row.Recording = q.value(1).toByteArray();
            row.RecordedAt = toTime(q.value(2));
            row.RecordingDeleted = q.value(3).toInt() != 0;
            row.Tags = tags(q.value(4));
            row.Operator = q.value(5).toInt();
            row.Reviewer = q.value(6).toInt();
            row.ReviewedAt = toTime(q.value(7));
            row.Form = q.value(8).toString();
            row.FormVersion = q.value(9).toInt();
            row.Revision = q.value(10).toInt();
            row.Score = q.value(11).toDouble();
            row.MaxScore = q.value(12).toDouble();
            row.CriticalFailed = q.value(13).toInt() != 0;
            row.Answers = q.value(14).toString();
            row.Text = q.value(15).toString();
            row.RecordingId = q.value(16).toLongLong();
            return row;
        });
    if (!out.Ok())
        return out;
    HistoryResult<ReviewRow> notes =
        list<ReviewRow>(s, QStringLiteral("reviews_notes"), bounds, [&](const QSqlQuery& n) {
            ReviewRow row;
            row.What = ReviewRow::Kind::Note;
            row.Id = n.value(0).toLongLong();
            row.Recording = n.value(1).toByteArray();
            row.RecordedAt = toTime(n.value(2));
            row.RecordingDeleted = n.value(3).toInt() != 0;
            row.Tags = tags(n.value(4));
            // A null operator becomes -1, because toInt alone would turn it into 0 and lose the
            // difference.
            row.Operator = n.value(5).isNull() ? -1 : n.value(5).toInt();
            row.Reviewer = n.value(6).toInt();
            row.ReviewedAt = toTime(n.value(7));
            row.StartMs = n.value(8).toLongLong();
            row.EndMs = n.value(9).toLongLong();
            row.Text = n.value(10).toString();
            row.RecordingId = n.value(11).toLongLong();
            return row;
        });
    if (!notes.Ok())
        return notes;
    std::move(notes.Rows.begin(), notes.Rows.end(), std::back_inserter(out.Rows));
    // By recording time, then when reviewed; a recording's evaluations before its notes.
    std::stable_sort(out.Rows.begin(), out.Rows.end(), [](const ReviewRow& a, const ReviewRow& b) {
        if (a.RecordedAt != b.RecordedAt)
            return a.RecordedAt < b.RecordedAt;
        // Comparing the recording before the kind keeps two recordings with the same time apart;
        // otherwise their evaluations and notes would interleave.
        if (a.Recording != b.Recording)
            return a.Recording < b.Recording;
        if (a.What != b.What)
            return a.What == ReviewRow::Kind::Evaluation;
        return a.ReviewedAt < b.ReviewedAt;
    });
    return out;
}

// Takes no period and no clock: it passes the console number alone and returns what alerts_open
// gives, with Cleared left unset.
HistoryResult<AlertRow> THistorySqlQueries::OpenAlerts(int32_t console)
{
    Session s(m_where);
    return list<AlertRow>(s, QStringLiteral("alerts_open"), {console}, alertOf);
}

// Builds one row per operator from three sums over holdings, presence and recordings, then adds
// the name and the derived figures. The result is ordered by operator number, the key of the map.
HistoryResult<OperatorRow> THistorySqlQueries::Operators(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    std::map<int32_t, OperatorRow> rows;
    // The highest label id seen for each operator in the three sums; it decides which name is
    // shown.
    std::map<int32_t, int64_t> nameIds;
    // Runs one summing statement and lets take store its figures. The three statements share a
    // column layout: operator, count, total ms, longest ms, label id. A take function must set
    // only its own fields, since the row may already hold figures from an earlier statement.
    const auto sum = [&](const char* name, auto&& take) -> bool {
        QSqlQuery q;
        // The period's bounds, clipped: from, now (the end of an open period), to; then the
        // scan's range on the index of starts and the filter.
        if (!s.Run(q, QString::fromLatin1(name),
                   {qlonglong(r.From), qlonglong(r.Now), qlonglong(r.To), qlonglong(r.From - kLookBackMs),
                    qlonglong(r.To), qlonglong(r.From), f.Operator, f.Operator}))
            return false;
        while (q.next()) {
            const int32_t op = q.value(0).toInt();
            // Creates a zeroed row the first time an operator turns up, whichever statement names
            // it.
            OperatorRow& row = rows[op];
            row.Operator = op;
            // Milliseconds are cut to whole seconds after summing, so 59999 gives 59.
            take(row, q.value(1).toLongLong(), q.value(2).toLongLong() / 1000, q.value(3).toLongLong() / 1000);
            if (!q.value(4).isNull())
                nameIds[op] = std::max<int64_t>(nameIds[op], q.value(4).toLongLong());
        }
        return true;
    };
    // The chain stops at the first failure, so the message is that of the statement that failed.
    if (!s.Ok() ||
        !sum("operators_holdings",
             [](OperatorRow& row, int64_t n, int64_t total, int64_t longest) {
                 row.Calls = n;
                 row.TalkSeconds = total;
                 row.LongestSeconds = longest;
             }) ||
        !sum("operators_presence",
             [](OperatorRow& row, int64_t, int64_t total, int64_t) { row.PresenceSeconds = total; }) ||
        !sum("operators_recordings",
             [](OperatorRow& row, int64_t, int64_t total, int64_t) { row.RecordedSeconds = total; }))
        return failed<OperatorRow>(s.Error());
    std::map<int64_t, QString> labels;
    // The label table is read only when some row named a label.
    if (!nameIds.empty()) {
        QSqlQuery q;
        if (!s.Run(q, QStringLiteral("label_all"), {}))
            return failed<OperatorRow>(s.Error());
        while (q.next())
            labels[q.value(0).toLongLong()] = q.value(1).toString();
    }
    HistoryResult<OperatorRow> out;
    for (auto& [op, row] : rows) {
        // An operator known only from recordings, or with less than a second of presence and no
        // calls, gets no row.
        if (row.Calls == 0 && row.PresenceSeconds == 0)
            continue;
        const auto name = nameIds.find(op);
        if (name != nameIds.end())
            row.OperatorName = labels[name->second];
        // Integer division: 100 seconds over 3 calls gives 33. The test avoids dividing by zero
        // for an operator who was present without a call.
        row.AverageSeconds = row.Calls > 0 ? row.TalkSeconds / row.Calls : 0;
        // Talk time can exceed presence. With 3700 seconds of talk and 3600 of presence, idle time
        // is held at 0 and occupancy at 1.0; with 900 of 3600 they are 2700 and 0.25.
        row.IdleSeconds = std::max<int64_t>(0, row.PresenceSeconds - row.TalkSeconds);
        row.Occupancy =
            row.PresenceSeconds > 0 ? std::min(1.0, double(row.TalkSeconds) / double(row.PresenceSeconds)) : 0.0;
        out.Rows.push_back(row);
    }
    return out;
}

// Counts calls by hour and returns a row for every hour in the span, including hours without
// calls, so the caller gets a series without gaps.
HistoryResult<HourRow> THistorySqlQueries::Hours(const HistoryFilter& f)
{
    Session s(m_where);
    const Range r = rangeOf(f, m_now());
    QSqlQuery q;
    if (!s.Ok() ||
        !s.Run(q, QStringLiteral("hours"),
               {qlonglong(r.Now), qlonglong(r.To), qlonglong(r.From), qlonglong(r.To), f.Operator, f.Operator}))
        return failed<HourRow>(s.Error());
    // Calls by the UTC hour of their start; a local hour is one UTC hour wherever the offset is a
    // whole number of hours.
    std::map<int64_t, std::pair<int64_t, int64_t>> byHour;
    while (q.next())
        byHour[q.value(0).toLongLong()] = {q.value(1).toLongLong(), q.value(2).toLongLong() / 1000};
    HistoryResult<HourRow> out;
    // With a missing bound the calls themselves supply it, so without calls there is no span to
    // fill. With both bounds given, the answer is a run of zero rows.
    if (byHour.empty() && (!f.From.isValid() || !f.To.isValid()))
        return out;
    QDateTime hour = f.From.isValid() ? f.From.toLocalTime()
                                      : QDateTime::fromMSecsSinceEpoch(byHour.begin()->first * 3600000LL).toLocalTime();
    // Steps back to the full local hour: a period from 09:40 starts with the 09:00 row.
    hour.setTime(QTime(hour.time().hour(), 0));
    // An exclusive end. Without To it is the end of the last hour with calls: key 10 gives 11 *
    // 3600000.
    const int64_t last = f.To.isValid() ? r.To : (byHour.rbegin()->first + 1) * 3600000LL;
    // Steps by 3600 elapsed seconds, so a local day with a clock change yields 23 or 25 rows.
    for (; hour.toMSecsSinceEpoch() < last; hour = hour.addSecs(3600)) {
        HourRow row;
        row.HourStart = hour.toUTC();
        // The row's start is turned back into the statement's key: 36000000 ms gives 10. Hours not
        // found keep the zeros of a new row.
        const auto it = byHour.find(hour.toMSecsSinceEpoch() / 3600000LL);
        if (it != byHour.end()) {
            row.Calls = it->second.first;
            row.TalkSeconds = it->second.second;
        }
        out.Rows.push_back(row);
    }
    return out;
}

// Reads the open holdings without period or filter. The values fill THistoryOpenHolding by
// position, so reordering its fields or the columns of holdings_open would mix them up.
HistoryResult<THistoryOpenHolding> THistorySqlQueries::OpenHoldings()
{
    Session s(m_where);
    return list<THistoryOpenHolding>(s, QStringLiteral("holdings_open"), {}, [](const QSqlQuery& q) {
        return THistoryOpenHolding{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(),
                                   q.value(3).toInt() != 0};
    });
}
