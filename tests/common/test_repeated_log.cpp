#include "RepeatedLog.h"
#include "Utilities.h"
#include "uLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 12, 14), QTime(9, 0, 0));

// The log of a flood: a clock the test moves and the lines the summaries wrote.
struct Flood
{
    QDateTime now = kStart;
    QStringList lines;
    tRepeatedLog log{[this](const QString& text, const QString& prefix) { lines << prefix + u'|' + text; },
                     [this] { return now; }};
};

TEST(RepeatedLog, AFloodIsOneLineThenOneSummaryAMinute)
{
    Flood f;
    EXPECT_TRUE(f.log.Occurred(QStringLiteral("dropped"), QStringLiteral("P")));
    int written = 0;
    for (int i = 0; i < 100000; ++i)
        written += f.log.Occurred(QStringLiteral("dropped"), QStringLiteral("P"));
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(f.lines.isEmpty());

    // Another kind is counted on its own.
    EXPECT_TRUE(f.log.Occurred(QStringLiteral("other")));

    f.now = kStart.addSecs(59);
    f.log.Flush();
    EXPECT_TRUE(f.lines.isEmpty()) << "summary before the minute is over";
    f.now = kStart.addSecs(60);
    EXPECT_FALSE(f.log.Occurred(QStringLiteral("dropped"), QStringLiteral("P"), 5));
    EXPECT_EQ(f.lines, QStringList{QStringLiteral("P|dropped (repeated 100000 more times in the last minute)")});

    // The five counted at the summary's moment go into the next minute's summary.
    f.now = kStart.addSecs(120);
    f.log.Flush();
    EXPECT_EQ(f.lines.size(), 2);
    EXPECT_EQ(f.lines.value(1), QStringLiteral("P|dropped (repeated 5 more times in the last minute)"));

    // A quiet minute: the next one is written in full again.
    f.now = kStart.addSecs(180);
    f.log.Flush();
    EXPECT_EQ(f.lines.size(), 2);
    EXPECT_TRUE(f.log.Occurred(QStringLiteral("dropped"), QStringLiteral("P")));
}

TEST(RepeatedLog, TheEndOfARunWritesWhatIsPendingAndAClockSetBackDoesNotHoldIt)
{
    Flood f;
    EXPECT_TRUE(f.log.Occurred(QStringLiteral("a")));
    EXPECT_FALSE(f.log.Occurred(QStringLiteral("a"), QString(), 3));
    f.log.Flush(true);
    EXPECT_EQ(f.lines, QStringList{QStringLiteral("|a (repeated 3 more times in the last minute)")});

    EXPECT_FALSE(f.log.Occurred(QStringLiteral("a")));
    f.now = kStart.addSecs(-3600);
    f.log.Flush();
    EXPECT_EQ(f.lines.size(), 2);
    EXPECT_FALSE(f.log.Occurred(QStringLiteral("a"), QString(), 0)) << "nothing happened";
}

// The program's log file after a flood of 100,000 lines of one kind stays a few lines long.
TEST(RepeatedLog, TheProgramsLogFileStaysSmall)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetProgramFilePath(dir.filePath(QStringLiteral("zol")));
    QDateTime now = kStart.addDays(400); // no other test's pending kind is due in this minute
    SetLogClock([&] { return now; });
    CreateUniLog();
    ProgramRepeatedLog().Flush(true);
    for (int i = 0; i < 100000; ++i)
        LogRepeated(QStringLiteral("The server link's receive queue was full: a message was dropped"));
    now = now.addSecs(61);
    ProgramRepeatedLog().Flush();
    FreeUniLog();
    SetLogClock({});
    SetProgramFilePath(QString());
    QFile file(dir.filePath(QStringLiteral("Logs/2028_01_18/09_zol.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count('\n'), 2) << text.constData();
    EXPECT_TRUE(text.contains("(repeated 99999 more times in the last minute)")) << text.constData();
}

} // namespace
