#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Brings a database to the schema this program knows, at start, in one transaction: the
// numbered scripts after the database's own version, in order. A database newer than the
// program is left untouched and refused.
class THistorySchema
{
public:
    enum class Result {
        Ready,  // at the program's version (now or already)
        Newer,  // written by a newer program: history stays off
        Failed, // the database could not be read or changed
    };

    struct Outcome
    {
        Result What = Result::Failed;
        int DatabaseVersion = 0; // as found
        QString Message;         // why not Ready
        QSqlError Error;         // the failed statement's error, when one failed
    };

    static Outcome Migrate(QSqlDatabase& db, const QString& backend);
    // The version the database is at; 0 for an empty one, -1 when it cannot be read.
    static int DatabaseVersion(QSqlDatabase& db, const QString& backend, QString* error, QSqlError* sqlError = nullptr);
    // The newest version this program knows.
    static int ProgramVersion(const QString& backend);
};
