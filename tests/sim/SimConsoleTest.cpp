// talv-sim on the command line: its console answers every command it lists, and the README names
// every one of them.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString RunConsole(const QStringList& extraArgs, const QByteArray& input)
{
    QProcess sim;
    sim.start(QStringLiteral(TALV_SIM),
              QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--no-screens")} +
                  extraArgs);
    if (!sim.waitForStarted(10000))
        return {};
    sim.write(input);
    sim.closeWriteChannel();
    if (!sim.waitForFinished(30000)) {
        sim.kill();
        sim.waitForFinished(5000);
    }
    return QString::fromUtf8(sim.readAllStandardOutput());
}

// The command words of the help text (after its "Commands" line): each line's first word, and
// the first word after each " | ".
QStringList HelpVerbs(const QString& help)
{
    QStringList verbs;
    bool inList = false;
    for (const QString& line : help.split(u'\n')) {
        inList = inList || line.startsWith(QStringLiteral("Commands"));
        if (!inList || !line.startsWith(QStringLiteral("  ")))
            continue;
        const QString usage = line.trimmed().section(QStringLiteral("  "), 0, 0);
        for (const QString& alternative : usage.split(QStringLiteral(" | ")))
            verbs << alternative.section(u' ', 0, 0);
    }
    verbs.removeDuplicates();
    return verbs;
}

} // namespace

TEST(SimConsole, TheReadmeNamesEveryCommandThatHelpLists)
{
    const QString help = RunConsole({}, "help\nquit\n");
    const QStringList verbs = HelpVerbs(help);
    ASSERT_GT(verbs.size(), 15) << help.toStdString();
    QFile readme(QStringLiteral(ZOL_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("Console commands, one per line"));
    ASSERT_GE(start, 0);
    const QString list = text.mid(start, text.indexOf(QStringLiteral("\n\n"), start) - start);
    for (const QString& verb : verbs)
        EXPECT_TRUE(list.contains(u'`' + verb)) << verb.toStdString();
}

TEST(SimConsole, RecordSaysWhatItDid)
{
    QTemporaryDir archive;
    ASSERT_TRUE(archive.isValid());
    // No archive given: the simulator's default is beside the program; with one and no
    // conversation, it says there was nothing to end.
    const QString out = RunConsole({QStringLiteral("--archive"), archive.path()}, "record\nquit\n");
    EXPECT_TRUE(out.contains(QStringLiteral("record: no conversation in progress"))) << out.toStdString();
}

// A signal ends the simulator at once even while its console waits for a line on a pipe that
// stays open (as under a supervising script).
TEST(SimConsole, TerminateEndsItWhileTheConsoleWaits)
{
    QProcess sim;
    sim.start(QStringLiteral(TALV_SIM),
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--no-screens")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("Type help") && sim.waitForReadyRead(10000))
        out += sim.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Type help")) << out.toStdString();
    sim.terminate();
    const bool ended = sim.waitForFinished(5000);
    if (!ended) {
        sim.kill();
        sim.waitForFinished(5000);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}
