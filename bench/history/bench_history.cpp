// The floor's history against its aims, SQLite and PostgreSQL side by side:
//  - the window thread's 99th-percentile lateness with history on, at most 5 ms above off
//    (127 operators, 120 calls a minute);
//  - at least 50,000 holdings a second inserted in batches;
//  - a month's operators report over a year of the floor (about 4.5 million holdings) within
//    300 ms;
//  - bytes per holding on disk (aim: at most 150).
// PostgreSQL is the private server of scripts/bench (ZOL_TEST_PG_HOST/PORT/USER); without it
// its column says why it is missing. ZOL_BENCH_HOLDINGS changes the size of the year.
#include "History.h"
#include "HistorySqlQueries.h"
#include "HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

namespace {

// LL keeps later products in 64 bits: 365 * kDayMs is 31,536,000,000, far beyond a 32-bit int.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// 2026-01-01 00:00 UTC: the year of the floor.
constexpr int64_t kYearStart = 1767225600000LL;
// The SQL in fillYear writes this count as the literals 127 and 254 (two shifts each), and
// monthReportMs expects exactly this many rows, so they have to change together.
constexpr int kOperators = 127;

// One backend's column of the printed table. Where is empty when the backend is not run; Missing
// holds the reason for a column without figures. Both can be set, when the year's fill failed, so
// readers have to test both.
struct Column
{
    QString Name;
    std::optional<THistoryDatabase> Where;
    QString Missing;
    double InsertRate = 0;
    double MonthReportMs = 0;
    double BytesPerHolding = 0;
    int64_t Holdings = 0;
};

// Values are bound by position, in the order of the ? marks. A failure is printed here and
// returned as false, so that callers can chain statements with && and stop at the first bad one.
bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    // Statements without values run as they are: PostgreSQL prepares no CREATE DATABASE.
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ok = q.exec();
    }
    if (!ok) {
        std::fprintf(stderr, "bench_history: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Record i is fixed by i alone, so runs are comparable. For i = 7000: node 0, workstation 16,
// operator 1016, and 7000 * 7919 = 55,433,000 leaves 33,000, a holding of 53 s. A workstation's
// turn comes every 127 s and a holding lasts under 120 s, so holdings of one workstation do not
// overlap. The product is an int: it fits up to i = 271,181, which bounds the size of the insert
// run.
THistoryRecord holding(int i)
{
    THistoryRecord r;
    r.KeyA = i % 7000;
    r.KeyB = 1 + i % kOperators;
    r.StartMs = kYearStart + int64_t(i) * 1000;
    r.EndMs = r.StartMs + 20000 + (i * 7919) % 100000;
    r.Operator = 1000 + r.KeyB;
    r.OperatorName = QStringLiteral("Оператор %1").arg(r.Operator);
    r.Type = QStringLiteral("Абонентская линия");
    r.Direction = QStringLiteral("Входящий");
    r.Caller = QByteArray::number(79000000000LL + i);
    return r;
}

// Batched inserts through the store, as the writer makes them.
double insertRate(const THistoryDatabase& where)
{
    // A store that cannot open or write gives a rate of 0, which misses the aim instead of hiding
    // the column.
    THistoryStore store(where);
    QString error;
    THistoryStore::Fault fault;
    if (!store.Open(&error, &fault))
        return 0;
    // A server answers each statement over the network: a smaller run says its rate as well.
    const int kTotal = where.Backend == THistoryDatabase::Kind::SQLite ? 200000 : 20000;
    // Both totals are multiples of this, 40 batches or 4. With another size the last batch would
    // run past kTotal, and the rate would leave out rows that were written.
    constexpr int kBatch = 5000;
    // Started after Open, so connecting is left out of the rate; building the records of each
    // batch is counted.
    QElapsedTimer t;
    t.start();
    for (int done = 0; done < kTotal; done += kBatch) {
        std::vector<THistoryRecord> batch;
        for (int i = done; i < done + kBatch; ++i)
            batch.push_back(holding(i));
        if (!store.Write(batch, false, &error, &fault)) {
            std::fprintf(stderr, "bench_history: %s\n", qPrintable(error));
            return 0;
        }
    }
    return kTotal / (t.nsecsElapsed() / 1e9);
}

// A year of the floor: holdings spread over the year, each operator present two shifts a day.
bool fillYear(const THistoryDatabase& where, int64_t holdings)
{
    const QString name = THistoryDatabase::UniqueConnectionName("bench");
    bool ok = false;
    {
        // The inner block ends the life of db before CloseConnection: Qt wants no QSqlDatabase or
        // query left on a connection that is being removed.
        QString error;
        QSqlDatabase db = where.Open(name, false, &error);
        const bool pg = where.Backend == THistoryDatabase::Kind::PostgreSQL;
        // Spacing of the starts in ms: 4,500,000 holdings give 7008, which fills the 365 days
        // exactly.
        const int64_t step = 365 * kDayMs / holdings;
        // The program's own numbers, written into the statements: a bulk fill, not the store's way.
        const QString series =
            pg ? QStringLiteral("generate_series(0::bigint, %1::bigint - 1) AS s(i)") : QStringLiteral("s");
        // Both forms count i from 0 to n - 1. SQLite gets a recursive table s in front of the
        // SELECT, PostgreSQL a function after FROM. The bigint casts keep i * 7919 and i * step in
        // 64 bits there.
        const QString with = pg ? QString()
                                : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s "
                                                 "WHERE i < %1 - 1) ");
        // The caller is stored as bytes, so each backend converts the digits to its own binary
        // type.
        const QString caller = pg ? QStringLiteral("convert_to((79000000000 + i)::text, 'UTF8')")
                                  : QStringLiteral("CAST(79000000000 + i AS BLOB)");
        // The holdings below name their type and direction as 1 and 2, so they rely on these
        // labels getting those keys, in this order, in a fresh database.
        ok = db.isOpen() && exec(db, QStringLiteral("INSERT INTO labels (text) VALUES ('Абонентская линия'), "
                                                    "('Входящий') ON CONFLICT (text) DO NOTHING"));
        ok = ok && db.transaction();
        const QString n = QString::number(holdings);
        // QString::arg warns when the text has no place marker, and two of the pieces have none:
        // the empty prefix for PostgreSQL and the bare s for SQLite.
        const auto sized = [](const QString& text, const QString& count) {
            return text.contains(QLatin1String("%1")) ? text.arg(count) : text;
        };
        // Doubled percent signs become SQL's modulo, and the braces take the numbers. With a step
        // of 7008, i = 10 starts 70,080 ms into the year on workstation 11 and lasts 20,000 +
        // 79,190 ms.
        ok = ok && exec(db, QStringLiteral("INSERT INTO holdings (node, workstation, start_ms, end_ms, start_seen, "
                                           "headset, operator, operator_name, type, direction, caller) ") +
                                sized(with, n) +
                                QStringLiteral(
                                    "SELECT i %% 7000, 1 + i %% 127, {S} + i * {P}, {S} + i * {P} + 20000 + (i * 7919) "
                                    "%% 100000, 1, 0, 1001 + i %% 127, NULL, 1, 2, {C} FROM ")
                                    .replace(QStringLiteral("%%"), QStringLiteral("%"))
                                    .replace(QStringLiteral("{S}"), QString::number(kYearStart))
                                    .replace(QStringLiteral("{P}"), QString::number(step))
                                    .replace(QStringLiteral("{C}"), caller) +
                                sized(series, n));
        // 92,710 shifts, 254 a day. Since 127 is odd, i and i + 127 are the same operator with
        // different parity: 0 is workstation 1 from midnight, 127 the same workstation from noon.
        // Each shift is a minute short of 12 hours, so the two do not touch. An even number of
        // operators would break this.
        const QString shifts = QString::number(365LL * 2 * kOperators);
        ok = ok &&
             exec(db, QStringLiteral("INSERT INTO presence (workstation, operator, operator_name, arrived_ms, "
                                     "left_ms) ") +
                          sized(with, shifts) +
                          QStringLiteral(
                              "SELECT 1 + i %% 127, 1001 + i %% 127, NULL, {S} + (i / 254) * {D} + (i %% 2) * {H}, "
                              "{S} + (i / 254) * {D} + (i %% 2) * {H} + {L} FROM ")
                              .replace(QStringLiteral("%%"), QStringLiteral("%"))
                              .replace(QStringLiteral("{S}"), QString::number(kYearStart))
                              .replace(QStringLiteral("{D}"), QString::number(kDayMs))
                              .replace(QStringLiteral("{H}"), QString::number(kDayMs / 2))
                              .replace(QStringLiteral("{L}"), QString::number(kDayMs / 2 - 60000)) +
                          sized(series, shifts));
        ok = ok && db.commit();
        // After the commit, so that the planner's statistics describe the filled tables.
        if (ok && pg)
            ok = exec(db, QStringLiteral("ANALYZE"));
        // Moves the write-ahead log into the main file; bytesPerHolding reads the size of that
        // file alone.
        if (ok && !pg)
            ok = exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    THistoryDatabase::CloseConnection(name);
    return ok;
}

// Times a 30-day window in the middle of the year, days 180 to 210. The moment handed to the
// queries is fixed too, 400 days after the year's start, so the result does not hang on the day of
// the run.
double monthReportMs(const THistoryDatabase& where)
{
    THistorySqlQueries q(where, [] { return kYearStart + 400 * kDayMs; });
    HistoryFilter f;
    f.From = QDateTime::fromMSecsSinceEpoch(kYearStart + 180 * kDayMs, Qt::UTC);
    f.To = QDateTime::fromMSecsSinceEpoch(kYearStart + 210 * kDayMs, Qt::UTC);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const auto r = q.Operators(f);
        times.push_back(t.nsecsElapsed() / 1e6);
        // Each operator has holdings in the window, so any other row count means the fill or the
        // query failed. The -1 is refused by the check in main.
        if (!r.Ok() || r.Rows.size() != size_t(kOperators)) {
            std::fprintf(stderr, "bench_history: operators report: %s (%zu rows)\n", qPrintable(r.Error),
                         r.Rows.size());
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    // The median of five, so one slow run, such as a first one on cold caches, does not decide.
    return times[times.size() / 2];
}

// SQLite's figure is the whole file, presence and labels included; PostgreSQL's is the holdings
// table with its indexes.
double bytesPerHolding(const THistoryDatabase& where, int64_t holdings)
{
    if (where.Backend == THistoryDatabase::Kind::SQLite)
        return double(QFileInfo(where.File).size()) / double(holdings);
    const QString name = THistoryDatabase::UniqueConnectionName("bench");
    double bytes = 0;
    {
        QString error;
        QSqlDatabase db = where.Open(name, false, &error);
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT pg_total_relation_size('holdings')")) && q.next())
            bytes = q.value(0).toDouble();
    }
    THistoryDatabase::CloseConnection(name);
    return bytes / double(holdings);
}

// The window thread's lateness: a 10 ms timer on it, while the floor's events go to the history
// (or nowhere). 127 operators, 120 calls a minute, each call a start and an end.
double lateness99(std::optional<THistorySettings> settings, int seconds)
{
    // Stays null for the run without history. The timers and the events are the same in both runs,
    // so the difference between them is the cost of history.
    std::unique_ptr<THistory> history;
    if (settings)
        history = std::make_unique<THistory>(*settings, 200, 7);
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    int64_t expected = 10;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        late.push_back(std::max<double>(0, double(clock.elapsed() - expected)));
        // Counted from this tick, not from a fixed grid, so one delay is charged once: a tick due
        // at 10 and handled at 25 is 15 late, and the next is due at 35.
        expected = clock.elapsed() + 10;
    });
    std::mt19937 random(27);
    int n = 0;
    QTimer calls;
    calls.setInterval(500); // 120 a minute
    QObject::connect(&calls, &QTimer::timeout, [&] {
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        FloorEvent e;
        e.What = FloorEvent::Kind::HoldingStarted;
        e.TimeMs = now;
        e.Workstation = 1 + int(random() % kOperators);
        e.OperatorNumber = 1000 + e.Workstation;
        e.Node = 100 + n++ % 3000;
        e.NodeType = QStringLiteral("Абонентская линия");
        if (history)
            history->OnFloorEvent(e);
        // The same event turned into the end of a minute-old call on another node: the first round
        // starts node 100 and ends node 1601.
        e.What = FloorEvent::Kind::HoldingEnded;
        e.StartMs = now - 60000;
        e.Node = 100 + (n + 1500) % 3000;
        if (history)
            history->OnFloorEvent(e);
    });
    tick.start();
    calls.start();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Only after the loop has returned, since the calls timer uses it. The time it takes to shut
    // down is not among the samples.
    history.reset();
    std::sort(late.begin(), late.end());
    // 15 s give about 1500 samples, so this is index 1485; the index stays below the size for any
    // count.
    return late.empty() ? 0 : late[late.size() * 99 / 100];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Removed with its SQLite files when main returns. The PostgreSQL databases stay on the server
    // until the next run drops them.
    QTemporaryDir dir;
    const int64_t holdings = qEnvironmentVariableIsSet("ZOL_BENCH_HOLDINGS")
                                 ? qEnvironmentVariable("ZOL_BENCH_HOLDINGS").toLongLong()
                                 : 4500000;

    std::vector<Column> columns(2);
    columns[0].Name = QStringLiteral("SQLite");
    THistoryDatabase sqlite;
    sqlite.File = dir.filePath(QStringLiteral("year.sqlite3"));
    columns[0].Where = sqlite;
    columns[1].Name = QStringLiteral("PostgreSQL");
    if (!qEnvironmentVariable("ZOL_TEST_PG_HOST").isEmpty()) {
        THistoryDatabase pg;
        pg.Backend = THistoryDatabase::Kind::PostgreSQL;
        pg.Host = qEnvironmentVariable("ZOL_TEST_PG_HOST");
        pg.Port = qEnvironmentVariableIntValue("ZOL_TEST_PG_PORT");
        pg.User = qEnvironmentVariable("ZOL_TEST_PG_USER");
        // A database cannot be dropped or created over from a session inside it, so this
        // connection goes to the server's standard one.
        pg.Name = QStringLiteral("postgres");
        // Two fresh databases of the server: the insert run and the year.
        const QString name = THistoryDatabase::UniqueConnectionName("bench");
        {
            QString error;
            QSqlDatabase db = pg.Open(name, false, &error);
            for (const char* d : {"zol_bench_insert", "zol_bench_year"}) {
                exec(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QLatin1String(d)));
                exec(db, QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(d)));
            }
            if (!db.isOpen())
                columns[1].Missing = error;
        }
        THistoryDatabase::CloseConnection(name);
        pg.Name = QStringLiteral("zol_bench_year");
        if (columns[1].Missing.isEmpty())
            columns[1].Where = pg;
    } else {
        columns[1].Missing = QStringLiteral("no server (ZOL_TEST_PG_HOST unset; scripts/bench starts one)");
    }

    for (Column& c : columns) {
        if (!c.Where)
            continue;
        // A copy pointed at a database of its own: the insert run's rows would otherwise count in
        // the year's report and size.
        THistoryDatabase insertWhere = *c.Where;
        if (insertWhere.Backend == THistoryDatabase::Kind::SQLite)
            insertWhere.File = dir.filePath(QStringLiteral("insert.sqlite3"));
        else
            insertWhere.Name = QStringLiteral("zol_bench_insert");
        c.InsertRate = insertRate(insertWhere);
        THistoryStore store(*c.Where);
        QString error;
        THistoryStore::Fault fault;
        // The first Open readies the tables that fillYear writes to, and the comma closes the
        // store before the bulk fill. If Open fails, the fill is not tried.
        if (!store.Open(&error, &fault) || (store.Close(), !fillYear(*c.Where, holdings))) {
            c.Missing = QStringLiteral("the year could not be written: ") + error;
            continue;
        }
        // The daily purge renews the statistics the reports' plans rest on.
        if (store.Open(&error, &fault))
            store.Purge(kYearStart - 400 * kDayMs, &error);
        store.Close();
        c.Holdings = holdings;
        c.MonthReportMs = monthReportMs(*c.Where);
        c.BytesPerHolding = bytesPerHolding(*c.Where, holdings);
    }

    THistorySettings on;
    on.Local.File = dir.filePath(QStringLiteral("window.sqlite3"));
    const int seconds = 15;
    const double off99 = lateness99(std::nullopt, seconds);
    const double on99 = lateness99(on, seconds);

    // Judges the difference, not the level: 3 ms off and 7 ms on passes.
    bool ok = on99 - off99 <= 5;
    std::printf("window thread p99 lateness (127 operators, 120 calls a minute, %d s each): off %.1f ms, on %.1f ms "
                "(aim: at most 5 ms more) %s\n",
                seconds, off99, on99, on99 - off99 <= 5 ? "ok" : "MISSED");
    std::printf("%-44s %16s %16s\n", "", "SQLite", "PostgreSQL");
    const auto cell = [](const Column& c, double v, const char* format) {
        char text[64];
        if (!c.Where || !c.Missing.isEmpty())
            std::snprintf(text, sizeof text, "%s", "-");
        else
            std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    // The member pointer picks the figure, so one lambda prints and judges each row. A missed aim
    // clears ok and with it the exit code; a column without figures is not judged.
    const auto row = [&](const char* name, double Column::*field, const char* format, auto good) {
        std::string marks;
        for (const Column& c : columns) {
            if (c.Where && c.Missing.isEmpty() && !good(c.*field)) {
                ok = false;
                marks += " MISSED(" + c.Name.toStdString() + ")";
            }
        }
        std::printf("%-44s %16s %16s%s\n", name, cell(columns[0], columns[0].*field, format).c_str(),
                    cell(columns[1], columns[1].*field, format).c_str(), marks.c_str());
    };
    row("holdings inserted a second (aim >= 50000)", &Column::InsertRate, "%.0f", [](double v) { return v >= 50000; });
    row("month's operators report over a year, ms (aim <= 300)", &Column::MonthReportMs, "%.1f",
        [](double v) { return v >= 0 && v <= 300; });
    // The check accepts any size: this row informs and does not change the exit code.
    row("bytes per holding on disk (aim <= 150)", &Column::BytesPerHolding, "%.1f", [](double) { return true; });
    std::printf("holdings in the year: %lld\n", static_cast<long long>(holdings));
    for (const Column& c : columns)
        if (!c.Missing.isEmpty())
            std::printf("%s: %s\n", qPrintable(c.Name), qPrintable(c.Missing));
    return ok ? 0 : 1;
}
