/*
 * Turns a command line into one history query and prints its rows as CSV or JSON. Run leads the
 * way: Parse fills Arguments, the database is chosen from them, and Answer has ask run the query
 * for the kind and lay the rows out as a Table of Cells. The Table is the seam between the two
 * halves: ask knows the reports but not the output format, while csvField and jsonValue know the
 * format but not the reports. Failures travel back as an empty optional with the reason in error,
 * and Run turns them into a message and an exit code.
 */
#include "ReportCommand.h"

#include "Cp1251.h"
#include "HistorySqlQueries.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTimeZone>
#include <vector>

namespace {

// Parse accepts these words only. Each has a branch in ask except operators, which is the final
// else, so a word added here without a branch of its own would be answered with the operators
// report.
const QStringList kKinds{QStringLiteral("holdings"), QStringLiteral("presence"), QStringLiteral("recordings"),
                         QStringLiteral("intercom"), QStringLiteral("actions"),  QStringLiteral("operators"),
                         QStringLiteral("alerts"),   QStringLiteral("reviews")};

// A value of the output: text, a whole number, a fraction or none.
struct Cell
{
    // What tells which of the fields below counts; a Bool lives in Integer as 0 or 1. A default
    // Cell is None, which becomes an empty CSV field and a JSON null.
    enum class Type {
        Text,
        Integer,
        Fraction,
        Bool,
        None,
    } What = Type::None;
    QString Text;
    qint64 Integer = 0;
    double Fraction = 0;

    static Cell text(const QString& t) { return {Type::Text, t, 0, 0}; }
    static Cell integer(qint64 n) { return {Type::Integer, {}, n, 0}; }
    static Cell fraction(double f) { return {Type::Fraction, {}, 0, f}; }
    static Cell boolean(bool b) { return {Type::Bool, {}, b ? 1 : 0, 0}; }
    // An invalid time becomes None rather than an empty text, so JSON shows null for an event that
    // has no time.
    static Cell time(const QDateTime& t) { return t.isValid() ? text(TReportCommand::FormatTime(t)) : Cell{}; }
    // Bytes from the floor (a caller's number, a recording's name as listed): UTF-8 when they
    // are, else the system's own code page.
    static Cell bytes(const QByteArray& b)
    {
        // The decoder notes an error while it decodes, so hasError has to be asked after decode. A
        // byte such as 0xC0 cannot occur in UTF-8 and sends the whole value through the code page
        // instead.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString t = utf8.decode(b);
        return text(utf8.hasError() ? cp1251::decode(b) : t);
    }
};

struct Table
{
    // Every row must hold one cell per column, in the same order: Answer pairs them by index and
    // does not check the length.
    QStringList Columns;
    std::vector<std::vector<Cell>> Rows;
};

QByteArray csvField(const Cell& c)
{
    switch (c.What) {
    case Cell::Type::None:
        return {};
    case Cell::Type::Integer:
    case Cell::Type::Bool:
        return QByteArray::number(c.Integer);
    case Cell::Type::Fraction:
        // CSV rounds to three decimals, so 0.83333 is written as 0.833; JSON gets the unrounded
        // number.
        return QByteArray::number(c.Fraction, 'f', 3);
    case Cell::Type::Text:
        break;
    }
    QByteArray t = c.Text.toUtf8();
    // Inner quotes are doubled before the outer pair goes on, or the outer pair would be doubled
    // too. The text a "b", c becomes "a ""b"", c" while a plain word stays unquoted.
    if (t.contains(',') || t.contains('"') || t.contains('\n') || t.contains('\r')) {
        t.replace("\"", "\"\"");
        t = '"' + t + '"';
    }
    return t;
}

QJsonValue jsonValue(const Cell& c)
{
    switch (c.What) {
    case Cell::Type::None:
        return QJsonValue(QJsonValue::Null);
    case Cell::Type::Integer:
        return QJsonValue(c.Integer);
    case Cell::Type::Bool:
        return QJsonValue(c.Integer != 0);
    case Cell::Type::Fraction:
        return QJsonValue(c.Fraction);
    case Cell::Type::Text:
        break;
    }
    return QJsonValue(c.Text);
}

// Passes a query's failure on to the caller; error may be null here, and is left alone on success.
template <typename Row> bool take(const HistoryResult<Row>& r, QString* error)
{
    if (!r.Ok() && error)
        *error = r.Error;
    return r.Ok();
}

// Runs the query that fits the kind and flattens its rows. Nothing comes back only when the query
// failed; a query that found no rows still gives a Table with its columns.
std::optional<Table> ask(IHistoryQueries& q, const TReportCommand::Arguments& a, QString* error)
{
    using C = Cell;
    Table t;
    const QString& kind = a.Kind;
    if (kind == QLatin1String("holdings")) {
        const auto r = q.Holdings(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"node",  "type", "direction", "workstation", "operator", "operator_name",
                     "start", "end",  "seconds",   "start_seen",  "caller",   "headset"};
        for (const HoldingRow& h : r.Rows)
            t.Rows.push_back({C::integer(h.Node), C::text(h.Type), C::text(h.Direction), C::integer(h.Workstation),
                              C::integer(h.Operator), C::text(h.OperatorName), C::time(h.Start), C::time(h.End),
                              C::integer(h.Seconds), C::boolean(h.StartSeen), C::bytes(h.Caller),
                              C::boolean(h.Headset)});
    } else if (kind == QLatin1String("presence")) {
        const auto r = q.Presence(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"workstation", "operator", "operator_name", "arrived", "left", "seconds"};
        for (const PresenceRow& p : r.Rows)
            t.Rows.push_back({C::integer(p.Workstation), C::integer(p.Operator), C::text(p.OperatorName),
                              C::time(p.Arrived), C::time(p.Left), C::integer(p.Seconds)});
    } else if (kind == QLatin1String("recordings")) {
        const auto r = q.Recordings(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"workstation", "operator", "start", "end", "seconds", "state"};
        for (const RecordingRow& p : r.Rows)
            t.Rows.push_back({C::integer(p.Workstation), C::integer(p.Operator), C::time(p.Start), C::time(p.End),
                              C::integer(p.Seconds), C::text(p.State)});
    } else if (kind == QLatin1String("intercom")) {
        const auto r = q.Intercom(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"from", "to", "started", "answered", "ended"};
        for (const IntercomRow& p : r.Rows)
            t.Rows.push_back(
                {C::integer(p.From), C::integer(p.To), C::time(p.Started), C::time(p.Answered), C::time(p.Ended)});
    } else if (kind == QLatin1String("actions")) {
        HistoryFilter f = a.Filter;
        // The actions' operator is the supervisor who acted.
        f.Supervisor = f.Operator;
        // The number moves from one field to the other: --operator 12 reaches Actions as
        // Supervisor 12 and Operator 0.
        f.Operator = 0;
        const auto r = q.Actions(f);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"time", "supervisor", "console", "action", "workstation", "detail"};
        // A negative workstation means the action had none and leaves the cell empty; 0 is still
        // printed as a number.
        for (const ActionRow& p : r.Rows)
            t.Rows.push_back({C::time(p.Time), C::integer(p.Supervisor), C::integer(p.Console), C::text(p.Action),
                              p.Workstation >= 0 ? C::integer(p.Workstation) : C{}, C::bytes(p.Detail)});
    } else if (kind == QLatin1String("alerts")) {
        const auto r = q.Alerts(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"rule", "workstation", "operator", "node", "raised", "acknowledged", "acknowledged_by", "cleared"};
        // The markers for "none" differ: workstation and node are absent when negative, the
        // operator already at 0. Who acknowledged is shown only together with a valid time of
        // acknowledgement.
        for (const AlertRow& p : r.Rows)
            t.Rows.push_back({C::text(p.Rule), p.Workstation >= 0 ? C::integer(p.Workstation) : C{},
                              p.Operator > 0 ? C::integer(p.Operator) : C{}, p.Node >= 0 ? C::integer(p.Node) : C{},
                              C::time(p.Raised), C::time(p.Acknowledged),
                              p.Acknowledged.isValid() ? C::integer(p.AcknowledgedBy) : C{}, C::time(p.Cleared)});
    } else if (kind == QLatin1String("reviews")) {
        const auto r = q.Reviews(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"recording", "operator",  "recorded_at",     "kind", "reviewer", "reviewed_at", "form",
                     "score",     "max_score", "critical_failed", "tags", "text"};
        for (const ReviewRow& p : r.Rows) {
            // Form, score, maximum and the critical flag belong to evaluations; for a note they
            // stay empty, so that a missing score is not read as a score of 0.
            const bool evaluation = p.What == ReviewRow::Kind::Evaluation;
            t.Rows.push_back(
                {C::bytes(p.Recording), p.Operator > 0 ? C::integer(p.Operator) : C{}, C::time(p.RecordedAt),
                 C::text(evaluation ? QStringLiteral("evaluation") : QStringLiteral("note")), C::integer(p.Reviewer),
                 C::time(p.ReviewedAt), evaluation ? C::text(p.Form) : C{}, evaluation ? C::fraction(p.Score) : C{},
                 evaluation ? C::fraction(p.MaxScore) : C{}, evaluation ? C::boolean(p.CriticalFailed) : C{},
                 C::text(p.Tags.join(QLatin1Char(';'))), C::text(p.Text)});
        }
    } else {
        const auto r = q.Operators(a.Filter);
        if (!take(r, error))
            return std::nullopt;
        t.Columns = {"operator",        "operator_name",    "calls",        "talk_seconds", "average_seconds",
                     "longest_seconds", "presence_seconds", "idle_seconds", "occupancy",    "recorded_seconds"};
        for (const OperatorRow& p : r.Rows)
            t.Rows.push_back({C::integer(p.Operator), C::text(p.OperatorName), C::integer(p.Calls),
                              C::integer(p.TalkSeconds), C::integer(p.AverageSeconds), C::integer(p.LongestSeconds),
                              C::integer(p.PresenceSeconds), C::integer(p.IdleSeconds), C::fraction(p.Occupancy),
                              C::integer(p.RecordedSeconds)});
    }
    return t;
}

} // namespace

// Tries a date alone first, then the two forms with a time. The text is read as local time and
// returned in UTC; an invalid QDateTime means that no form fitted.
QDateTime TReportCommand::ParseTime(const QString& text, bool endOfDay)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid() && text.size() == 10) {
        // The end of a day is the next local midnight: --to 2024-03-10 gives 2024-03-11 00:00.
        // This way --from and --to may name the same date and still span a day. Going by the
        // calendar and not by 24 hours also suits days on which the clocks change.
        const QDateTime start(endOfDay ? day.addDays(1) : day, QTime(0, 0));
        return start.toUTC();
    }
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        // The time must print back as the very text it came from, so one that was read as a
        // different time is refused instead of quietly shifting the range.
        if (t.isValid() && t.toString(QLatin1String(format)) == text)
            return t.toUTC();
    }
    return {};
}

QString TReportCommand::FormatTime(const QDateTime& t)
{
    if (!t.isValid())
        return {};
    const QDateTime local = t.toLocalTime();
    // The offset is that of this moment, not of today, so rows from summer and winter may carry
    // different ones.
    const int offset = local.offsetFromUtc();
    // The sign is written separately, hence the absolute value: -12600 seconds gives 210 minutes
    // and then -03:30. Without it both parts would bring a minus of their own.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TReportCommand::Usage()
{
    return QStringLiteral("usage: zol-report [--settings FILE | --database FILE] KIND [--from T] [--to T] "
                          "[--operator N] [--workstation N] [--format csv|json]\n"
                          "       zol-report analyse FILE...\n"
                          "KIND: holdings, presence, recordings, intercom, actions, operators, alerts, reviews\n"
                          "T: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time\n");
}

// Reads the words from left to right; an option given twice keeps its last value. The error
// pointer must not be null, since fail writes through it unchecked.
std::optional<TReportCommand::Arguments> TReportCommand::Parse(const QStringList& args, QString* error)
{
    Arguments a;
    const auto fail = [&](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!a.Kind.isEmpty())
                return fail(QStringLiteral("one report at a time: %1 and %2").arg(a.Kind, arg));
            if (!kKinds.contains(arg))
                return fail(QStringLiteral("unknown report: %1").arg(arg));
            a.Kind = arg;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        // The next word is the value whatever it looks like, so in "--from --to" the second word
        // is taken as a time and refused.
        const QString value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--settings")) {
            a.SettingsFile = value;
        } else if (arg == QLatin1String("--database")) {
            a.DatabaseFile = value;
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            const QDateTime t = ParseTime(value, arg == QLatin1String("--to"));
            if (!t.isValid())
                return fail(QStringLiteral("%1: not a time: %2 (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])").arg(arg, value));
            (arg == QLatin1String("--from") ? a.Filter.From : a.Filter.To) = t;
        } else if (arg == QLatin1String("--operator")) {
            // toInt clears ok when the text is no number or does not fit an int. Zero and
            // negatives are refused as well, by the line after it.
            a.Filter.Operator = value.toInt(&ok);
            ok = ok && a.Filter.Operator > 0;
        } else if (arg == QLatin1String("--workstation")) {
            a.Filter.Workstation = value.toInt(&ok);
            ok = ok && a.Filter.Workstation > 0;
        } else if (arg == QLatin1String("--format")) {
            ok = value == QLatin1String("csv") || value == QLatin1String("json");
            a.Json = value == QLatin1String("json");
        } else {
            return fail(QStringLiteral("unknown option: %1").arg(arg));
        }
        if (!ok)
            return fail(QStringLiteral("%1: bad value: %2").arg(arg, value));
    }
    // These checks wait until all words are read, because options may come in any order and before
    // the kind.
    if (a.Kind.isEmpty())
        return fail(QStringLiteral("which report?"));
    if (!a.SettingsFile.isEmpty() && !a.DatabaseFile.isEmpty())
        return fail(QStringLiteral("--settings and --database exclude each other"));
    // Equal ends are refused too, as the range would be empty. With only one end given there is
    // nothing to compare.
    if (a.Filter.From.isValid() && a.Filter.To.isValid() && a.Filter.To <= a.Filter.From)
        return fail(QStringLiteral("--to must lie after --from"));
    return a;
}

std::optional<QByteArray> TReportCommand::Answer(IHistoryQueries& queries, const Arguments& args, QString* error)
{
    const std::optional<Table> t = ask(queries, args, error);
    if (!t)
        return std::nullopt;
    if (args.Json) {
        QJsonArray rows;
        for (const auto& row : t->Rows) {
            QJsonObject o;
            // QJsonObject keeps its keys sorted by name, so the column order shows only in CSV;
            // JSON readers go by name.
            for (int i = 0; i < t->Columns.size(); ++i)
                o.insert(t->Columns[i], jsonValue(row[size_t(i)]));
            rows.append(o);
        }
        return QJsonDocument(rows).toJson(QJsonDocument::Indented);
    }
    // The header line is written even when there are no rows, where JSON gives an empty array. The
    // names are fixed and hold no character that needs quoting.
    QByteArray out = t->Columns.join(QLatin1Char(',')).toUtf8() + '\n';
    for (const auto& row : t->Rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += ',';
            out += csvField(row[i]);
        }
        out += '\n';
    }
    return out;
}

int TReportCommand::Run(const QStringList& args,
                        const std::function<THistorySettings(const QString& settingsFile)>& settingsFor,
                        const std::function<void(const QByteArray&)>& out,
                        const std::function<void(const QString&)>& err)
{
    QString error;
    const std::optional<Arguments> a = Parse(args, &error);
    if (!a) {
        err(QStringLiteral("zol-report: %1\n%2").arg(error, Usage()));
        return kBadUse;
    }
    THistoryDatabase where;
    // A file named with --database is taken as SQLite and the settings are not read at all.
    // Otherwise settingsFor gets the --settings name, empty if none was given.
    if (!a->DatabaseFile.isEmpty()) {
        where.Backend = THistoryDatabase::Kind::SQLite;
        where.File = a->DatabaseFile;
    } else {
        where = settingsFor(a->SettingsFile).QueriesWhere();
    }
    // SQLite by default creates a missing file when opening it, so a mistyped path could look like
    // an empty history. Looking first gives a clear message; other backends have no file to look
    // for.
    if (where.Backend == THistoryDatabase::Kind::SQLite && !QFileInfo::exists(where.File)) {
        err(QStringLiteral("zol-report: no history database at %1\n").arg(where.File));
        return kBadUse;
    }
    THistorySqlQueries queries(where);
    const std::optional<QByteArray> answer = Answer(queries, *a, &error);
    if (!answer) {
        err(QStringLiteral("zol-report: cannot read the history: %1\n").arg(error));
        return kBadUse;
    }
    // The answer is complete before out is called, once, so a failed query leaves no partial
    // output behind.
    out(*answer);
    return kOk;
}
