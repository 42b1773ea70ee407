#pragma once

#include <QSqlDatabase>
#include <QString>
#include <cstdint>

// Where the history lives and how to reach it. The rest of the program names no driver: it
// passes one of these to the store, the writer and the questions.
struct THistoryDatabase
{
    enum class Kind {
        SQLite,
        PostgreSQL,
    };

    Kind Backend = Kind::SQLite;
    QString File; // SQLite: the database file
    // PostgreSQL: the server and the database; the password comes from libpq's own files
    // (~/.pgpass, PGPASSFILE or a service file), never from the program's settings.
    QString Host;
    int32_t Port = 5432;
    QString Name = QStringLiteral("zol");
    QString User;
    int ConnectTimeoutSeconds = 3;

    // The folder of this backend's SQL files ("sqlite", "postgresql").
    QString SqlFolder() const;
    // "the file /x/y.sqlite3" or "the server host:port/name", for messages and the log.
    QString Describe() const;

    // Opens a new connection with a name of its own on the calling thread; the caller removes it
    // with CloseConnection. readOnly opens an SQLite file for reading only (zol-report, the
    // reports window). On failure the connection is closed and error says why.
    QSqlDatabase Open(const QString& connectionName, bool readOnly, QString* error) const;
    static void CloseConnection(const QString& connectionName);
    // A connection name no other thread or caller uses.
    static QString UniqueConnectionName(const char* purpose);
};
