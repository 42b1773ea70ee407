// Consoles sharing one PostgreSQL history: two of them write each period once, and a server
// that is away for a while loses nothing and gets nothing twice.
#include "HistorySqlQueries.h"
#include "HistoryTestDatabases.h"
#include "HistoryWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

using Kind = THistoryDatabase::Kind;
constexpr int64_t T0 = 1799046000000LL;

// The kind is not set, so this relies on a new record being a holding by default. Called again
// with the same node, workstation and start plus an end, it closes the period opened before.
THistoryRecord holding(int32_t node, int32_t ws, int64_t start, int64_t end = THistoryRecord::kNone)
{
    THistoryRecord r;
    r.KeyA = node;
    r.KeyB = ws;
    r.StartMs = start;
    r.EndMs = end;
    r.Operator = 1000 + ws;
    r.OperatorName = QStringLiteral("Оператор %1").arg(ws);
    return r;
}

// The console number is part of the id, so action 1 of console 200 ("200-1") and action 1 of
// console 201 ("201-1") remain two actions.
THistoryRecord action(int console, int n)
{
    THistoryRecord r;
    r.What = THistoryRecord::Kind::Action;
    r.StartMs = T0 + n;
    r.Uid = QByteArray::number(console) + '-' + QByteArray::number(n);
    r.Action = QStringLiteral("login");
    r.Console = console;
    r.Supervisor = 7;
    return r;
}

// Looks at the writer's local database through a store of its own, opened anew at each try; a
// failed open counts as not yet empty. It returns silently when the time is up, and the row checks
// after it then show what did not arrive.
void waitForOutbox(const THistoryDatabase& local, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        THistoryStore store(local);
        QString e;
        THistoryStore::Fault f;
        if (store.Open(&e, &f) && store.OutboxCount() == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(SharedHistory, TwoConsolesWriteEachHoldingOnce)
{
    TTestDatabase shared(Kind::PostgreSQL);
    if (!shared.SkipReason().empty())
        GTEST_SKIP() << shared.SkipReason();
    // Each console has its own local file; only the PostgreSQL database is common to both.
    TTestDatabase localA(Kind::SQLite), localB(Kind::SQLite);
    THistoryWriter a(localA.Where(), shared.Where(), {});
    THistoryWriter b(localB.Where(), shared.Where(), {});
    a.SetBatchMs(30);
    b.SetBatchMs(30);
    a.Start();
    b.Start();
    // The same floor seen by two consoles: each reads an owner table a little later or earlier.
    std::mt19937 random(27);
    constexpr int kCalls = 400;
    for (int i = 0; i < kCalls; ++i) {
        // Fifty calls form a round on fifty different nodes, and rounds start 300 seconds apart.
        // For i = 130: workstation 4, node 130, start T0 + 603000. The longest call lasts 63990
        // ms, so a node is long free before its next call, and the skew cannot make two calls of
        // one node overlap.
        const int32_t ws = 1 + i % 127, node = 100 + i % 50;
        const int64_t start = T0 + int64_t(i / 50) * 300000 + (i % 50) * 100;
        const int64_t end = start + 60000 + i * 10;
        // 0 to 1599 ms, drawn anew for each start and end, so the two consoles nearly always
        // disagree about the times of the same call.
        const auto skew = [&] { return int64_t(random() % 1600); };
        const int64_t sa = start + skew(), sb = start + skew();
        a.Add(holding(node, ws, sa));
        b.Add(holding(node, ws, sb));
        a.Add(holding(node, ws, sa, end + skew()));
        b.Add(holding(node, ws, sb, end + skew()));
    }
    a.Add(action(200, 1));
    b.Add(action(201, 1));
    ASSERT_TRUE(a.Flush());
    ASSERT_TRUE(b.Flush());
    // Stopping waits until both outboxes are empty, so that the shared database has everything
    // before it is counted.
    waitForOutbox(localA.Where(), 20);
    waitForOutbox(localB.Where(), 20);
    a.Stop();
    b.Stop();
    THistorySqlQueries q(shared.Where());
    const auto rows = q.Holdings({});
    ASSERT_TRUE(rows.Ok()) << rows.Error.toStdString();
    // 1600 added records, an opening and a closing from each console for each call, must come down
    // to 400 rows.
    EXPECT_EQ(rows.Rows.size(), size_t(kCalls));
    for (const HoldingRow& h : rows.Rows)
        EXPECT_TRUE(h.End.isValid());
    EXPECT_EQ(q.Actions({}).Rows.size(), 2u);
}

// A private cluster of its own, so that stopping it troubles no other test.
class PrivateCluster
{
public:
    bool Init(std::string* why)
    {
        m_bin = qEnvironmentVariable("ZOL_TEST_PG_BIN");
        if (m_bin.isEmpty() || !QFile::exists(m_bin + "/initdb")) {
            *why = "no PostgreSQL programs (ZOL_TEST_PG_BIN is not set; scripts/test sets it)";
            return false;
        }
        // QTemporaryDir makes a folder only its creator can enter, but under root the server runs
        // as the postgres user and needs its data, log and socket there.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
        if (geteuid() == 0 && QProcess::execute("chown", {"postgres:", m_dir.path()}) != 0) {
            *why = "no postgres user";
            return false;
        }
        QTcpServer probe;
        // Port 0 makes the system pick a free port; the probe is closed again so that the server
        // can take it.
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        if (run("initdb", {"-D", data(), "-U", "zoltest", "-A", "trust", "--no-sync"}) != 0 || !Start()) {
            *why = "the private cluster did not start";
            return false;
        }
        return true;
    }
    ~PrivateCluster() { Stop(); }
    // Uses the same data folder and port each time, so a restarted server has its old rows and is
    // found at the old address. With -w, pg_ctl returns only when the server is up or has failed
    // to start.
    bool Start()
    {
        return run("pg_ctl", {"-D", data(), "-l", m_dir.filePath("log"), "-w", "-o",
                              QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off")
                                  .arg(m_port)
                                  .arg(m_dir.path()),
                              "start"}) == 0;
    }
    // The fast mode disconnects clients instead of waiting for them to leave, so a writer's open
    // connection does not hold up the stop.
    bool Stop() { return run("pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"}) == 0; }
    THistoryDatabase Where() const
    {
        THistoryDatabase pg;
        pg.Backend = Kind::PostgreSQL;
        pg.Host = QStringLiteral("127.0.0.1");
        pg.Port = m_port;
        pg.User = QStringLiteral("zoltest");
        pg.Name = QStringLiteral("postgres");
        // A short limit keeps connection attempts brief while the server is away.
        pg.ConnectTimeoutSeconds = 2;
        return pg;
    }

private:
    QString data() const { return m_dir.filePath("data"); }
    int run(const QString& program, QStringList args)
    {
        QString exe = m_bin + '/' + program;
        // PostgreSQL refuses to run as root, so root goes through runuser: initdb -D x becomes
        // runuser -u postgres -- initdb -D x. The program's path must join the arguments before
        // exe is replaced.
        if (geteuid() == 0) {
            args.prepend(exe);
            args = QStringList{"-u", "postgres", "--"} + args;
            exe = "runuser";
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(exe, args);
        p.waitForFinished(60000);
        // A crash gives -1, which callers comparing with 0 take as a failure.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
};

TEST(SharedHistory, AServerAwayForThirtySecondsLosesNothingAndGetsNothingTwice)
{
    PrivateCluster cluster;
    std::string why;
    if (!cluster.Init(&why))
        GTEST_SKIP() << why;
    TTestDatabase local(Kind::SQLite);
    std::vector<bool> links;
    // Guards links, which the writer's callback fills and the test reads. Both are declared before
    // the writer and so outlive it.
    std::mutex lock;
    THistoryWriter::Events events;
    events.Link = [&](bool up, const QString&) {
        std::lock_guard l(lock);
        links.push_back(up);
    };
    THistoryWriter writer(local.Where(), cluster.Where(), events);
    writer.SetBatchMs(50);
    writer.Start();
    int n = 0;
    // The counter n runs on through all uses, so each holding has its own start, one second after
    // the last. For n = 301: node 101, workstation 48, start T0 + 301000. The pause spreads the
    // records over several batches.
    const auto calls = [&](int count) {
        for (int i = 0; i < count; ++i, ++n) {
            const int64_t start = T0 + int64_t(n) * 1000;
            writer.Add(holding(100 + n % 300, 1 + n % 127, start));
            writer.Add(holding(100 + n % 300, 1 + n % 127, start, start + 45000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    for (int i = 0; i < 20; ++i)
        calls(10);
    ASSERT_TRUE(cluster.Stop());
    const auto away = std::chrono::steady_clock::now();
    // Holdings keep coming during the whole outage, so they have to wait in the local database
    // until the server returns.
    while (std::chrono::steady_clock::now() - away < std::chrono::seconds(30))
        calls(10);
    EXPECT_FALSE(writer.SharedUp());
    ASSERT_TRUE(cluster.Start());
    for (int i = 0; i < 20; ++i)
        calls(10);
    ASSERT_TRUE(writer.Flush());
    waitForOutbox(local.Where(), 30);
    writer.Stop();
    THistorySqlQueries q(cluster.Where());
    const auto rows = q.Holdings({});
    ASSERT_TRUE(rows.Ok()) << rows.Error.toStdString();
    ASSERT_EQ(rows.Rows.size(), size_t(n));
    // Row i must be call i, as the starts rise by one second: a lost or doubled holding would
    // shift the rows after it, even if the total happened to agree.
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        EXPECT_EQ(rows.Rows[i].Start.toMSecsSinceEpoch(), T0 + int64_t(i) * 1000) << i;
        EXPECT_EQ(rows.Rows[i].Seconds, 45) << i;
    }
    std::lock_guard l(lock);
    // Stops here when there are too few changes, because the next lines index the list.
    ASSERT_GE(links.size(), 3u);
    EXPECT_EQ(links[0], true);
    EXPECT_EQ(links[1], false);
    EXPECT_EQ(links.back(), true);
    // Once per change: up, down, up.
    EXPECT_EQ(links.size(), 3u);
}

} // namespace
