/*
 * Opens and closes named Qt SQL connections for either backend and describes where the database
 * is. A caller takes a name from UniqueConnectionName, passes it to Open on the thread that will
 * use the connection, and ends with CloseConnection, also after a failed Open, because the name
 * stays registered with Qt.
 */
#include "HistoryDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>

QString THistoryDatabase::SqlFolder() const
{
    return Backend == Kind::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

QString THistoryDatabase::Describe() const
{
    if (Backend == Kind::SQLite)
        return File;
    return QStringLiteral("%1:%2/%3").arg(Host.isEmpty() ? QStringLiteral("localhost") : Host).arg(Port).arg(Name);
}

QString THistoryDatabase::UniqueConnectionName(const char* purpose)
{
    static std::atomic<uint64_t> counter{0};
    // The counter is atomic, so two threads cannot draw the same number; a first call with
    // "writer" gives zol-history-writer-1.
    return QStringLiteral("zol-history-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

void THistoryDatabase::CloseConnection(const QString& connectionName)
{
    {
        // The inner block ends this handle's life before removeDatabase, which otherwise warns
        // that the connection is still in use; false keeps the lookup from opening it.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase THistoryDatabase::Open(const QString& connectionName, bool readOnly, QString* error) const
{
    const bool sqlite = Backend == Kind::SQLite;
    QSqlDatabase db =
        QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("the database driver %1 is not installed").arg(sqlite ? "QSQLITE" : "QPSQL");
        return db;
    }
    if (sqlite) {
        db.setDatabaseName(File);
        // A statement that meets a lock waits up to 2000 ms before it fails.
        QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000")};
        if (readOnly)
            options << QStringLiteral("QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        db.setHostName(Host);
        db.setPort(Port);
        db.setDatabaseName(Name);
        db.setUserName(User);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=zol").arg(ConnectTimeoutSeconds));
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db.close();
        return db;
    }
    if (sqlite) {
        // WAL lets the reports read while the writer writes; NORMAL syncs at checkpoints, which
        // keeps every committed batch through a killed program (only a power cut may lose the
        // last ones).
        QSqlQuery q(db);
        // Changing the journal mode writes to the file, which a read-only connection cannot do.
        if (!readOnly) {
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // A report reads a month of the index at once: mapped pages spare copying them.
        q.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
        // A negative size counts KiB: 32768 of them make 32 MiB for this connection.
        q.exec(QStringLiteral("PRAGMA cache_size=-32768"));
        q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    }
    return db;
}
