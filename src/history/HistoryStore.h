#pragma once

#include "HistoryDatabase.h"
#include "HistoryRecord.h"
#include "HistorySql.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A holding the history has no end for: still held when it was last written.
struct THistoryOpenHolding
{
    int32_t Node = -1;
    int32_t Workstation = -1;
    int64_t StartMs = 0;
    bool StartSeen = true;
};

// A stored period as the matching of new parts sees it.
struct THistoryStoredPeriod
{
    qlonglong Id = 0;
    int64_t Start = 0;
    int64_t End = THistoryRecord::kNone;
    bool Seen = true;
};

// The history's storage, the same for both backends (the SQL of each lives in its own files):
// one connection, opened on the thread that uses it. Not thread-safe; the writer owns one on
// its thread, and each question opens its own.
class THistoryStore
{
public:
    // Starts that differ by at most this much are the same period seen by two consoles (their
    // clocks and their reading of the same message differ a little).
    static constexpr int64_t kSameStartMs = 2000;

    enum class Fault {
        None,
        Newer,   // the database's schema is newer than the program's
        Corrupt, // the SQLite file is damaged or no database
        Full,    // the disk is full
        Locked,  // another program holds the file, or it is read-only
        Other,   // anything else: the server cannot be reached, a failed statement
    };

    explicit THistoryStore(THistoryDatabase where);
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    const THistoryDatabase& Where() const { return m_where; }

    // Connects and brings the schema to the program's version. A new SQLite file and its folder
    // are made the user's alone.
    bool Open(QString* error, Fault* fault);
    bool IsOpen() const { return m_statements != nullptr; }
    void Close();

    // One transaction: every record, and with alsoOutbox a copy of each in the outbox.
    bool Write(const std::vector<THistoryRecord>& records, bool alsoOutbox, QString* error, Fault* fault);

    // The outbox, oldest first: (id, bytes).
    bool OutboxTake(int limit, std::vector<std::pair<int64_t, QByteArray>>* rows, QString* error);
    bool OutboxDrop(int64_t upToId, QString* error);
    int64_t OutboxCount();

    bool OpenHoldings(std::vector<THistoryOpenHolding>* rows, QString* error);
    // Deletes what ended before beforeMs, in one transaction, and renews the planner's
    // statistics.
    bool Purge(int64_t beforeMs, QString* error);

    // What a failed statement's error means.
    Fault Classify(const QSqlError& error) const;

private:
    bool apply(const THistoryRecord& r, QString* error, QSqlError* sqlError);
    bool applyPeriod(const THistoryRecord& r, QString* error, QSqlError* sqlError);
    bool applyAction(const THistoryRecord& r, QString* error, QSqlError* sqlError);
    bool applyAlert(const THistoryRecord& r, QString* error, QSqlError* sqlError);
    bool label(const QString& text, QVariant* id, QString* error, QSqlError* sqlError);
    bool exec(QSqlQuery* q, QString* error, QSqlError* sqlError);
    void prepareFile();
    bool insertDeferred(QString* error, QSqlError* sqlError);
    bool readRecent(const std::vector<THistoryRecord>& periods, QString* error, QSqlError* sqlError);

    THistoryDatabase m_where;
    QString m_connection;
    std::unique_ptr<THistoryStatements> m_statements;
    QHash<QString, int64_t> m_labels;
    std::vector<QVariantList> m_deferred; // the batch's new holdings, each its values in order
    // The holdings that started since the batch's earliest seen start, by key, by start.
    std::unique_ptr<std::map<std::pair<int32_t, int32_t>, std::vector<THistoryStoredPeriod>>> m_recent;
};
