// The program with its history, against the simulator: the history is made after the login with
// the console's workstation and the supervisor's number, and SIGTERM ends the run normally with
// everything written.
#include "HistorySqlQueries.h"
#include "SimServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(HistoryProgram, SigtermEndsTheRunAndTheHistoryKeepsTheLogin)
{
    talvsim::SimServer sim;
    const uint16_t port = sim.start();
    ASSERT_NE(port, 0);
    QTemporaryDir dir, lockDir;
    {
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
        if (QFile::exists(where.File))
            actions = q.Actions({});
    }
    ASSERT_EQ(actions.Rows.size(), 1u) << actions.Error.toStdString();
    EXPECT_EQ(actions.Rows[0].Action, QStringLiteral("login"));
    EXPECT_EQ(actions.Rows[0].Supervisor, 26);
    EXPECT_GT(actions.Rows[0].Console, 0);
    EXPECT_EQ(QFile::permissions(where.File) & 0x0077, 0);

    ::kill(pid_t(zol.processId()), SIGTERM);
    ASSERT_TRUE(zol.waitForFinished(30000));
    EXPECT_EQ(zol.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zol.exitCode(), 0);
    EXPECT_EQ(q.Actions({}).Rows.size(), 1u);
}

} // namespace
