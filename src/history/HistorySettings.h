#pragma once

#include "HistoryDatabase.h"

#include <QString>
#include <functional>
#include <optional>

// The [History] section of zol.ini:
//   Driver    QSQLITE (the default: one local file) or QPSQL (a site's shared PostgreSQL)
//   Database  the SQLite file; relative to the program's data folder; default zol-history.sqlite3.
//             With QPSQL it keeps what waits for the server.
//   KeepDays  rows that ended longer ago are purged once a day; default 400, 0 keeps everything
//   Host, Port, Name, User   the PostgreSQL server and database (default port 5432, name zol)
// No password is read: libpq takes it from ~/.pgpass, PGPASSFILE or a service file.
struct THistorySettings
{
    static constexpr const char* kSection = "History";
    static constexpr int kDefaultKeepDays = 400;

    THistoryDatabase Local;
    std::optional<THistoryDatabase> Shared;
    int KeepDays = kDefaultKeepDays;
    bool PasswordIgnored = false; // zol.ini named a password, which is never used

    // value(key) gives the key's text in [History] or a null text when it is missing.
    static THistorySettings Read(const std::function<QString(const QString& key)>& value, const QString& dataDir);

    // Where the questions go: the shared database when there is one.
    const THistoryDatabase& QueriesWhere() const { return Shared ? *Shared : Local; }
};
