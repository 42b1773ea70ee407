/*
 * Exercises the process-wide log: which file a line lands in, its exact bytes, and when a loadable
 * client library takes the lines instead. CreateUniLog sets up the one log that LogMessage and
 * UniLog() share; its file name comes from the program path and the clock, so the fixture sets
 * both before a test creates it. The tests then read back the log files or the record left by the
 * client library. The last ones cover the name pattern, day numbers and tFileLog, which need no
 * shared log.
 */
#include "FileLocations.h"
#include "Utilities.h"
#include "uLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened reads as empty, so tests that must tell missing from empty check for
// existence themselves. It is opened without the Text flag, which would turn CR LF into LF and
// hide the line endings under test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program lives in a scratch directory and the log's clock is a variable the test moves.
class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetProgramFilePath(m_dir.filePath(QStringLiteral("zol")));
        m_now = QDateTime(QDate(2026, 12, 14), QTime(9, 15, 30, 45));
        // The lambda reads m_now at each call, so a test moves the time by assigning the member.
        // It captures this, so it must not outlive the fixture.
        SetLogClock([this] { return m_now; });
    }
    // The log is released first, while its clock and program path are still in place. FreeUniLog
    // also runs here when a test made no log or has already freed it, so it has to tolerate both.
    void TearDown() override
    {
        FreeUniLog();
        SetLogClock({});
        SetProgramFilePath(QString());
    }

    QString logFile(const char* day, const char* name) const
    {
        return m_dir.filePath(QStringLiteral("Logs/%1/%2").arg(QLatin1String(day), QLatin1String(name)));
    }

    // Puts the given library beside the program as libLogClient.so and, unless told otherwise,
    // writes the ini entry named after the program, whose value is the path of the client's
    // record. Tests call it before CreateUniLog and expect the client to be loaded right after
    // that. A failed assertion in here leaves only this helper, not the calling test.
    void installClient(const char* library, bool withDebugEntry = true)
    {
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(library), m_dir.filePath(QStringLiteral("libLogClient.so"))));
        if (withDebugEntry)
            writeIni("[Debug]\r\nzol=" + QFile::encodeName(recordPath()) + "\r\n");
    }

    // WriteOnly truncates, so a second call replaces the earlier text. The data reaches the disk
    // when ini is closed at the end of the scope.
    void writeIni(const QByteArray& text)
    {
        QFile ini(m_dir.filePath(QStringLiteral("zol.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }

    QString recordPath() const { return m_dir.filePath(QStringLiteral("client-record.txt")); }
    // Splitting leaves an empty piece after the final line feed, and a single empty piece for a
    // missing file. Dropping empty pieces turns the latter into an empty list, which tests use to
    // show that the client was never called.
    QList<QByteArray> record() const
    {
        QList<QByteArray> lines = readFile(recordPath()).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    QTemporaryDir m_dir;
    QDateTime m_now;
};

TEST_F(LogTest, WithoutALogNothingIsWritten)
{
    EXPECT_FALSE(LogMessage(QStringLiteral("lost")));
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("Logs"))).exists());
}

TEST_F(LogTest, LinesGoToTheHoursFileWithTheirTime)
{
    CreateUniLog();
    ASSERT_NE(UniLog(), nullptr);
    EXPECT_FALSE(UniLog()->ClientLoaded());
    EXPECT_TRUE(LogMessage(QStringLiteral("first")));
    // Still the same hour, so both lines share a file. The second carries no time because raw
    // lines are written without a stamp.
    m_now = m_now.addMSecs(1);
    EXPECT_TRUE(UniLog()->WriteRaw(QStringLiteral("raw ЗИРК")));
    EXPECT_EQ(readFile(logFile("2026_12_14", "09_zol.log")),
              QByteArray("09:15:30.045 first\r\nraw ") + QStringLiteral("ЗИРК").toUtf8() + "\r\n");
}

TEST_F(LogTest, PrefixedLinesGoToTheirOwnFileBeside)
{
    CreateUniLog();
    EXPECT_TRUE(LogMessage(QStringLiteral("HARDWARE CONTROL PROTOCOL EXCEPTION!!!"), QStringLiteral("HRD_EXCEPT")));
    EXPECT_TRUE(UniLog()->WriteRawTo(QStringLiteral("raw"), QStringLiteral("HRD_EXCEPT")));
    EXPECT_EQ(readFile(logFile("2026_12_14", "HRD_EXCEPT_09_zol.log")),
              QByteArray("09:15:30.045 HARDWARE CONTROL PROTOCOL EXCEPTION!!!\r\nraw\r\n"));
    // A prefixed line goes only to its own file; the hour's main file isn't even created.
    EXPECT_FALSE(QFile::exists(logFile("2026_12_14", "09_zol.log")));
}

// The times lie one or two milliseconds apart across an hour and across midnight. The file is
// chosen from the clock at each line, without the log being created anew.
TEST_F(LogTest, TheHourAndTheDayStartNewFiles)
{
    CreateUniLog();
    m_now = QDateTime(QDate(2026, 12, 14), QTime(9, 59, 59, 999));
    LogMessage(QStringLiteral("nine"));
    m_now = QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 0));
    LogMessage(QStringLiteral("ten"));
    m_now = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999));
    LogMessage(QStringLiteral("late"));
    m_now = QDateTime(QDate(2026, 12, 15), QTime(0, 0, 0, 1));
    LogMessage(QStringLiteral("next day"));

    EXPECT_EQ(readFile(logFile("2026_12_14", "09_zol.log")), QByteArray("09:59:59.999 nine\r\n"));
    EXPECT_EQ(readFile(logFile("2026_12_14", "10_zol.log")), QByteArray("10:00:00.000 ten\r\n"));
    EXPECT_EQ(readFile(logFile("2026_12_14", "23_zol.log")), QByteArray("23:59:59.999 late\r\n"));
    EXPECT_EQ(readFile(logFile("2026_12_15", "00_zol.log")), QByteArray("00:00:00.001 next day\r\n"));
}

// The limit covers the whole line, ending included. 8189 characters plus CR LF make exactly 8191
// bytes, 8190 lose the LF, and 10000 lose both.
TEST_F(LogTest, LongLinesAreCutAt8191Bytes)
{
    CreateUniLog();
    const QString file = logFile("2026_12_14", "09_zol.log");
    struct Case
    {
        int textBytes;
        QByteArray ending;
    };
    // Raw lines: the text and CR LF, cut to 8191 bytes.
    for (const Case& c : {Case{8189, "x\r\n"}, Case{8190, "xx\r"}, Case{10000, "xxx"}}) {
        // Removing the file keeps the cases from adding up. It also relies on the log opening its
        // file anew for each line, since on Linux a handle kept open would go on writing to the
        // deleted file.
        QFile::remove(file);
        EXPECT_TRUE(UniLog()->WriteRaw(QString(c.textBytes, u'x')));
        const QByteArray written = readFile(file);
        EXPECT_EQ(written.size(), kMaxLogLineBytes) << c.textBytes;
        EXPECT_TRUE(written.endsWith(c.ending)) << c.textBytes;
    }
    QFile::remove(file);
    LogMessage(QString(10000, u'y'));
    const QByteArray written = readFile(file);
    // The stamp counts too: "09:15:30.045 " takes 13 bytes, which leaves 8178 of the 10000
    // characters.
    EXPECT_EQ(written.size(), kMaxLogLineBytes);
    EXPECT_TRUE(written.startsWith("09:15:30.045 yyy"));
    EXPECT_FALSE(written.contains('\n'));
}

TEST_F(LogTest, AnUncreatableDirectoryFailsQuietly)
{
    QFile blocker(m_dir.filePath(QStringLiteral("Logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the directory should be
    blocker.close();
    CreateUniLog();
    ASSERT_NE(UniLog(), nullptr);
    EXPECT_FALSE(LogMessage(QStringLiteral("nowhere")));
    // After the failed write FileName doesn't name a file that was never made.
    EXPECT_TRUE(UniLog()->FileName.isEmpty());
}

TEST_F(LogTest, SeveralThreadsLogWholeLines)
{
    CreateUniLog();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The threads only read m_now through the clock, and the test doesn't change it while they
    // run. Failures are counted in an atomic and checked after the join.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kLines; ++i)
                if (!LogMessage(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(100, u'z')))
                    ++failures;
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    QList<QByteArray> lines = readFile(logFile("2026_12_14", "09_zol.log")).split('\n');
    // The file ends in LF, so split yields an empty last piece. takeLast checks and removes it,
    // leaving 4 * 200 = 800 lines.
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // A line mixed with another thread's text would miss the stamp at its start or the 100 z's at
    // its end. The order between threads is left open.
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("09:15:30.045 thread ") && line.endsWith(QByteArray(100, 'z') + "\r"))
            << line.constData();
}

TEST_F(LogTest, NoDebugEntryMeansNoClient)
{
    installClient(LOG_CLIENT_ACCEPT, false);
    // The library is in place and the ini has a Debug section, but no entry for zol, so it is the
    // missing entry alone that keeps the client out.
    writeIni("[Debug]\r\nother=" + QFile::encodeName(recordPath()) + "\r\n");
    CreateUniLog();
    EXPECT_FALSE(UniLog()->ClientLoaded());
    LogMessage(QStringLiteral("to file"));
    EXPECT_TRUE(record().isEmpty());
    EXPECT_EQ(readFile(logFile("2026_12_14", "09_zol.log")), QByteArray("09:15:30.045 to file\r\n"));
}

TEST_F(LogTest, AnAcceptingClientTakesTheLinesInsteadOfTheFile)
{
    installClient(LOG_CLIENT_ACCEPT);
    CreateUniLog();
    ASSERT_TRUE(UniLog()->ClientLoaded());
    EXPECT_TRUE(UniLog()->ServerAccepted);
    EXPECT_TRUE(LogMessage(QStringLiteral("line"), QStringLiteral("HRD_EXCEPT")));
    EXPECT_TRUE(UniLog()->WriteRaw(QStringLiteral("raw")));
    // Released before the record is read, because the client writes FINALIZE only then.
    FreeUniLog();
    // The fourth field is the prefix, so the unprefixed raw line has nothing between its last two
    // bars.
    EXPECT_EQ(record(),
              (QList<QByteArray>{"INIT 500", "STAMPED|zol|zol|HRD_EXCEPT|line", "RAW|zol|zol||raw", "FINALIZE"}));
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("Logs/2026_12_14"))).exists());
}

TEST_F(LogTest, ARefusedLineIsWrittenToTheFileToo)
{
    installClient(LOG_CLIENT_REFUSE);
    CreateUniLog();
    ASSERT_TRUE(UniLog()->ClientLoaded());
    EXPECT_TRUE(LogMessage(QStringLiteral("refused")));
    EXPECT_FALSE(UniLog()->ServerAccepted);
    // There is no FINALIZE yet, as the log is still alive until TearDown.
    EXPECT_EQ(record(), (QList<QByteArray>{"INIT 500", "STAMPED|zol|zol||refused"}));
    EXPECT_EQ(readFile(logFile("2026_12_14", "09_zol.log")), QByteArray("09:15:30.045 refused\r\n"));
}

TEST_F(LogTest, AClientLackingAnExportIsUnloadedUnused)
{
    // Loading is all or nothing: a client without the full set of exports is dropped before its
    // initialisation is called, and lines go to the file.
    installClient(LOG_CLIENT_TWO);
    CreateUniLog();
    EXPECT_FALSE(UniLog()->ClientLoaded());
    EXPECT_TRUE(LogMessage(QStringLiteral("file only")));
    EXPECT_TRUE(record().isEmpty()); // not even initialised
    EXPECT_EQ(readFile(logFile("2026_12_14", "09_zol.log")), QByteArray("09:15:30.045 file only\r\n"));
}

TEST_F(LogTest, AMissingClientLibraryFallsBackToTheFile)
{
    writeIni("[Debug]\r\nzol=" + QFile::encodeName(recordPath()) + "\r\n");
    CreateUniLog();
    EXPECT_FALSE(UniLog()->ClientLoaded());
    EXPECT_TRUE(LogMessage(QStringLiteral("file")));
}

TEST_F(LogTest, CreatingTwiceKeepsTheFirstLog)
{
    CreateUniLog();
    tUniLog* first = UniLog();
    CreateUniLog();
    EXPECT_EQ(UniLog(), first);
    // One release is enough although CreateUniLog ran twice; the calls aren't counted.
    FreeUniLog();
    EXPECT_EQ(UniLog(), nullptr);
    EXPECT_FALSE(LogMessage(QStringLiteral("after release")));
}

// The log names operators and servers: installed, no other user of the machine may read it,
// also where an earlier version left its folder open. Beside the program it stays as it was.
TEST_F(LogTest, InstalledTheLogsFoldersAndFilesAreTheUsersAlone)
{
    // A program path in the configured install directory makes the log treat the program as
    // installed. The test only names that directory and writes nothing to it.
    const QString bin = ConfiguredInstallBinDir();
    ASSERT_FALSE(bin.isEmpty());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString state = home.filePath(QStringLiteral("state"));
    // The log reads the real process environment here, so the folders are redirected into the
    // temporary home, away from those of the user running the test.
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    // A fixed mask makes the modes predictable: with 022, files asked for as 0666 become 0644 and
    // folders 0755. The 0600 and 0700 expected when installed therefore can't come from the mask.
    const mode_t umaskBefore = ::umask(022);
    // Returns the permission bits, or -1 if the path doesn't exist, which can't equal an expected
    // mode.
    auto mode = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    const struct
    {
        const char* name;
        bool folderThereBefore;
    } cases[] = {{"first start", false}, {"a folder left open by an earlier version", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(state).removeRecursively();
        if (c.folderThereBefore) {
            ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/zol/Logs")));
            ::chmod(QFile::encodeName(state + QStringLiteral("/zol")).constData(), 0755);
            ::chmod(QFile::encodeName(state + QStringLiteral("/zol/Logs")).constData(), 0755);
        }
        SetProgramFilePath(bin + QStringLiteral("/zol"));
        CreateUniLog();
        ASSERT_TRUE(LogMessage(QStringLiteral("Registration result 0")));
        FreeUniLog();
        const QString day = state + QStringLiteral("/zol/Logs/2026_12_14");
        EXPECT_TRUE(QFile::exists(day + QStringLiteral("/09_zol.log")));
        // The state folder itself must be private only if the log had to create it. In the second
        // case mkpath made it beforehand, and just the zol folders below it are tightened.
        if (!c.folderThereBefore) {
            EXPECT_EQ(mode(state), 0700);
        }
        for (const QString& dir : {state + QStringLiteral("/zol"), state + QStringLiteral("/zol/Logs"), day})
            EXPECT_EQ(mode(dir), 0700) << dir.toStdString();
        EXPECT_EQ(mode(day + QStringLiteral("/09_zol.log")), 0600);
    }

    // Run from a build folder the log keeps the usual modes.
    SetProgramFilePath(m_dir.filePath(QStringLiteral("zol")));
    CreateUniLog();
    ASSERT_TRUE(LogMessage(QStringLiteral("beside")));
    EXPECT_EQ(mode(logFile("2026_12_14", "09_zol.log")), 0644);
    EXPECT_EQ(mode(m_dir.filePath(QStringLiteral("Logs"))), 0755);

    ::umask(umaskBefore);
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

// The directory and the module name contain date letters and quotes on purpose: they must come
// through unchanged, while the parts in between are filled from the time, giving 2026_03_04 and
// 07.
TEST(LogPattern, KeepsDirectoryAndModuleLiteral)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(7, 8, 9));
    const QString pattern = MakeLogPattern(QStringLiteral("/srv/YYYY \"MM\" HH/"), QStringLiteral("DD.HH"));
    EXPECT_EQ(FormatLogPattern(pattern, when), QStringLiteral("/srv/YYYY \"MM\" HH/Logs/2026_03_04/07_DD.HH.log"));
}

// Whole days count from 1899-12-30 and the time of day is the fraction: noon on 1900-01-01 is two
// days and a half later, so 2.5, and 06:00 adds 0.25.
TEST(LogPattern, DayNumbersCountFromTheEndOf1899)
{
    EXPECT_DOUBLE_EQ(ToDayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(ToDayNumber(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_DOUBLE_EQ(ToDayNumber(QDateTime(QDate(2026, 12, 14), QTime(6, 0))), 46370.25);
}

TEST(FileLog, WritesToItsFixedFile)
{
    QTemporaryDir dir;
    tFileLog log(dir.filePath(QStringLiteral("fixed.log")));
    EXPECT_EQ(log.GetFileName(), dir.filePath(QStringLiteral("fixed.log")));
    EXPECT_TRUE(log.WriteRaw(QStringLiteral("a")));
    // The prefix is put before the file name, not before the whole path, so the line lands in
    // P_fixed.log in the same directory.
    EXPECT_TRUE(log.WriteRawTo(QStringLiteral("b"), QStringLiteral("P")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("fixed.log"))), QByteArray("a\r\n"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("P_fixed.log"))), QByteArray("b\r\n"));
    tFileLog unnamed;
    EXPECT_FALSE(unnamed.Write(QStringLiteral("x")));
    // Unlike the shared log, which makes its Logs and day folders, tFileLog fails when the
    // directory is missing.
    tFileLog missingDir(dir.filePath(QStringLiteral("no/such/dir.log")));
    EXPECT_FALSE(missingDir.Write(QStringLiteral("x")));
}

} // namespace
