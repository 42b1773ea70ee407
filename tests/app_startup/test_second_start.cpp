/*
 * Launches the real program as child processes and checks who may hold the start marker. Both
 * children get the same temporary lock directory, so they compete with each other and not with a
 * copy running on the machine. The tests learn the outcome from outside, by probing the lock on
 * the marker file and by watching exit status and timing. In each test the first process must hold
 * the marker before the second one starts.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A sanitizer build starts slowly; these bound the waits, they are not expected durations.
constexpr int kStartBoundMs = 60000;
// The refusal counts down 10 seconds; the rest is the process starting and ending.
constexpr int kRefusalBoundMs = 10000 + 2000;

// Whether some process holds the marker in dir.
bool markerHeld(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/ZOLSTARTEVENT"));
    // Opened without O_CREAT, so probing does not make the marker; a missing file counts as not
    // held.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A flock lock belongs to the open file description, so this new descriptor conflicts with a
    // lock taken by another process, and LOCK_NB reports that at once instead of waiting.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Polls every 20 ms. The lock does not tell whose it is, so the callers make sure that only one
// candidate is running.
bool waitForMarker(const QString& dir, const QProcess& holder)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartBoundMs) {
        if (markerHeld(dir))
            return true;
        if (holder.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

class SecondStart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lockDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Inserted after the system environment is copied, so it replaces an inherited value.
        env.insert(QString::fromLatin1(SingleInstance::kDirectoryVariable), m_lockDir.path());
        for (QProcess* p : {&m_first, &m_second}) {
            p->setProcessEnvironment(env);
            p->setProgram(QStringLiteral(ZOL_EXECUTABLE));
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so no child outlives its test.
        for (QProcess* p : {&m_first, &m_second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }

    // Declared first and so destroyed last, after both process objects.
    QTemporaryDir m_lockDir;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(SecondStart, IsRefusedWithinTenSecondsAndLeavesTheFirstAlone)
{
    m_first.start();
    ASSERT_TRUE(m_first.waitForStarted(kStartBoundMs));
    ASSERT_TRUE(waitForMarker(m_lockDir.path(), m_first));

    QElapsedTimer clock;
    clock.start();
    m_second.start();
    // The wait is far longer than the refusal bound, so a slow refusal fails below with its
    // measured time.
    ASSERT_TRUE(m_second.waitForFinished(kStartBoundMs));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_LE(elapsed, kRefusalBoundMs);
    // Nobody answers the refusal here, so it stays up until its own countdown ends.
    EXPECT_GE(elapsed, 8000);

    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_TRUE(markerHeld(m_lockDir.path()));
}

TEST_F(SecondStart, AStartAfterACrashProceeds)
{
    m_first.start();
    ASSERT_TRUE(m_first.waitForStarted(kStartBoundMs));
    ASSERT_TRUE(waitForMarker(m_lockDir.path(), m_first));
    // On Unix this is SIGKILL: the program gets no chance to clean up, and the kernel drops the
    // lock as the process ends.
    m_first.kill();
    ASSERT_TRUE(m_first.waitForFinished(10000));
    EXPECT_FALSE(markerHeld(m_lockDir.path()));

    m_second.start();
    ASSERT_TRUE(m_second.waitForStarted(kStartBoundMs));
    ASSERT_TRUE(waitForMarker(m_lockDir.path(), m_second)) << "the new start did not take the marker";
    EXPECT_EQ(m_second.state(), QProcess::Running);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
