/*
 * Compares the version stored in a history database with the newest numbered script folder for its
 * backend and runs the scripts in between. ProgramVersion reads the folders, DatabaseVersion reads
 * the database, and Migrate acts on the difference. The scripts and the new version number go into
 * one transaction, so a failed statement leaves the old schema with its old number.
 */
#include "HistorySchema.h"

#include "HistorySql.h"

#include <QSqlError>
#include <QSqlQuery>

int THistorySchema::ProgramVersion(const QString& backend)
{
    // The list is ascending, so its last entry is the newest; without any version folder the
    // answer is 0.
    const std::vector<int> versions = HistorySql::Versions(backend);
    return versions.empty() ? 0 : versions.back();
}

int THistorySchema::DatabaseVersion(QSqlDatabase& db, const QString& backend, QString* error, QSqlError* sqlError)
{
    // The first statement that reads the file's header: a file that is no database fails here.
    QSqlQuery probe(db);
    if (!probe.exec(backend == QLatin1String("sqlite") ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master")
                                                       : QStringLiteral("SELECT 1"))) {
        if (error)
            *error = probe.lastError().text();
        if (sqlError)
            *sqlError = probe.lastError();
        return -1;
    }
    const QStringList tables = db.tables();
    // No tables at all means a fresh database, version 0. Tables without zol_schema give -1 with
    // error left untouched, which is how callers tell a foreign database from a failed read.
    if (!tables.contains(QStringLiteral("zol_schema"), Qt::CaseInsensitive))
        return tables.isEmpty() ? 0 : -1;
    QSqlQuery q(db);
    if (!q.exec(HistorySql::Statement(backend, QStringLiteral("schema_version"))) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        if (sqlError)
            *sqlError = q.lastError();
        return -1;
    }
    return q.value(0).toInt();
}

THistorySchema::Outcome THistorySchema::Migrate(QSqlDatabase& db, const QString& backend)
{
    // What starts as Failed, so a return below that does not set it reports a failure.
    Outcome out;
    QString error;
    const int found = DatabaseVersion(db, backend, &error, &out.Error);
    out.DatabaseVersion = found;
    if (found < 0) {
        out.Message = error.isEmpty() ? QStringLiteral("the database holds tables of another program") : error;
        return out;
    }
    const int known = ProgramVersion(backend);
    if (found > known) {
        out.What = Result::Newer;
        out.Message = QStringLiteral("the history database is at schema version %1, newer than this program's %2; "
                                     "history stays off until the program is updated")
                          .arg(found)
                          .arg(known);
        return out;
    }
    if (found == known) {
        out.What = Result::Ready;
        return out;
    }
    if (!db.transaction()) {
        out.Message = db.lastError().text();
        out.Error = db.lastError();
        return out;
    }
    QSqlQuery q(db);
    for (int v : HistorySql::Versions(backend)) {
        // With found at 1 and folders 1, 2 and 3, the scripts of 2 and then 3 run.
        if (v <= found)
            continue;
        for (const QString& script : HistorySql::Scripts(backend, v)) {
            for (const QString& statement : HistorySql::SplitScript(script)) {
                if (!q.exec(statement)) {
                    out.Message = QStringLiteral("schema version %1: %2").arg(v).arg(q.lastError().text());
                    out.Error = q.lastError();
                    db.rollback();
                    return out;
                }
            }
        }
    }
    QSqlQuery clear(db);
    QSqlQuery set(db);
    // Prepared only after the scripts, because a fresh database has no tables before them and
    // preparing against a missing table fails.
    set.prepare(HistorySql::Statement(backend, QStringLiteral("schema_set")));
    set.addBindValue(known);
    if (!clear.exec(HistorySql::Statement(backend, QStringLiteral("schema_clear"))) || !set.exec() || !db.commit()) {
        out.Error = set.lastError().isValid() ? set.lastError() : db.lastError();
        out.Message = out.Error.text();
        db.rollback();
        return out;
    }
    out.What = Result::Ready;
    return out;
}
