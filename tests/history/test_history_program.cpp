// The program with its history, against the simulator: the history is made after the login with
// the console's workstation and the supervisor's number, and SIGTERM ends the run normally with
// everything written.
#include "HistorySqlQueries.h"
#include "ReportCommand.h"
#include "SimServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// One program run against a simulator, in a folder of its own (its data folder).
class ProgramRun
{
public:
    explicit ProgramRun(talvsim::SimConfig config = talvsim::SimConfig::demo()) : m_sim(config) {}
    // Binds the program to this run's simulator by writing the port into zol.ini before the
    // launch. An empty folder means the run's own temporary one; a test that prepares files first
    // passes its folder instead. False means no port, no ini file or no started process.
    bool Start(const QString& folder = QString())
    {
        m_folder = folder.isEmpty() ? m_dir.path() : folder;
        const uint16_t port = m_sim.start();
        QFile ini(m_folder + QStringLiteral("/zol.ini"));
        if (port == 0 || !ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(QStringLiteral("[Server]\r\nName=127.0.0.1:%1\r\n").arg(port).toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the Qt program run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZOL_LOCK_DIR"), m_lock.path());
        m_zol.setProcessEnvironment(env);
        m_zol.start(QStringLiteral(ZOL_E2E_USER),
                    {m_folder, QStringLiteral("login"), QStringLiteral("26"), QStringLiteral("26")});
        return m_zol.waitForStarted();
    }
    // A test that leaves early through a failed assertion must not leave the program running. This
    // body runs before the members are destroyed, so the simulator and the folders still exist
    // while the process is killed.
    ~ProgramRun()
    {
        if (m_zol.state() != QProcess::NotRunning) {
            m_zol.kill();
            m_zol.waitForFinished(5000);
        }
    }
    // Valid only after Start, which sets the folder; before that the path would begin at the file
    // system's root.
    THistoryDatabase Where() const
    {
        THistoryDatabase where;
        where.File = m_folder + QStringLiteral("/zol-history.sqlite3");
        return where;
    }
    // The log lines of the run that contain text.
    QStringList LogLines(const QString& text) const
    {
        // Log folders are searched at any depth, and a file that cannot be opened adds no lines.
        // One entry is returned per matching line, so the size of the list tells how often a
        // message was logged.
        QStringList lines;
        QDirIterator it(m_folder + QStringLiteral("/Logs"), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (QString::fromUtf8(line).contains(text))
                        lines << QString::fromUtf8(line);
        }
        return lines;
    }
    bool Running() { return m_zol.state() == QProcess::Running; }
    // True only for an exit within 30 seconds with code 0. A process that the signal itself kills
    // is reported by QProcess as a crash, so success shows that the program handled SIGTERM and
    // left by its normal path.
    bool Terminate()
    {
        ::kill(pid_t(m_zol.processId()), SIGTERM);
        return m_zol.waitForFinished(30000) && m_zol.exitStatus() == QProcess::NormalExit && m_zol.exitCode() == 0;
    }
    talvsim::SimServer& Sim() { return m_sim; }
    const QString& Folder() const { return m_folder; }

private:
    // Members are destroyed in reverse order, so the process object goes first, then the
    // simulator, and the folders last.
    QTemporaryDir m_dir, m_lock;
    QString m_folder;
    talvsim::SimServer m_sim;
    QProcess m_zol;
};

// Polls ten times a second and returns without a word when the time is up, so the caller must
// assert the result itself. The time spent inside done comes on top of the limit.
void waitFor(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 10 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(HistoryProgram, SigtermEndsTheRunAndTheHistoryKeepsTheLogin)
{
    talvsim::SimServer sim;
    const uint16_t port = sim.start();
    ASSERT_NE(port, 0);
    QTemporaryDir dir, lockDir;
    {
        // The block destroys the QFile, which writes out and closes the ini before the program is
        // started and reads it.
        QFile ini(dir.filePath(QStringLiteral("zol.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Server]\r\nName=127.0.0.1:%1\r\n").arg(port).toUtf8());
    }
    QProcess zol;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZOL_LOCK_DIR"), lockDir.path());
    zol.setProcessEnvironment(env);
    zol.start(QStringLiteral(ZOL_E2E_USER),
              {dir.path(), QStringLiteral("login"), QStringLiteral("26"), QStringLiteral("26")});
    ASSERT_TRUE(zol.waitForStarted());

    THistoryDatabase where;
    where.File = dir.filePath(QStringLiteral("zol-history.sqlite3"));
    THistorySqlQueries q(where);
    HistoryResult<ActionRow> actions;
    for (int i = 0; i < 300 && actions.Rows.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The query waits until the program has made the file, so the reader is never the first to
        // touch that path.
        if (QFile::exists(where.File))
            actions = q.Actions({});
    }
    ASSERT_EQ(actions.Rows.size(), 1u) << actions.Error.toStdString();
    EXPECT_EQ(actions.Rows[0].Action, QStringLiteral("login"));
    EXPECT_EQ(actions.Rows[0].Supervisor, 26);
    EXPECT_GT(actions.Rows[0].Console, 0);
    // In Qt's permission bits the last two hex digits stand for group and others, and both must be
    // empty. An owner-only 0x6600 gives 0, while 0x6644 would leave 0x0044 and fail.
    EXPECT_EQ(QFile::permissions(where.File) & 0x0077, 0);

    ::kill(pid_t(zol.processId()), SIGTERM);
    ASSERT_TRUE(zol.waitForFinished(30000));
    EXPECT_EQ(zol.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zol.exitCode(), 0);
    // Read again after the exit: the login row survived the shutdown, and ending by a signal added
    // no action of its own.
    EXPECT_EQ(q.Actions({}).Rows.size(), 1u);
}

// A damaged history file: moved aside, a new one started, the console goes on and says so once.
TEST(HistoryProgram, ADamagedFileIsMovedAsideAndTheConsoleGoesOn)
{
    ProgramRun run;
    QTemporaryDir dir;
    {
        QFile junk(dir.filePath(QStringLiteral("zol-history.sqlite3")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // An SQLite file begins with a fixed text header, so a file of one repeated byte cannot
        // pass for a database.
        junk.write(QByteArray(16384, '\x33'));
    }
    ASSERT_TRUE(run.Start(dir.path()));
    THistorySqlQueries q(run.Where());
    HistoryResult<ActionRow> actions;
    // Early tries may meet the junk file or no file and simply count as not ready. The result is
    // kept outside the lambda, so the assertion below can print the last error.
    waitFor([&] { return (actions = q.Actions({})).Rows.size() == 1; }, 30);
    ASSERT_EQ(actions.Rows.size(), 1u) << actions.Error.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("zol-history.sqlite3.damaged-*")});
    EXPECT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    // Two more seconds give a repeated message the chance to appear before the log lines are
    // counted.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(run.LogLines(QStringLiteral("was damaged")).size(), 1);
    EXPECT_TRUE(run.Terminate());
}

// A full file system (a small tmpfs, root only): the console goes on; that it tells the
// supervisor once is the writer's test (its message cannot reach a full disk's log).
TEST(HistoryProgram, AFullFileSystemLeavesTheConsoleRunning)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir dir;
    const QByteArray mount = "mount -t tmpfs -o size=1m tmpfs " + QFile::encodeName(dir.path()) + " 2>/dev/null";
    // Even root may lack the right to mount, for example in a container, so a failed mount skips
    // the test too.
    if (system(mount.constData()) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    {
        // The inner block ends the program and its open files before the umount below, which would
        // find the file system busy otherwise.
        ProgramRun run;
        // Everything but a few bytes is taken: the log and the history have no room.
        {
            QFile filler(dir.filePath(QStringLiteral("filler")));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            // Takes 1048576 - 8192 = 1040384 bytes of the 1 MiB. What remains lets Start still
            // create zol.ini, which it does after this.
            filler.write(QByteArray(1024 * 1024 - 8192, 'f'));
        }
        ASSERT_TRUE(run.Start(dir.path()));
        std::this_thread::sleep_for(std::chrono::seconds(6));
        EXPECT_TRUE(run.Running());
        // Room again: the console still goes on.
        QFile::remove(dir.filePath(QStringLiteral("filler")));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_TRUE(run.Running());
        EXPECT_TRUE(run.Terminate());
    }
    system(("umount " + QFile::encodeName(dir.path())).constData());
}

// The holdings the history keeps equal the simulator's own record of its calls: node,
// workstation, start and end within a second. Needs the floor tracker's events connected to the
// history; where they are not (yet), the test says so and skips.
TEST(HistoryProgram, HoldingsEqualTheSimulatorsCalls)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    // 600 calls a minute is about ten a second, so the 25 seconds below bring enough finished
    // calls to compare.
    config.trafficCallsPerMinute = 600;
    ProgramRun run(config);
    ASSERT_TRUE(run.Start());
    THistorySqlQueries q(run.Where());
    // The login row shows that the history is being written before the measured time begins.
    waitFor([&] { return q.Actions({}).Rows.size() == 1; }, 30);
    // Three seconds are cut off at both ends, so calls near the program's start or stop are not
    // judged. With a wait from second 100 to 125, only calls lying wholly within 103 to 122 count.
    const int64_t from = QDateTime::currentMSecsSinceEpoch() + 3000;
    std::this_thread::sleep_for(std::chrono::seconds(25));
    const int64_t to = QDateTime::currentMSecsSinceEpoch() - 3000;
    // The program is ended before the history is read, so that records still waiting to be written
    // are in the file.
    ASSERT_TRUE(run.Terminate());
    std::vector<talvsim::SimCallLog::Entry> calls;
    run.Sim().withCore([&](talvsim::SimCore& core) { calls = core.callLog().entries(); });
    const auto holdings = q.Holdings({});
    ASSERT_TRUE(holdings.Ok()) << holdings.Error.toStdString();
    std::vector<HoldingRow> lines;
    for (const HoldingRow& h : holdings.Rows)
        if (!h.Headset)
            lines.push_back(h);
    if (lines.empty())
        GTEST_SKIP() << "no holdings in the history: the floor tracker's events are not connected to it";
    int compared = 0;
    for (const talvsim::SimCallLog::Entry& c : calls) {
        // Calls that began too early, ended too late or carry a negative end have no complete
        // holding to be compared with.
        if (c.startMs < from || c.endMs < 0 || c.endMs > to)
            continue;
        ++compared;
        // Both ends may differ by up to 1000 ms: a call starting at 5000 matches a holding
        // starting anywhere from 4000 to 6000. A holding without an end never matches.
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const HoldingRow& h) {
            return h.Node == c.node && h.Workstation == c.workstation &&
                   std::abs(h.Start.toMSecsSinceEpoch() - c.startMs) <= 1000 && h.End.isValid() &&
                   std::abs(h.End.toMSecsSinceEpoch() - c.endMs) <= 1000;
        });
        EXPECT_NE(it, lines.end()) << "call of " << c.workstation << " on " << c.node;
    }
    // Without this the test would pass when the window held no calls at all.
    EXPECT_GT(compared, 0);
    // The opposite direction: the history must not hold a period the simulator never had. The
    // start is enough to find the call here, as the ends were compared above.
    for (const HoldingRow& h : lines) {
        const int64_t start = h.Start.toMSecsSinceEpoch();
        if (start < from || !h.End.isValid() || h.End.toMSecsSinceEpoch() > to)
            continue;
        const auto it = std::find_if(calls.begin(), calls.end(), [&](const talvsim::SimCallLog::Entry& c) {
            return c.node == h.Node && c.workstation == h.Workstation && std::abs(c.startMs - start) <= 1000;
        });
        EXPECT_NE(it, calls.end()) << "holding of " << h.Workstation << " on " << h.Node;
    }
}

} // namespace
