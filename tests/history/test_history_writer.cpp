// The writer's thread: batches, the durability contract, faults and the shared database's outbox.
#include "HistorySqlQueries.h"
#include "HistoryTestDatabases.h"
#include "HistoryWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Kind = THistoryDatabase::Kind;

// The Uid is n padded with zeros to 16 digits, 42 giving 0000000000000042. Different n are
// different actions, and the same n sent twice would be stored once.
THistoryRecord action(int64_t timeMs, int n)
{
    THistoryRecord r;
    r.What = THistoryRecord::Kind::Action;
    r.StartMs = timeMs;
    r.Uid = QByteArray::number(n).rightJustified(16, '0');
    r.Action = QStringLiteral("play");
    r.Supervisor = 7;
    r.Console = 200;
    r.Workstation = n % 100;
    return r;
}

// What is not set, so these tests rely on Holding being the record's default kind.
THistoryRecord holding(int32_t node, int64_t start, int64_t end = THistoryRecord::kNone)
{
    THistoryRecord r;
    r.KeyA = node;
    r.KeyB = 3;
    r.StartMs = start;
    r.EndMs = end;
    r.Operator = 101;
    return r;
}

// Collects what the writer reports. The callbacks may come from the writer's thread, hence the
// lock, and they hold a plain pointer to this object, so a Heard must be declared before its
// writer and outlive it.
struct Heard
{
    std::mutex Lock;
    std::vector<std::pair<THistoryStore::Fault, QString>> Faults;
    std::vector<bool> Links;

    THistoryWriter::Events events()
    {
        THistoryWriter::Events e;
        // The all-clear after a fault is no message to the supervisor.
        e.Fault = [this](THistoryStore::Fault f, const QString& t) {
            std::lock_guard l(Lock);
            if (f != THistoryStore::Fault::None)
                Faults.emplace_back(f, t);
        };
        e.Link = [this](bool up, const QString&) {
            std::lock_guard l(Lock);
            Links.push_back(up);
        };
        return e;
    }
};

// A failed read also gives 0, so only a comparison with a count above zero proves anything.
size_t actionsIn(const THistoryDatabase& where)
{
    THistorySqlQueries q(where);
    const auto r = q.Actions({});
    return r.Ok() ? r.Rows.size() : 0;
}

TEST(HistoryWriter, StopWritesEverythingQueued)
{
    TTestDatabase db(Kind::SQLite);
    Heard heard;
    THistoryWriter writer(db.Where(), std::nullopt, heard.events());
    writer.SetBatchMs(60000); // nothing would go in by time alone
    writer.Start();
    for (int i = 0; i < 1000; ++i)
        writer.Add(action(1799046000000LL + i, i));
    // With the batch period at 60 s, Stop itself has to write what is still queued.
    writer.Stop();
    EXPECT_EQ(actionsIn(db.Where()), 1000u);
    EXPECT_TRUE(heard.Faults.empty());
}

TEST(HistoryWriter, FlushWaitsForTheFile)
{
    TTestDatabase db(Kind::SQLite);
    THistoryWriter writer(db.Where(), std::nullopt, {});
    writer.SetBatchMs(60000);
    writer.Start();
    writer.Add(action(1799046000000LL, 1));
    // The writer is still running and its batch period has not passed. The count is read through
    // another connection, so Flush may return true only after the commit.
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(actionsIn(db.Where()), 1u);
}

// The contract: a program killed with SIGKILL loses at most the last batch period's events.
TEST(HistoryWriter, AKilledWriterLosesAtMostTheLastBatch)
{
    TTestDatabase db(Kind::SQLite);
    QDir().mkpath(db.Folder() + QStringLiteral("/history"));
    // The fork comes before this test starts a writer, since threads do not survive a fork. The
    // child never leaves its loop and so never returns into gtest.
    const pid_t child = fork();
    // This must stop a failed fork: with child at -1, the kill below would go to every process the
    // user may signal.
    ASSERT_GE(child, 0);
    if (child == 0) {
        THistoryWriter writer(db.Where(), std::nullopt, {});
        writer.Start();
        for (int i = 0;; ++i) {
            // Each record carries the moment it was added, so the newest row in the file shows how
            // far the writing had got.
            writer.Add(action(QDateTime::currentMSecsSinceEpoch(), i));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const int64_t killedAt = QDateTime::currentMSecsSinceEpoch();
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is gone, and its file locks with it, before the file is
    // read.
    waitpid(child, &status, 0);
    THistorySqlQueries q(db.Where());
    const auto r = q.Actions({});
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    ASSERT_FALSE(r.Rows.empty());
    const int64_t last = r.Rows.back().Time.toMSecsSinceEpoch();
    // The batch period is the default one here. With the last row 400 ms before the kill the test
    // passes; with 1200 ms it fails.
    EXPECT_GE(last, killedAt - 1000) << "lost " << killedAt - last << " ms";
}

TEST(HistoryWriter, ADamagedFileIsMovedAsideAndANewOneStartedToldOnce)
{
    TTestDatabase db(Kind::SQLite);
    QDir().mkpath(db.Folder() + QStringLiteral("/history"));
    {
        QFile f(db.Where().File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists but has no SQLite header, so it cannot be opened as a database.
        f.write(QByteArray(8192, '\x5a'));
    }
    Heard heard;
    THistoryWriter writer(db.Where(), std::nullopt, heard.events());
    writer.Start();
    writer.Add(action(1799046000000LL, 1));
    ASSERT_TRUE(writer.Flush());
    writer.Add(action(1799046000001LL, 2));
    writer.Stop();
    // The first record arrived while the damaged file was still in place; it too must be in the
    // new file.
    EXPECT_EQ(actionsIn(db.Where()), 2u);
    ASSERT_EQ(heard.Faults.size(), 1u);
    EXPECT_EQ(heard.Faults[0].first, THistoryStore::Fault::Corrupt);
    const QString moved = writer.MovedAside();
    EXPECT_TRUE(moved.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))) << moved.toStdString();
    QFile aside(moved);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The damaged file is kept byte for byte, so that something may still be recovered from it.
    EXPECT_EQ(aside.readAll(), QByteArray(8192, '\x5a'));
}

TEST(HistoryWriter, AReadOnlyFileKeepsEventsInMemoryUntilItCanBeWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only file anyway";
    TTestDatabase db(Kind::SQLite);
    {
        // The store creates a complete database and closes it at the end of the block, so the
        // permissions are the only thing wrong afterwards.
        THistoryStore store(db.Where());
        QString e;
        THistoryStore::Fault f;
        ASSERT_TRUE(store.Open(&e, &f));
    }
    const QString folder = QFileInfo(db.Where().File).absolutePath();
    QFile::setPermissions(db.Where().File, QFile::ReadOwner);
    // The folder is made read-only as well, because SQLite creates its journal files next to the
    // database.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    Heard heard;
    THistoryWriter writer(db.Where(), std::nullopt, heard.events());
    writer.SetBatchMs(50);
    writer.Start();
    writer.Add(action(1799046000000LL, 1));
    // False means only that the second ran out; the event stays queued and the next Flush waits
    // for the same one.
    EXPECT_FALSE(writer.Flush(1000));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(db.Where().File, QFile::ReadOwner | QFile::WriteOwner);
    // The writer has to find out by itself that the file can be written again, so it gets longer
    // this time.
    EXPECT_TRUE(writer.Flush(8000));
    writer.Stop();
    EXPECT_EQ(actionsIn(db.Where()), 1u);
    ASSERT_GE(heard.Faults.size(), 1u);
    EXPECT_EQ(heard.Faults.front().first, THistoryStore::Fault::Locked);
}

// A full disk: a small tmpfs of its own (root only).
TEST(HistoryWriter, AFullDiskKeepsTheConsoleGoingAndSaysSoOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TTestDatabase db(Kind::SQLite);
    const QString mountPoint = db.Folder() + QStringLiteral("/small");
    QDir().mkpath(mountPoint);
    const QByteArray cmd = "mount -t tmpfs -o size=256k tmpfs " + QFile::encodeName(mountPoint) + " 2>/dev/null";
    if (system(cmd.constData()) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    THistoryDatabase where = db.Where();
    where.File = mountPoint + QStringLiteral("/zol-history.sqlite3");
    {
        // The block ends the writer before umount, which fails while a file on the mount is open.
        Heard heard;
        THistoryWriter writer(where, std::nullopt, heard.events());
        writer.SetBatchMs(20);
        writer.Start();
        // The details alone come to 20000 * 200 = 4,000,000 bytes, far more than the 256 KiB of
        // the mount.
        for (int i = 0; i < 20000; ++i) {
            THistoryRecord r = action(1799046000000LL + i, i);
            r.Detail = QByteArray(200, 'd');
            writer.Add(r);
        }
        EXPECT_FALSE(writer.Flush(3000));
        writer.Add(action(1799046100000LL, 99999));
        // About fifteen batch periods pass here, time enough for a repeated fault to be reported
        // again if the writer did not hold it back.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.Stop();
        std::lock_guard l(heard.Lock);
        ASSERT_EQ(heard.Faults.size(), 1u);
        EXPECT_EQ(heard.Faults[0].first, THistoryStore::Fault::Full);
    }
    system(("umount " + QFile::encodeName(mountPoint)).constData());
}

// Goes through the postgres database, because the one being closed cannot serve as the way in. New
// connections are forbidden first and the existing ones ended after that; the other way round, the
// writer could reconnect in between.
void setConnections(const THistoryDatabase& pg, bool allowed)
{
    THistoryDatabase admin = pg;
    admin.Name = QStringLiteral("postgres");
    const QString name = THistoryDatabase::UniqueConnectionName("test-admin");
    {
        QString error;
        QSqlDatabase db = admin.Open(name, false, &error);
        QSqlQuery q(db);
        q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(pg.Name, allowed ? "true" : "false"));
        if (!allowed)
            q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                       .arg(pg.Name));
    }
    THistoryDatabase::CloseConnection(name);
}

// The shared database goes away and comes back: what happened meanwhile waits in the local
// file's outbox and arrives once.
TEST(HistoryWriter, EventsWaitForTheSharedDatabaseAndArriveOnce)
{
    TTestDatabase shared(Kind::PostgreSQL);
    if (!shared.SkipReason().empty())
        GTEST_SKIP() << shared.SkipReason();
    TTestDatabase local(Kind::SQLite);
    Heard heard;
    THistoryWriter writer(local.Where(), shared.Where(), heard.events());
    writer.SetBatchMs(50);
    writer.Start();
    for (int i = 0; i < 100; ++i)
        writer.Add(holding(i, 1799046000000LL + i * 1000));
    ASSERT_TRUE(writer.Flush());
    // Flush answers for the local file; the sending to the shared database gets this extra time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    setConnections(shared.Where(), false);
    // These have the same nodes and starts as the first hundred, so in the shared database they
    // must close existing rows.
    for (int i = 0; i < 100; ++i)
        writer.Add(holding(i, 1799046000000LL + i * 1000, 1799046100000LL + i * 1000)); // the ends
    for (int i = 100; i < 200; ++i)
        writer.Add(holding(i, 1799046000000LL + i * 1000));
    ASSERT_TRUE(writer.Flush());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(writer.SharedUp());
    setConnections(shared.Where(), true);
    // Waits up to 10 s for the writer to reconnect on its own, and stops as soon as it has.
    for (int i = 0; i < 100 && !writer.SharedUp(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writer.Stop();
    THistorySqlQueries q(shared.Where());
    const auto rows = q.Holdings({});
    ASSERT_TRUE(rows.Ok()) << rows.Error.toStdString();
    // 300 records were added, but the 100 ends merge into their starts: 100 closed rows and 100
    // open ones. Anything above 200 would mean something arrived as a duplicate.
    ASSERT_EQ(rows.Rows.size(), 200u);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(rows.Rows[size_t(i)].End.isValid()) << i;
    std::lock_guard l(heard.Lock);
    ASSERT_GE(heard.Links.size(), 3u);
    EXPECT_EQ(heard.Links[0], true);
    EXPECT_EQ(heard.Links[1], false);
    EXPECT_EQ(heard.Links[2], true);
}

} // namespace
