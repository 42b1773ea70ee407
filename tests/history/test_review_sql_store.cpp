// The review store in the history database: the cases every review store passes, against both
// backends, and a database of the second version brought to the third.
#include "HistorySchema.h"
#include "HistorySqlQueries.h"
#include "HistoryStore.h"
#include "HistoryTestDatabases.h"
#include "ReviewStoreCases.h"
#include "ReviewStoreWorker.h"
#include "SqlReviewStore.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using Kind = THistoryDatabase::Kind;

// The parameters are the backend and the index of a case in ReviewStoreCases(), so each case is a
// test of its own with a fresh database and can fail or be run alone.
class SqlReviewStore : public ::testing::TestWithParam<std::tuple<Kind, size_t>>
{
};

TEST_P(SqlReviewStore, PassesTheCasesOfEveryStore)
{
    TTestDatabase db(std::get<0>(GetParam()));
    if (!db.SkipReason().empty())
        GTEST_SKIP() << db.SkipReason();
    const TReviewStoreCase& c = ReviewStoreCases()[std::get<1>(GetParam())];
    SCOPED_TRACE(c.Name);
    QString error;
    THistoryStore history(db.Where()); // makes the database, as in the program
    THistoryStore::Fault fault;
    ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    TSqlReviewStore store(db.Where());
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    c.Run(store);
}

TEST(SqlReviewStoreOpen, NeverMakesTheHistoryFile)
{
    TTestDatabase db(Kind::SQLite);
    TSqlReviewStore store(db.Where());
    QString error;
    // SQLite by default creates a missing file when it is opened. The review store must fail
    // instead, leaving the creation of the database to the history store.
    EXPECT_FALSE(store.Open(&error));
    EXPECT_FALSE(QFileInfo::exists(db.Where().File));
    // After a failed Open the store can still be called: the save reports false.
    EXPECT_FALSE(store.SaveTags({{QByteArray("a.wav"), 1, {}}, {"VIP"}, 900, {}, false}));
}

// Range leaves out its end, so the indexes run from 0 to size - 1. A case added to the list gets
// its tests here without a change.
INSTANTIATE_TEST_SUITE_P(Backends, SqlReviewStore,
                         ::testing::Combine(::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                                            ::testing::Range(size_t(0), ReviewStoreCases().size())),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, which binds the names of the cases as
                             // well.
                             return std::string(KindName(std::get<0>(info.param))) + "_" +
                                    ReviewStoreCases()[std::get<1>(info.param)].Name;
                         });

class SqlReviewStoreFile : public ::testing::TestWithParam<Kind>
{
};

// Builds the old state backwards: a current database gets one history row, then loses its review
// tables and has its version set back. Opening the review store must bring the tables back without
// touching that row.
TEST_P(SqlReviewStoreFile, ADatabaseOfTheSecondVersionGetsTheReviewsAndKeepsItsRows)
{
    TTestDatabase db(GetParam());
    if (!db.SkipReason().empty())
        GTEST_SKIP() << db.SkipReason();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1799046000000LL);
    {
        // The block closes the history store before the tables are dropped through another
        // connection.
        THistoryStore history(db.Where());
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
        THistoryRecord h;
        h.KeyA = 17;
        h.KeyB = 3;
        h.StartMs = at.toMSecsSinceEpoch();
        h.EndMs = h.StartMs + 60000;
        h.Operator = 101;
        // This is the row that has to survive the upgrade; Holdings counts it at the end.
        ASSERT_TRUE(history.Write({h}, false, &error, &fault)) << error.toStdString();
    }
    {
        // As the second version left it: alerts, no reviews.
        const QString name = THistoryDatabase::UniqueConnectionName("test");
        {
            // The inner block ends the life of the query and the database handle before
            // CloseConnection. Qt wants no open handles or queries on a connection that is being
            // removed.
            QString error;
            QSqlDatabase sql = db.Where().Open(name, false, &error);
            ASSERT_TRUE(sql.isOpen()) << error.toStdString();
            QSqlQuery q(sql);
            // The recordings' table goes last: PostgreSQL refuses to drop a table while foreign
            // keys of other tables point to it.
            for (const char* table :
                 {"review_tags", "review_notes", "review_evaluation_states", "review_evaluations", "review_recordings"})
                ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
            // Without this the database would still claim the newer version although its review
            // tables are gone.
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE zol_schema SET version = 2")));
        }
        THistoryDatabase::CloseConnection(name);
    }
    // No history store is opened between the rollback and this point, so the upgrade has to come
    // from the review store's own Open.
    TSqlReviewStore store(db.Where());
    QString error;
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    TEvaluation e;
    e.Recording = {QByteArray("001_x.wav"), 16044, at};
    e.OperatorNumber = 101;
    e.Evaluator = 900;
    e.FormId = QStringLiteral("call-quality");
    // A scale value and a "not applicable" are of different kinds; both must come back equal after
    // being stored.
    e.Answers = {{"greeting", TReviewAnswer::Scale(4)}, {"name", TReviewAnswer::NotApplicable()}};
    ASSERT_TRUE(store.SaveEvaluation(e)) << store.LastError().toStdString();
    // One second starting at the recording's own time, so the start of the period belongs to it.
    const auto kept = store.EvaluationsRecorded(at, at.addSecs(1));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Answers, e.Answers);
    EXPECT_EQ(kept[0].Recording, e.Recording);
    EXPECT_EQ(THistorySqlQueries(db.Where()).Holdings({}).Rows.size(), 1u);
}

// The history's question for the reports: current states and notes, the note with the operator
// of its recording's evaluation.
TEST_P(SqlReviewStoreFile, TheReviewsQuestionListsCurrentEvaluationsAndNotes)
{
    TTestDatabase db(GetParam());
    if (!db.SkipReason().empty())
        GTEST_SKIP() << db.SkipReason();
    QString error;
    THistoryStore history(db.Where());
    THistoryStore::Fault fault;
    ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    TSqlReviewStore store(db.Where());
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1799046000000LL);
    // The byte 0xC8 followed by a dot is not valid UTF-8. The name must come back byte for byte,
    // so it cannot pass through a UTF-8 conversion on its way.
    const TRecordingKey key{QByteArray("\xc8.wav"), 100, at};
    TEvaluation e;
    e.Recording = key;
    e.OperatorNumber = 101;
    e.Evaluator = 900;
    e.FormId = QStringLiteral("f");
    e.Score = 10;
    ASSERT_TRUE(store.SaveEvaluation(e));
    // The same recording and evaluator again: this becomes revision 2, and the question must
    // answer with the score of 20 and not of 10.
    e.Score = 20;
    e.CriticalFailed = true;
    ASSERT_TRUE(store.SaveEvaluation(e));
    // Written by 901, not by the evaluator 900, and without an operator. The 101 expected in its
    // row can come only from the evaluation of the same recording.
    TReviewNote n{0, key, 901, at, 1000, 2000, QStringLiteral("n"), false};
    ASSERT_TRUE(store.SaveNote(n));
    ASSERT_TRUE(store.SaveTags({key, {"a", "b"}, 900, at, false}));
    // Deleting the recording keeps its evaluation and note in the answer and only flags them.
    ASSERT_TRUE(store.MarkDeleted(key));

    HistoryFilter f;
    f.From = at;
    f.To = at.addSecs(1);
    const auto r = THistorySqlQueries(db.Where()).Reviews(f);
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    // Two saves of one evaluation give one row and the note another. Tags make no rows of their
    // own; they come as a list within the rows.
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[0].What, ReviewRow::Kind::Evaluation);
    EXPECT_EQ(r.Rows[0].Score, 20);
    EXPECT_EQ(r.Rows[0].Revision, 2);
    EXPECT_TRUE(r.Rows[0].CriticalFailed);
    EXPECT_EQ(r.Rows[0].Recording, key.Name);
    EXPECT_TRUE(r.Rows[0].RecordingDeleted);
    EXPECT_EQ(r.Rows[1].What, ReviewRow::Kind::Note);
    EXPECT_EQ(r.Rows[1].Operator, 101);
    EXPECT_EQ(r.Rows[1].Reviewer, 901);
    EXPECT_EQ(r.Rows[1].EndMs, 2000);
    EXPECT_EQ(r.Rows[1].Tags, (QStringList{"a", "b"}));
    // The note has to vanish along with the evaluation, because it is filtered by the operator it
    // takes over, 101.
    f.Operator = 102;
    EXPECT_TRUE(THistorySqlQueries(db.Where()).Reviews(f).Rows.empty());
    // An operator of 0 means no filter by operator, so the empty answer below is due to the period
    // alone.
    f.Operator = 0;
    f.From = at.addSecs(1);
    f.To = at.addSecs(2);
    EXPECT_TRUE(THistorySqlQueries(db.Where()).Reviews(f).Rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlReviewStoreFile, ::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                         [](const auto& info) { return std::string(KindName(info.param)); });

} // namespace

namespace {

// Saves posted from this thread run on the worker's, in order; the answers come back here.
TEST(ReviewStoreWorker, RunsPostedJobsInOrderOffTheCallersThread)
{
    TTestDatabase db(Kind::SQLite);
    QString error;
    {
        // Creates the database and closes it again, so the worker finds it with its first job.
        THistoryStore history(db.Where());
        THistoryStore::Fault fault;
        ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    }
    const TRecordingKey key{QByteArray("001_x.wav"), 16044, QDateTime::fromMSecsSinceEpoch(1799046000000LL)};
    // The jobs fill these vectors on the worker's thread without a lock. They are declared outside
    // the worker's block and read after its destructor has finished the jobs, so the two threads
    // do not touch them at the same time.
    std::vector<int64_t> ids;
    std::vector<std::thread::id> threads;
    size_t notes = 0;
    {
        TReviewStoreWorker worker(db.Where());
        // The index is captured by value because a job may run when the loop has already moved on;
        // the rest is captured by reference and outlives the worker.
        for (int i = 0; i < 5; ++i)
            worker.Post([&, i](IReviewStore* store) {
                ASSERT_NE(store, nullptr);
                TReviewNote n{0, key, 900, {}, i * 1000, i * 1000, QStringLiteral("n%1").arg(i), false};
                ASSERT_TRUE(store->SaveNote(n));
                // SaveNote writes the new id into the note, so it can be read only after the save.
                ids.push_back(n.Id);
                threads.push_back(std::this_thread::get_id());
            });
        // Posted last, so it counts 5 only if the five saves have run before it.
        worker.Post([&](IReviewStore* store) { notes = store->Notes(key).size(); });
    } // the destructor runs what was posted
    EXPECT_EQ(notes, 5u);
    ASSERT_EQ(ids.size(), 5u);
    // Ids grow with each save, and i grows with each post, so rising ids mean the jobs did not
    // overtake one another.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (const std::thread::id& t : threads)
        EXPECT_NE(t, std::this_thread::get_id());

    // No history store was opened for this database, so there is no file. The job must still run,
    // with a null store, and not be dropped; each job therefore has to check the pointer.
    TTestDatabase none(Kind::SQLite);
    bool nullStore = false;
    {
        TReviewStoreWorker worker(none.Where());
        worker.Post([&](IReviewStore* store) { nullStore = store == nullptr; });
    }
    EXPECT_TRUE(nullStore);
}

// The history's writer makes the file after the worker has started: a later job finds it.
TEST(ReviewStoreWorker, OpensTheDatabaseOnceItExists)
{
    TTestDatabase db(Kind::SQLite);
    std::vector<bool> stores;
    QString error;
    {
        TReviewStoreWorker worker(db.Where(), std::chrono::milliseconds(0));
        std::mutex m;
        std::condition_variable done;
        bool first = false;
        worker.Post([&](IReviewStore* store) {
            stores.push_back(store != nullptr);
            // Set under the mutex and tested by the wait's predicate, so a job that finishes
            // before the wait begins is not missed and a spurious wakeup does no harm.
            std::lock_guard lock(m);
            first = true;
            done.notify_one();
        });
        {
            // The first job must be over before the history store makes the file. Otherwise it
            // might find the database and record true.
            std::unique_lock lock(m);
            done.wait(lock, [&] { return first; });
        }
        EXPECT_FALSE(worker.OpenError().isEmpty());
        THistoryStore history(db.Where());
        THistoryStore::Fault fault;
        ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
        worker.Post([&](IReviewStore* store) {
            stores.push_back(store != nullptr);
            TReviewNote n{0, {QByteArray("a.wav"), 1, {}}, 900, {}, 0, 0, QStringLiteral("n"), false};
            // The check of the pointer comes first, so a missing store is recorded as false
            // instead of crashing the worker's thread.
            stores.push_back(store && store->SaveNote(n));
        });
    }
    // The first job had no store, the second had one, and its save succeeded.
    EXPECT_EQ(stores, (std::vector<bool>{false, true, true}));
}

} // namespace
