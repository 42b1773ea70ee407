#pragma once

#include "HistoryDatabase.h"
#include "HistorySql.h"
#include "ReviewStore.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The review store in the history database (schema version 3 and later), over its own connection.
// The connection belongs to the thread that calls Open: construct, open and use the store on one
// thread, which in the program is not the window's. A failed statement
// answers as the memory store does for "not kept" (false, nothing), with LastError saying why.
class TSqlReviewStore : public IReviewStore
{
public:
    explicit TSqlReviewStore(THistoryDatabase where);
    ~TSqlReviewStore() override;

    // Connects and brings the schema to the program's version. An SQLite file must exist: the
    // history store (THistoryStore::Open) makes it.
    bool Open(QString* error);
    QString LastError() const { return m_error; }

    bool SaveEvaluation(TEvaluation& evaluation) override;
    std::vector<TEvaluation> Evaluations(const TRecordingKey& recording) const override;
    std::vector<TEvaluation> EvaluationHistory(int64_t id) const override;
    std::vector<TEvaluation> EvaluationsRecorded(const QDateTime& from, const QDateTime& to) const override;
    bool SaveNote(TReviewNote& note) override;
    bool RemoveNote(int64_t id) override;
    std::vector<TReviewNote> Notes(const TRecordingKey& recording) const override;
    bool SaveTags(const TRecordingTags& tags) override;
    TRecordingTags Tags(const TRecordingKey& recording) const override;
    std::vector<TReviewSummary> Summaries(const std::vector<TRecordingKey>& recordings) const override;
    bool MarkDeleted(const TRecordingKey& recording) override;

private:
    struct Kept
    {
        int64_t Id = -1;
        bool Deleted = false;
    };
    // The kept recording `recording` is (by the recording match rule), or Id -1.
    Kept Find(const TRecordingKey& recording) const;
    // The kept recording, added when new; Id -1 on a failed statement.
    Kept Keep(const TRecordingKey& recording);
    QSqlQuery* Query(const char* name) const;
    bool Exec(QSqlQuery* q) const;
    std::vector<TEvaluation> ReadEvaluations(QSqlQuery* q) const;
    bool InTransaction(const std::function<bool()>& work);

    THistoryDatabase m_where;
    QString m_connection;
    std::unique_ptr<THistoryStatements> m_statements;
    mutable QString m_error;
};
