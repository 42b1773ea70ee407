/*
 * Writes batches of history records into SQLite or PostgreSQL through named SQL statements and
 * reads back the outbox and the open holdings. Open must succeed first; m_statements exists only
 * while the store is open and is what the other calls test. Write joins the parts of a batch's
 * holdings, matches each period against the stored rows, then updates the row it continues or
 * inserts a new one, all in one transaction. New holdings wait in m_deferred until the batch's
 * end, m_recent is a lookup for one batch, and m_labels remembers label ids until a failed write
 * or Close.
 */
#include "HistoryStore.h"

#include "HistorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// kNone exists only in memory; the database holds NULL in its place, so a period without an end
// has a NULL end.
QVariant optionalTime(int64_t ms)
{
    return ms == THistoryRecord::kNone ? QVariant() : QVariant(qlonglong(ms));
}

// The way back from optionalTime. Without the test for NULL, toLongLong would give 0 and an open
// period would look as if it had ended at time 0.
int64_t timeOrNone(const QVariant& v)
{
    return v.isNull() ? THistoryRecord::kNone : v.toLongLong();
}

// Gives the first part of the statement names applyPeriod builds, such as "holdings_before".
// Actions and alerts have no such set of statements; apply sends them to methods of their own.
const char* tableOf(THistoryRecord::Kind kind)
{
    switch (kind) {
    case THistoryRecord::Kind::Holding:
        return "holdings";
    case THistoryRecord::Kind::Presence:
        return "presence";
    case THistoryRecord::Kind::Recording:
        return "recordings";
    case THistoryRecord::Kind::Intercom:
        return "intercom";
    case THistoryRecord::Kind::Action:
    case THistoryRecord::Kind::Alert:
        break;
    }
    return "actions";
}

using Row = THistoryStoredPeriod;

// Whether a stored period and a new part are one period. Two seen starts of a holding must lie
// close together: one operator may take the same line again a moment after letting it go, and
// that is a second call. Everything else is one period where the two overlap.
bool samePeriod(const Row& row, const THistoryRecord& r)
{
    // With 2000 ms, seen starts at 10000 and 11500 are one holding, while 10000 and 12500 are two,
    // even if the first is still open.
    const int64_t tol = THistoryStore::kSameStartMs;
    if (r.What == THistoryRecord::Kind::Holding && row.Seen && r.StartSeen)
        return std::abs(row.Start - r.StartMs) <= tol;
    // An open side reaches on without limit, so its half of the test passes. A row from 1000 to
    // 5000 takes a part starting at 6500 (6500 <= 7000) but not one starting at 7500.
    const bool rowOpen = row.End == THistoryRecord::kNone;
    const bool newOpen = !r.HasEnd();
    return (newOpen || row.Start <= r.EndMs + tol) && (rowOpen || r.StartMs <= row.End + tol);
}

// One period's two parts as one, by the rules the stored rows follow (see applyPeriod).
void mergeRecord(THistoryRecord& into, const THistoryRecord& r)
{
    // A seen start replaces a bound even when it is later: a bound of 10000 and a seen 12000 give
    // 12000. The other way round neither branch applies and the seen start stays.
    if (into.What == THistoryRecord::Kind::Holding && r.StartSeen && !into.StartSeen) {
        into.StartMs = r.StartMs;
        into.StartSeen = true;
    } else if (r.StartSeen == into.StartSeen || into.What != THistoryRecord::Kind::Holding) {
        into.StartMs = std::min(into.StartMs, r.StartMs);
    }
    // The end, the caller and the answer are filled only where still missing, so a later part
    // never overwrites what an earlier one brought.
    if (!into.HasEnd())
        into.EndMs = r.EndMs;
    if (into.Caller.isEmpty())
        into.Caller = r.Caller;
    if (into.AnsweredMs == THistoryRecord::kNone)
        into.AnsweredMs = r.AnsweredMs;
}

// A batch's holdings with the parts of one holding made one (its start and its end often come
// in the same batch); everything else as it came.
std::vector<THistoryRecord> collapse(const std::vector<THistoryRecord>& records)
{
    // Needed because new holdings reach the table only at the end of the batch: an end arriving
    // with its start would find no stored row to update, and one holding would become two rows.
    std::vector<THistoryRecord> out;
    out.reserve(records.size());
    // For each key the positions in out of its holdings. One key can have several, as a line may
    // be taken more than once within a batch.
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> byKey;
    for (const THistoryRecord& r : records) {
        // The other kinds are inserted at once, so a second part later in the batch finds the
        // first one's row by query and needs no joining here.
        if (r.What != THistoryRecord::Kind::Holding) {
            out.push_back(r);
            continue;
        }
        std::vector<size_t>& same = byKey[{r.KeyA, r.KeyB}];
        bool merged = false;
        for (size_t i : same) {
            // The record is dressed as a stored row so that samePeriod judges both cases alike.
            // The id of 0 is a filler that samePeriod does not read.
            const Row row{0, out[i].StartMs, out[i].EndMs, out[i].StartSeen};
            if (samePeriod(row, r)) {
                mergeRecord(out[i], r);
                merged = true;
                break;
            }
        }
        if (!merged) {
            same.push_back(out.size());
            out.push_back(r);
        }
    }
    return out;
}

} // namespace

// Nothing is opened yet; only the name is fixed. Qt registers connections by name for the whole
// process, so each store needs its own.
THistoryStore::THistoryStore(THistoryDatabase where)
    : m_where(std::move(where)), m_connection(THistoryDatabase::UniqueConnectionName("store"))
{
}

THistoryStore::~THistoryStore()
{
    Close();
}

// May be called repeatedly; a closed store returns at once. The statements go before the
// connection, since Qt wants no query or handle left on a connection that is removed. The label
// ids go too, because a later Open may meet a new file in which they mean nothing.
void THistoryStore::Close()
{
    if (!m_statements)
        return;
    m_statements.reset();
    m_labels.clear();
    THistoryDatabase::CloseConnection(m_connection);
}

void THistoryStore::prepareFile()
{
    // The history holds callers' numbers and who listened to whom: a file the user alone may
    // read, made so before SQLite writes a byte (its journal files take the same rights).
    const QFileInfo info(m_where.File);
    const QString folder = info.absolutePath();
    // The folder's rights are narrowed only when it is made here; a folder that already exists
    // keeps the rights it has.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(m_where.File);
    // There is no O_TRUNC, so an existing history keeps its content. The mode counts only when the
    // file is created, which is why chmod follows for a file that was there before.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), 0600);
}

// Starts afresh each time: an open store is closed first. Every failure path closes the connection
// again, so the store is then simply closed and Open can be called once more.
bool THistoryStore::Open(QString* error, Fault* fault)
{
    Close();
    // Set before anything can fail, and turned to None only once all is ready, so each return
    // leaves a meaningful value.
    if (fault)
        *fault = Fault::Other;
    if (m_where.Backend == THistoryDatabase::Kind::SQLite)
        prepareFile();
    QString why;
    QSqlDatabase db = m_where.Open(m_connection, false, &why);
    if (!db.isOpen()) {
        if (error)
            *error = why;
        if (fault)
            *fault = Classify(db.lastError());
        // The local handle is emptied before the connection is closed, because Qt counts a
        // connection as in use while a QSqlDatabase still refers to it. The error has to be read
        // before this.
        db = QSqlDatabase();
        THistoryDatabase::CloseConnection(m_connection);
        return false;
    }
    // Must come before the statements are made, as they rely on the tables of the program's own
    // schema version.
    THistorySchema::Outcome outcome = THistorySchema::Migrate(db, m_where.SqlFolder());
    if (outcome.What != THistorySchema::Result::Ready) {
        if (error)
            *error = outcome.Message;
        // A newer schema is told apart from a failed step because waiting does not cure it: the
        // writer stops trying on Newer but retries after other faults.
        if (fault)
            *fault = outcome.What == THistorySchema::Result::Newer ? Fault::Newer : Classify(outcome.Error);
        db = QSqlDatabase();
        THistoryDatabase::CloseConnection(m_connection);
        return false;
    }
    // Assigned last, since IsOpen and the other methods take its presence as proof that both the
    // connection and the schema are ready.
    m_statements = std::make_unique<THistoryStatements>(db, m_where.SqlFolder());
    if (fault)
        *fault = Fault::None;
    return true;
}

// Only SQLite's errors are told apart. Another backend has different codes, so any failure there
// is Other and never leads to a file being moved aside.
THistoryStore::Fault THistoryStore::Classify(const QSqlError& e) const
{
    if (m_where.Backend != THistoryDatabase::Kind::SQLite)
        return Fault::Other;
    bool ok = false;
    // SQLite puts finer detail in the higher bits of its extended codes; the low byte is the
    // primary code. 517, a special case of busy, becomes 5 and counts as Locked.
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok) {
        // A failed commit carries the driver's text without SQLite's code.
        const QString text = e.text();
        if (text.contains(QStringLiteral("disk is full")))
            return Fault::Full;
        if (text.contains(QStringLiteral("not a database")) || text.contains(QStringLiteral("malformed")))
            return Fault::Corrupt;
        if (text.contains(QStringLiteral("locked")) || text.contains(QStringLiteral("readonly")))
            return Fault::Locked;
        return Fault::Other;
    }
    switch (code) {
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Fault::Corrupt;
    case 13: // SQLITE_FULL
        return Fault::Full;
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
        return Fault::Locked;
    default:
        return Fault::Other;
    }
}

// Runs a statement whose values are already bound. Both outputs may be null.
bool THistoryStore::exec(QSqlQuery* q, QString* error, QSqlError* sqlError)
{
    if (q->exec())
        return true;
    if (error)
        *error = q->lastError().text();
    // The whole error is kept besides its text, because Write classifies it only later, after the
    // rollback.
    if (sqlError)
        *sqlError = q->lastError();
    return false;
}

// Turns a text into the id of its row, which is what the period rows store. An empty text gives
// NULL without touching the database; a known one comes from m_labels; otherwise it is looked up
// and, if missing, inserted.
bool THistoryStore::label(const QString& text, QVariant* id, QString* error, QSqlError* sqlError)
{
    if (text.isEmpty()) {
        *id = QVariant();
        return true;
    }
    const auto it = m_labels.constFind(text);
    if (it != m_labels.constEnd()) {
        *id = qlonglong(*it);
        return true;
    }
    QSqlQuery* find = m_statements->Get(QStringLiteral("label_find"), error);
    QSqlQuery* insert = m_statements->Get(QStringLiteral("label_insert"), error);
    if (!find || !insert)
        return false;
    // A new text takes both rounds: the first finds nothing and inserts, the second finds the row
    // and reads its id. So the id need not come from the insert itself, which backends report
    // differently.
    for (int attempt = 0; attempt < 2; ++attempt) {
        find->bindValue(0, text);
        if (!exec(find, error, sqlError))
            return false;
        if (find->next()) {
            const int64_t value = find->value(0).toLongLong();
            // finish() lets go of the result, so no read stays open in the transaction and the
            // statement can be bound and run again.
            find->finish();
            m_labels.insert(text, value);
            *id = qlonglong(value);
            return true;
        }
        find->finish();
        insert->bindValue(0, text);
        if (!exec(insert, error, sqlError))
            return false;
    }
    // Reached when the inserts succeeded but neither search found the text. No SQL error exists
    // then, so only this message tells what happened.
    if (error)
        *error = QStringLiteral("a label could not be stored");
    return false;
}

// Actions are not matched against stored rows like periods; each is one insert, run at once.
bool THistoryStore::applyAction(const THistoryRecord& r, QString* error, QSqlError* sqlError)
{
    QSqlQuery* q = m_statements->Get(QStringLiteral("actions_insert"), error);
    if (!q)
        return false;
    q->bindValue(0, r.Uid);
    q->bindValue(1, qlonglong(r.StartMs));
    q->bindValue(2, r.Supervisor);
    q->bindValue(3, r.Console);
    q->bindValue(4, r.Action);
    q->bindValue(5, r.Workstation);
    // Qt binds a null QByteArray as SQL NULL; the substitute is not null, so the column gets a
    // value.
    q->bindValue(6, r.Detail.isNull() ? QByteArray("") : r.Detail);
    return exec(q, error, sqlError);
}

// An alert travels in the general record, so its fields serve other ends here: AnsweredMs and
// Supervisor belong together, and EndMs is NULL as long as the alert has no end.
bool THistoryStore::applyAlert(const THistoryRecord& r, QString* error, QSqlError* sqlError)
{
    QSqlQuery* q = m_statements->Get(QStringLiteral("alerts_upsert"), error);
    if (!q)
        return false;
    q->bindValue(0, r.Action);
    q->bindValue(1, r.KeyA);
    q->bindValue(2, r.Operator);
    q->bindValue(3, r.KeyB);
    q->bindValue(4, r.Console);
    q->bindValue(5, qlonglong(r.StartMs));
    q->bindValue(6, optionalTime(r.AnsweredMs));
    // The supervisor is bound only along with an answer time. Without an answer the field's number
    // says nothing about who answered, so NULL goes in.
    q->bindValue(7, r.AnsweredMs == THistoryRecord::kNone ? QVariant() : QVariant(r.Supervisor));
    q->bindValue(8, optionalTime(r.EndMs));
    return exec(q, error, sqlError);
}

// Looks for the stored row this part continues, then updates it or adds a new one. It relies on
// Write for the transaction, for filling m_recent beforehand and for inserting m_deferred
// afterwards.
bool THistoryStore::applyPeriod(const THistoryRecord& r, QString* error, QSqlError* sqlError)
{
    const QString table = QString::fromLatin1(tableOf(r.What));
    QSqlQuery* before = m_statements->Get(table + QStringLiteral("_before"), error);
    QSqlQuery* after = m_statements->Get(table + QStringLiteral("_after"), error);
    QSqlQuery* insert = m_statements->Get(table + QStringLiteral("_insert"), error);
    QSqlQuery* update = m_statements->Get(table + QStringLiteral("_update"), error);
    if (!before || !after || !insert || !update)
        return false;

    // The period's neighbours by key: the latest that started before the new part's start (give
    // or take the tolerance), and the earliest that started after it.
    std::optional<Row> match;
    // The query yields only a neighbour by time; samePeriod decides whether it is the same period,
    // and only then is match set. False means the query failed, not that nothing matched, so
    // callers must stop on it.
    const auto probe = [&](QSqlQuery* q, int64_t at) -> bool {
        q->bindValue(0, r.KeyA);
        q->bindValue(1, r.KeyB);
        q->bindValue(2, qlonglong(at));
        if (!exec(q, error, sqlError))
            return false;
        if (q->next()) {
            Row row{q->value(0).toLongLong(), q->value(1).toLongLong(), timeOrNone(q->value(2)),
                    q->value(3).toInt() != 0};
            if (samePeriod(row, r))
                match = row;
        }
        q->finish();
        return true;
    };
    // A seen start of a holding can only be a row that started at most the tolerance before it
    // (a seen start near it, or a later console's bound): the earliest row from there on. Any
    // other part may also continue a period that started earlier.
    const bool seenHolding = r.What == THistoryRecord::Kind::Holding && r.StartSeen;
    // The tolerance is added because another console's clock may run ahead: for a part starting at
    // 10000 the query is given 12000, so a row stored with 11000 is still considered.
    if (!seenHolding && !probe(before, r.StartMs + kSameStartMs))
        return false;
    // m_recent is null for small batches, which then ask the database for each holding. When it is
    // filled, a missing key already means there is no row, and no query follows.
    if (seenHolding && m_recent) {
        // The batch's seen holdings look among the rows read once for the whole batch.
        const auto it = m_recent->find({r.KeyA, r.KeyB});
        if (it != m_recent->end()) {
            // Needs the rows of a key in ascending order of start. With starts 5000, 9500 and
            // 30000 and a part at 10000, the first from 8000 on is 9500; it lies 500 away, so it
            // matches.
            const auto row = std::lower_bound(it->second.begin(), it->second.end(), r.StartMs - kSameStartMs,
                                              [](const Row& a, int64_t start) { return a.Start < start; });
            if (row != it->second.end() && samePeriod(*row, r))
                match = *row;
        }
    } else if (!match && !probe(after, r.StartMs - kSameStartMs)) {
        return false;
    }

    if (!match) {
        QVariant name;
        if (!label(r.OperatorName, &name, error, sqlError))
            return false;
        switch (r.What) {
        case THistoryRecord::Kind::Holding: {
            // The labels are resolved now, not when the rows go in, so that the deferred values
            // hold finished ids and insertDeferred only has to bind them.
            QVariant type, direction;
            if (!label(r.Type, &type, error, sqlError) || !label(r.Direction, &direction, error, sqlError))
                return false;
            insert->bindValue(0, r.KeyA);
            insert->bindValue(1, r.KeyB);
            insert->bindValue(2, qlonglong(r.StartMs));
            insert->bindValue(3, optionalTime(r.EndMs));
            insert->bindValue(4, r.StartSeen ? 1 : 0);
            insert->bindValue(5, r.Headset ? 1 : 0);
            insert->bindValue(6, r.Operator);
            insert->bindValue(7, name);
            insert->bindValue(8, type);
            insert->bindValue(9, direction);
            // New holdings go in together at the end of the batch, many rows a statement.
            m_deferred.push_back({r.KeyA, r.KeyB, qlonglong(r.StartMs), optionalTime(r.EndMs), r.StartSeen ? 1 : 0,
                                  r.Headset ? 1 : 0, r.Operator, name, type, direction,
                                  r.Caller.isEmpty() ? QVariant() : QVariant(r.Caller)});
            // Success here means noted, not stored: until insertDeferred runs, no query of this
            // batch can see the holding.
            return true;
        }
        case THistoryRecord::Kind::Presence:
            insert->bindValue(0, r.KeyA);
            insert->bindValue(1, r.KeyB);
            insert->bindValue(2, name);
            insert->bindValue(3, qlonglong(r.StartMs));
            insert->bindValue(4, optionalTime(r.EndMs));
            break;
        case THistoryRecord::Kind::Recording:
            insert->bindValue(0, r.KeyA);
            insert->bindValue(1, r.KeyB);
            insert->bindValue(2, r.Operator);
            insert->bindValue(3, qlonglong(r.StartMs));
            insert->bindValue(4, optionalTime(r.EndMs));
            break;
        case THistoryRecord::Kind::Intercom:
            insert->bindValue(0, r.KeyA);
            insert->bindValue(1, r.KeyB);
            insert->bindValue(2, qlonglong(r.StartMs));
            insert->bindValue(3, optionalTime(r.AnsweredMs));
            insert->bindValue(4, optionalTime(r.EndMs));
            break;
        case THistoryRecord::Kind::Action:
        case THistoryRecord::Kind::Alert:
            return false;
        }
        return exec(insert, error, sqlError);
    }

    // One period: a seen start beats a bound; of two bounds (or two of anything else) the
    // earlier is nearer the truth. The first end written stays.
    int64_t start = match->Start;
    bool seen = match->Seen;
    // A stored bound of 9000 and a seen start of 10000 give 10000, marked as seen. A stored seen
    // start of 10000 and a bound of 9000 enter neither branch, so the row keeps 10000.
    if (r.What == THistoryRecord::Kind::Holding && r.StartSeen && !match->Seen) {
        start = r.StartMs;
        seen = true;
    } else if (r.StartSeen == match->Seen || r.What != THistoryRecord::Kind::Holding) {
        start = std::min(start, r.StartMs);
    }
    // A row that ended at 50000 keeps that end when another console reports 51000; an open row
    // takes the new end, or stays open if the part has none.
    const int64_t end = match->End != THistoryRecord::kNone ? match->End : r.EndMs;
    // The update statements differ in length, so the place is counted: start and end first, two
    // more values for a holding, one more for an intercom call, and the row's id last.
    int i = 0;
    update->bindValue(i++, qlonglong(start));
    update->bindValue(i++, optionalTime(end));
    if (r.What == THistoryRecord::Kind::Holding) {
        update->bindValue(i++, seen ? 1 : 0);
        update->bindValue(i++, r.Caller.isEmpty() ? QVariant() : QVariant(r.Caller));
    } else if (r.What == THistoryRecord::Kind::Intercom) {
        update->bindValue(i++, optionalTime(r.AnsweredMs));
    }
    update->bindValue(i++, match->Id);
    return exec(update, error, sqlError);
}

bool THistoryStore::apply(const THistoryRecord& r, QString* error, QSqlError* sqlError)
{
    if (r.What == THistoryRecord::Kind::Alert)
        return applyAlert(r, error, sqlError);
    return r.What == THistoryRecord::Kind::Action ? applyAction(r, error, sqlError) : applyPeriod(r, error, sqlError);
}

// Prepares the lookup for seen holdings in applyPeriod. It must run before the first record is
// applied; if it leaves m_recent null, that is no failure but the sign to ask row by row.
bool THistoryStore::readRecent(const std::vector<THistoryRecord>& periods, QString* error, QSqlError* sqlError)
{
    m_recent.reset();
    int64_t earliest = std::numeric_limits<int64_t>::max();
    size_t seen = 0;
    for (const THistoryRecord& r : periods) {
        if (r.What == THistoryRecord::Kind::Holding && r.StartSeen) {
            earliest = std::min(earliest, r.StartMs);
            ++seen;
        }
    }
    // One question instead of one a holding pays off for a batch of some size.
    if (seen < 16)
        return true;
    QSqlQuery* q = m_statements->Get(QStringLiteral("holdings_since"), error);
    if (!q)
        return false;
    // The tolerance is taken off because applyPeriod searches from that far before each start.
    // With the earliest at 100000 the rows are read from 98000 on, so the earliest holding misses
    // none.
    q->bindValue(0, qlonglong(earliest - kSameStartMs));
    if (!exec(q, error, sqlError))
        return false;
    auto recent = std::make_unique<std::map<std::pair<int32_t, int32_t>, std::vector<THistoryStoredPeriod>>>();
    // Rows are appended in the order the query returns them, and the binary search in applyPeriod
    // depends on that being ascending by start within each key.
    while (q->next())
        (*recent)[{q->value(1).toInt(), q->value(2).toInt()}].push_back(
            Row{q->value(0).toLongLong(), q->value(3).toLongLong(), timeOrNone(q->value(4)), q->value(5).toInt() != 0});
    q->finish();
    m_recent = std::move(recent);
    return true;
}

// Sends the waiting holdings in groups of up to 64 rows: 130 of them take three statements, with
// 64, 64 and 2 rows. Must run inside Write's transaction, before the commit.
bool THistoryStore::insertDeferred(QString* error, QSqlError* sqlError)
{
    constexpr size_t kRowsPerStatement = 64;
    size_t done = 0;
    while (done < m_deferred.size()) {
        const size_t rows = std::min(kRowsPerStatement, m_deferred.size() - done);
        QSqlQuery* q = nullptr;
        if (rows == 1) {
            q = m_statements->Get(QStringLiteral("holdings_insert"), error);
        } else {
            // The statement of the file with its row of values repeated.
            const QString name = QStringLiteral("holdings_insert*%1").arg(rows);
            // The number of rows is part of the name because each number needs a text of its own,
            // with that many placeholders.
            q = m_statements->Get(name, error, [&] {
                QString text = HistorySql::Statement(m_where.SqlFolder(), QStringLiteral("holdings_insert"));
                // Everything after the last VALUES is taken as the one row of placeholders, so the
                // statement in the SQL file must end with it. The 6 is the length of the word
                // itself.
                const qsizetype values = text.lastIndexOf(QStringLiteral("VALUES"));
                const QString tuple = text.mid(values + 6).trimmed();
                QStringList tuples;
                for (size_t i = 0; i < rows; ++i)
                    tuples << tuple;
                return text.left(values + 6) + QLatin1Char(' ') + tuples.join(QStringLiteral(", "));
            });
        }
        if (!q)
            return false;
        // The places run on across the rows: each holding has 11 values, so the second row starts
        // at place 11. The order in m_deferred must therefore be that of the statement's
        // placeholders.
        int i = 0;
        for (size_t row = done; row < done + rows; ++row)
            for (const QVariant& v : m_deferred[row])
                q->bindValue(i++, v);
        if (!exec(q, error, sqlError))
            return false;
        done += rows;
    }
    // Emptied only after every group went in. After a failure rows may remain here, which is why
    // Write clears the list before it starts.
    m_deferred.clear();
    return true;
}

bool THistoryStore::Write(const std::vector<THistoryRecord>& records, bool alsoOutbox, QString* error, Fault* fault)
{
    if (fault)
        *fault = Fault::Other;
    if (!m_statements) {
        if (error)
            *error = QStringLiteral("the history database is not open");
        return false;
    }
    QSqlDatabase& db = m_statements->Database();
    QSqlError sqlError;
    // The common way out after a failure. It undoes the transaction if one was begun, and
    // classifies the error the failing step left in sqlError, or the connection's last error if it
    // left none.
    const auto fail = [&](bool rollback) {
        if (rollback)
            db.rollback();
        // Labels made in the rolled-back transaction are gone again.
        m_labels.clear();
        if (!sqlError.isValid())
            sqlError = db.lastError();
        if (fault)
            *fault = Classify(sqlError);
        return false;
    };
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        sqlError = db.lastError();
        return fail(false);
    }
    if (m_where.Backend == THistoryDatabase::Kind::PostgreSQL) {
        // Consoles sharing one database write one after the other, so that two of them never
        // both miss the other's row of the same period and insert it twice.
        QSqlQuery lock(db);
        // The lock belongs to the transaction, so PostgreSQL releases it at commit or rollback and
        // no path here has to unlock. It must be taken before the rows are read for matching.
        if (!lock.exec(QStringLiteral("SELECT pg_advisory_xact_lock(2727)"))) {
            if (error)
                *error = lock.lastError().text();
            sqlError = lock.lastError();
            return fail(true);
        }
    }
    QSqlQuery* outbox = alsoOutbox ? m_statements->Get(QStringLiteral("outbox_put"), error) : nullptr;
    if (alsoOutbox && !outbox)
        return fail(true);
    m_deferred.clear();
    // The matching works on the joined records, while the outbox further down gets the original
    // ones.
    const std::vector<THistoryRecord> periods = collapse(records);
    if (!readRecent(periods, error, &sqlError))
        return fail(true);
    for (const THistoryRecord& r : periods) {
        if (!apply(r, error, &sqlError))
            return fail(true);
    }
    // The lookup shows the table as it was before this batch, so it must not outlive it.
    m_recent.reset();
    if (!insertDeferred(error, &sqlError))
        return fail(true);
    // The copies go in within the same transaction as the rows, so a record is either in both the
    // history and the outbox or in neither. They are the records as they came; the database that
    // receives them does its own joining and matching.
    for (const THistoryRecord& r : records) {
        if (outbox) {
            outbox->bindValue(0, r.Serialize());
            if (!exec(outbox, error, &sqlError))
                return fail(true);
        }
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        sqlError = db.lastError();
        return fail(true);
    }
    if (fault)
        *fault = Fault::None;
    return true;
}

// Only reads; the rows stay until OutboxDrop. The caller drops them once they are stored
// elsewhere, so a failure in between loses nothing.
bool THistoryStore::OutboxTake(int limit, std::vector<std::pair<int64_t, QByteArray>>* rows, QString* error)
{
    rows->clear();
    QSqlQuery* q = m_statements ? m_statements->Get(QStringLiteral("outbox_take"), error) : nullptr;
    if (!q)
        return false;
    q->bindValue(0, limit);
    if (!exec(q, error, nullptr))
        return false;
    while (q->next())
        rows->emplace_back(q->value(0).toLongLong(), q->value(1).toByteArray());
    q->finish();
    return true;
}

// Meant to be given the id of the last row OutboxTake returned, after those rows have been passed
// on.
bool THistoryStore::OutboxDrop(int64_t upToId, QString* error)
{
    QSqlQuery* q = m_statements ? m_statements->Get(QStringLiteral("outbox_drop"), error) : nullptr;
    if (!q)
        return false;
    q->bindValue(0, qlonglong(upToId));
    return exec(q, error, nullptr);
}

// Gives -1 when the store is closed or the query fails, so that 0 can be relied on to mean an
// empty outbox.
int64_t THistoryStore::OutboxCount()
{
    QSqlQuery* q = m_statements ? m_statements->Get(QStringLiteral("outbox_count"), nullptr) : nullptr;
    if (!q || !q->exec() || !q->next())
        return -1;
    const int64_t n = q->value(0).toLongLong();
    q->finish();
    return n;
}

// The list is emptied first, so after a failure it holds no rows of an earlier call.
bool THistoryStore::OpenHoldings(std::vector<THistoryOpenHolding>* rows, QString* error)
{
    rows->clear();
    QSqlQuery* q = m_statements ? m_statements->Get(QStringLiteral("holdings_open"), error) : nullptr;
    if (!q)
        return false;
    if (!exec(q, error, nullptr))
        return false;
    while (q->next())
        rows->push_back({q->value(0).toInt(), q->value(1).toInt(), q->value(2).toLongLong(), q->value(3).toInt() != 0});
    q->finish();
    return true;
}

bool THistoryStore::Purge(int64_t beforeMs, QString* error)
{
    if (!m_statements)
        return false;
    QSqlDatabase& db = m_statements->Database();
    if (!db.transaction())
        return false;
    // Each table has its own purge statement, given the same moment. The first failure rolls all
    // of them back, so the tables never end up purged to different moments.
    for (const char* table : {"holdings", "presence", "recordings", "intercom", "actions", "alerts"}) {
        QSqlQuery* q = m_statements->Get(QStringLiteral("purge_") + QLatin1String(table), error);
        if (!q) {
            db.rollback();
            return false;
        }
        q->bindValue(0, qlonglong(beforeMs));
        if (!exec(q, error, nullptr)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit())
        return false;
    // The planner's statistics, so that the reports take their covering indexes; bounded, so
    // that a year's file is measured in moments.
    if (m_where.Backend == THistoryDatabase::Kind::SQLite) {
        QSqlQuery q(db);
        // Runs after the commit and its outcome is not looked at: the deletion stands either way.
        // The limit has to be set before ANALYZE to have an effect on it.
        q.exec(QStringLiteral("PRAGMA analysis_limit=1000"));
        q.exec(QStringLiteral("ANALYZE"));
    }
    return true;
}
