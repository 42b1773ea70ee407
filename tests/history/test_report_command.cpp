// zol-report: its command line, its columns and formats, its exit codes.
#include "HistoryStore.h"
#include "HistoryTestDatabases.h"
#include "ReportCommand.h"
#include "SqlReviewStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int64_t T0 = 1799046000000LL; // 2027-01-04 10:00 Moscow

TEST(ReportCommand, TimesAreLocalWithTheirOffset)
{
    // The tests run with TZ=Europe/Moscow.
    EXPECT_EQ(TReportCommand::ParseTime(QStringLiteral("2027-01-04"), false).toMSecsSinceEpoch(), T0 - 10 * 3600000LL);
    // The second argument marks the end of a period. A bare date then means the midnight that
    // follows it, T0 + 14 h, so that the named day is included; as a start it is the midnight
    // before, T0 - 10 h.
    EXPECT_EQ(TReportCommand::ParseTime(QStringLiteral("2027-01-04"), true).toMSecsSinceEpoch(), T0 + 14 * 3600000LL);
    EXPECT_EQ(TReportCommand::ParseTime(QStringLiteral("2027-01-04T10:00"), false).toMSecsSinceEpoch(), T0);
    EXPECT_EQ(TReportCommand::ParseTime(QStringLiteral("2027-01-04T10:00:05"), false).toMSecsSinceEpoch(), T0 + 5000);
    // The form is strict: no missing zeros, a T and not a space between date and time, and values
    // that exist. Month 13 and hour 25 are refused, not carried over into the next year or day.
    for (const char* bad : {"2027-1-4", "2027-01-04 10:00", "2027-13-01", "yesterday", "2027-01-04T25:00", ""})
        EXPECT_FALSE(TReportCommand::ParseTime(QString::fromLatin1(bad), false).isValid()) << bad;
    EXPECT_EQ(TReportCommand::FormatTime(QDateTime::fromMSecsSinceEpoch(T0, Qt::UTC)),
              QStringLiteral("2027-01-04T10:00:00+03:00"));
}

TEST(ReportCommand, BadArgumentsAreRefused)
{
    // Each list breaks one rule: no report, an unknown one, two at once, an unknown format, a
    // missing value, a number that is none, an end before the start, two sources for the database,
    // an unknown option.
    const std::vector<QStringList> bad = {
        {},
        {"calls"},
        {"holdings", "presence"},
        {"holdings", "--format", "xml"},
        {"holdings", "--from"},
        {"holdings", "--operator", "abc"},
        {"holdings", "--from", "2027-01-05", "--to", "2027-01-04T00:00"},
        {"holdings", "--settings", "a.ini", "--database", "b.sqlite3"},
        {"holdings", "--bogus", "1"},
    };
    for (const QStringList& args : bad) {
        QString error;
        EXPECT_FALSE(TReportCommand::Parse(args, &error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    // The same date for both ends is a valid period, since the end date stands for the end of that
    // day.
    const auto ok = TReportCommand::Parse(
        {"operators", "--from", "2027-01-04", "--to", "2027-01-04", "--operator", "101", "--format", "json"}, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(ok->Kind, QStringLiteral("operators"));
    EXPECT_EQ(ok->Filter.Operator, 101);
    EXPECT_TRUE(ok->Json);
}

// Fills a local database once per test and then runs the real program on it as a separate process,
// so what is checked is its output and exit code and not its classes.
class ReportProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is local to SetUp and closes the file when it returns, before the program
        // opens it.
        THistoryStore store(m_db.Where());
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(store.Open(&error, &fault)) << error.toStdString();
        THistoryRecord h;
        h.KeyA = 17;
        h.KeyB = 3;
        h.StartMs = T0;
        h.EndMs = T0 + 90000;
        h.Operator = 101;
        h.OperatorName = QStringLiteral("Иванова, А.");
        h.Type = QStringLiteral("Абонент");
        h.Direction = QStringLiteral("Вх");
        h.Caller = "4951234567";
        // A second holding on another line, one minute later, with no end and with a start that
        // was not seen. It shows how the empty and the negative values are printed.
        THistoryRecord open = h;
        open.KeyA = 18;
        open.StartMs = T0 + 60000;
        open.EndMs = THistoryRecord::kNone;
        open.StartSeen = false;
        THistoryRecord a;
        a.What = THistoryRecord::Kind::Action;
        a.StartMs = T0;
        a.Uid = "1";
        a.Action = QStringLiteral("delete");
        a.Supervisor = 7;
        a.Console = 200;
        a.Workstation = 3;
        a.Detail = QByteArray("\xc8\xe2\xe0\xed\xee\xe2\xe0.wav"); // CP1251 "Иванова.wav"
        // A long call raised at 10:05, acknowledged by supervisor 7 at 10:05:30, cleared at 10:06;
        // the server link down from 10:10, still open.
        THistoryRecord alert;
        alert.What = THistoryRecord::Kind::Alert;
        alert.Action = QStringLiteral("long_call");
        alert.KeyA = 3;
        alert.KeyB = 17;
        alert.Operator = 101;
        alert.Console = 200;
        alert.StartMs = T0 + 300000;
        THistoryRecord acked = alert;
        acked.AnsweredMs = T0 + 330000;
        acked.Supervisor = 7;
        THistoryRecord cleared = acked;
        cleared.EndMs = T0 + 360000;
        // Workstation, node and operator stay at their defaults here; the report must print them
        // as empty fields and not as numbers.
        THistoryRecord link;
        link.What = THistoryRecord::Kind::Alert;
        link.Action = QStringLiteral("server_link");
        link.Console = 200;
        link.StartMs = T0 + 600000;
        ASSERT_TRUE(store.Write({h, open, a, alert, link}, false, &error, &fault)) << error.toStdString();
        // The acknowledgement and the clearing come as separate writes, the way they happen, and
        // must update the row of the first write.
        ASSERT_TRUE(store.Write({acked}, false, &error, &fault)) << error.toStdString();
        ASSERT_TRUE(store.Write({cleared}, false, &error, &fault)) << error.toStdString();
    }
    // Returns the program's exit code, with its standard output in out. The error output is read
    // only when the caller passes err.
    int run(const QStringList& args, QByteArray* out, QByteArray* err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(ZOL_REPORT_PROGRAM), args);
        p.waitForFinished(30000);
        *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitCode();
    }
    TTestDatabase m_db{THistoryDatabase::Kind::SQLite};
};

TEST_F(ReportProgram, HoldingsAsCsv)
{
    QByteArray out;
    ASSERT_EQ(
        run({"--database", m_db.Where().File, "holdings", "--from", "2027-01-04T10:00", "--to", "2027-01-04T11:00"},
            &out),
        0);
    const QList<QByteArray> lines = out.split('\n');
    // The output ends with a newline, so split gives an empty last piece; the header and the two
    // holdings come before it.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("node,type,direction,workstation,operator,operator_name,start,end,seconds,"
                                    "start_seen,caller"))
        << lines[0].constData();
    // The operator's name contains a comma and is therefore quoted. 90 is the length in seconds,
    // and the 1 after it says that the start was seen.
    EXPECT_EQ(lines[1], QStringLiteral("17,Абонент,Вх,3,101,\"Иванова, А.\",2027-01-04T10:00:00+03:00,"
                                       "2027-01-04T10:01:30+03:00,90,1,4951234567,0")
                            .toUtf8());
    // An open holding has an empty end. Its seconds are left out of the comparison: the check
    // stops before that field and goes on with start_seen, which is 0 here.
    EXPECT_TRUE(lines[2].startsWith("18,Абонент,Вх,3,101,\"Иванова, А.\",2027-01-04T10:01:00+03:00,,"));
    EXPECT_TRUE(lines[2].endsWith(",0,4951234567,0"));
}

TEST_F(ReportProgram, AlertsAsCsvWithTheirAcknowledgementAndClearing)
{
    QByteArray out;
    ASSERT_EQ(run({"--database", m_db.Where().File, "alerts"}, &out), 0);
    // The whole output is compared: three writes of long_call give one line, and an alert that is
    // still open ends in three empty fields.
    EXPECT_EQ(out, QByteArray("rule,workstation,operator,node,raised,acknowledged,acknowledged_by,cleared\n"
                              "long_call,3,101,17,2027-01-04T10:05:00+03:00,2027-01-04T10:05:30+03:00,7,"
                              "2027-01-04T10:06:00+03:00\n"
                              "server_link,,,,2027-01-04T10:10:00+03:00,,,\n"));
}

TEST_F(ReportProgram, ActionsAsJsonAndEmptyAnswers)
{
    QByteArray out;
    ASSERT_EQ(run({"--database", m_db.Where().File, "actions", "--format", "json"}, &out), 0);
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject a = rows[0].toObject();
    EXPECT_EQ(a["time"].toString(), QStringLiteral("2027-01-04T10:00:00+03:00"));
    EXPECT_EQ(a["supervisor"].toInt(), 7);
    EXPECT_EQ(a["console"].toInt(), 200);
    EXPECT_EQ(a["action"].toString(), QStringLiteral("delete"));
    EXPECT_EQ(a["workstation"].toInt(), 3);
    // The detail was stored as CP1251 bytes. JSON has to be Unicode, so the program decodes them
    // for its output.
    EXPECT_EQ(a["detail"].toString(), QStringLiteral("Иванова.wav"));

    // No rows is a valid answer: exit code 0 and the header alone.
    ASSERT_EQ(run({"--database", m_db.Where().File, "presence"}, &out), 0);
    EXPECT_EQ(out, QByteArray("workstation,operator,operator_name,arrived,left,seconds\n"));
    ASSERT_EQ(run({"--database", m_db.Where().File, "operators"}, &out), 0);
    // Only the header is compared, because the holdings of the fixture may bring rows after it.
    EXPECT_TRUE(out.startsWith("operator,operator_name,calls,talk_seconds,average_seconds,longest_seconds,"
                               "presence_seconds,idle_seconds,occupancy,recorded_seconds\n"));
}

TEST_F(ReportProgram, ExitTwoForBadArgumentsAndUnreadableDatabases)
{
    QByteArray out, err;
    EXPECT_EQ(run({"holdings", "--format", "xml"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("usage"));
    // A file that does not exist is an error for a report, not an empty history.
    EXPECT_EQ(run({"--database", m_db.Folder() + "/none.sqlite3", "holdings"}, &out, &err), 2);
    QFile junk(m_db.Folder() + "/junk.sqlite3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Closing writes out what QFile still buffers, so the program sees the whole junk file.
    junk.close();
    EXPECT_EQ(run({"--database", junk.fileName(), "holdings"}, &out, &err), 2);
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(ReportProgram, ReviewsOneRowPerEvaluationOrNote)
{
    {
        // The review store works on the same database file as the history; the block closes it
        // before the program runs.
        TSqlReviewStore reviews(m_db.Where());
        QString error;
        ASSERT_TRUE(reviews.Open(&error)) << error.toStdString();
        const auto at = [](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); };
        // This recording began at 10:02 and the second at 10:10. The later call with --from 10:05
        // depends on the two lying on either side of it.
        const TRecordingKey first{QStringLiteral("001_Иванова.wav").toUtf8(), 16044, at(T0 + 120000)};
        const TRecordingKey second{QByteArray("002.wav"), 8044, at(T0 + 600000)};
        const int64_t nextMorning = T0 + 23 * 3600000LL; // 2027-01-05 09:00
        TEvaluation e;
        e.Recording = first;
        e.OperatorNumber = 101;
        e.Evaluator = 7;
        e.At = at(nextMorning);
        e.FormId = QStringLiteral("call-quality");
        e.Score = 80;
        e.MaxScore = 100;
        e.Comment = QStringLiteral("вежливо, но долго");
        ASSERT_TRUE(reviews.SaveEvaluation(e));
        // Saved again by the same evaluator for the same recording, with another score and a time
        // one minute later. The report must show 75 at 09:01 and no line for the 80.
        e.Score = 75;
        e.At = at(nextMorning + 60000);
        ASSERT_TRUE(reviews.SaveEvaluation(e)); // only the current state is listed
        TReviewNote pause{0, first, 7, at(nextMorning), 5000, 5000, QStringLiteral("пауза"), false};
        ASSERT_TRUE(reviews.SaveNote(pause));
        // Tags belong to the recording and get no line of their own; they appear, joined by
        // semicolons, on both the evaluation and the note of this recording.
        ASSERT_TRUE(reviews.SaveTags({first, {"VIP", QStringLiteral("Жалоба")}, 7, at(nextMorning), false}));
        // The second recording has a note but no evaluation, so nothing names its operator and
        // that column stays empty.
        TReviewNote other{0, second, 8, at(nextMorning), 0, 1000, QStringLiteral("x"), false};
        ASSERT_TRUE(reviews.SaveNote(other));
    }
    const QByteArray header = "recording,operator,recorded_at,kind,reviewer,reviewed_at,form,score,max_score,"
                              "critical_failed,tags,text\n";
    const QByteArray evaluation = QStringLiteral("001_Иванова.wav,101,2027-01-04T10:02:00+03:00,evaluation,7,"
                                                 "2027-01-05T09:01:00+03:00,call-quality,75.000,100.000,0,"
                                                 "VIP;Жалоба,\"вежливо, но долго\"\n")
                                      .toUtf8();
    const QByteArray note = QStringLiteral("001_Иванова.wav,101,2027-01-04T10:02:00+03:00,note,7,"
                                           "2027-01-05T09:00:00+03:00,,,,,VIP;Жалоба,пауза\n")
                                .toUtf8();
    const QByteArray otherNote = "002.wav,,2027-01-04T10:10:00+03:00,note,8,2027-01-05T09:00:00+03:00,,,,,,x\n";
    QByteArray out;
    ASSERT_EQ(run({"--database", m_db.Where().File, "reviews"}, &out), 0);
    EXPECT_EQ(out, header + evaluation + note + otherNote);
    // With no operator known, the second recording does not match 101 and drops out. The note on
    // the first recording stays, since it takes its operator from the evaluation.
    ASSERT_EQ(run({"--database", m_db.Where().File, "reviews", "--operator", "101"}, &out), 0);
    EXPECT_EQ(out, header + evaluation + note);
    // The period applies to the time of the recording, not of the review. All reviews were made
    // the next morning, yet the first recording, from 10:02, falls outside.
    ASSERT_EQ(run({"--database", m_db.Where().File, "reviews", "--from", "2027-01-04T10:05"}, &out), 0);
    EXPECT_EQ(out, header + otherNote);

    ASSERT_EQ(run({"--database", m_db.Where().File, "reviews", "--format", "json"}, &out), 0);
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 3);
    const QJsonObject e = rows[0].toObject();
    EXPECT_EQ(e["kind"].toString(), QStringLiteral("evaluation"));
    EXPECT_EQ(e["score"].toDouble(), 75);
    EXPECT_EQ(e["critical_failed"].toBool(), false);
    EXPECT_EQ(e["recorded_at"].toString(), QStringLiteral("2027-01-04T10:02:00+03:00"));
    // What is an empty field in CSV is null in JSON, so a missing score cannot be mistaken for a
    // score of 0.
    EXPECT_TRUE(rows[2].toObject()["operator"].isNull());
    EXPECT_TRUE(rows[2].toObject()["score"].isNull());
}

TEST_F(ReportProgram, SettingsNameTheDatabase)
{
    QFile ini(m_db.Folder() + "/zol.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The path is taken from the database key in the history section; the other section is there
    // to be passed over.
    ini.write("[Server]\nName=x\n[history]\ndatabase=" + QFile::encodeName(m_db.Where().File) + "\n");
    ini.close();
    QByteArray out;
    ASSERT_EQ(run({"--settings", ini.fileName(), "holdings"}, &out), 0);
    // Three line ends are the header and the fixture's two holdings, which shows that the right
    // file was opened.
    EXPECT_EQ(out.count('\n'), 3);
}

} // namespace

// "analyse FILE…" reads recordings made by sox: a row per readable file, exit 2 for the others.
TEST(ReportAnalyse, RowsForReadableFilesAndExitTwoForTheOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The comma in the name is deliberate: it forces the program to quote the first column.
    const QString tone = dir.filePath(QStringLiteral("tone, half.wav"));
    const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
    const QString junk = dir.filePath(QStringLiteral("junk.wav"));
    // Two seconds of a 440 Hz tone at half scale (-6 dBFS), then one of silence.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {"-D", "-n", "-r", "8000", "-b", "16", "-c", "1", tone, "synth",
                                                        "2", "sine", "440", "vol", "0.5", "pad", "0", "1"}),
              0);
    // The -D option turns dither off. With it on, the silence could carry faint noise and its peak
    // would no longer be -inf.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                {"-D", "-n", "-r", "8000", "-b", "16", "-c", "1", quiet, "trim", "0", "1.5"}),
              0);
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(300, 'x'));
    bad.close();

    QProcess p;
    // The junk file stands between the two good ones, to show that a failure does not end the run:
    // the file after it still gets its row.
    p.start(QStringLiteral(ZOL_REPORT_PROGRAM), {"analyse", tone, junk, quiet});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    const QByteArray err = p.readAllStandardError();
    // The four pieces are the header, two rows and the empty piece after the last newline. The
    // junk file has no row.
    ASSERT_EQ(lines.size(), 4) << lines.join('|').constData();
    EXPECT_EQ(lines[0], "file,seconds,speech_share,longest_silence,loudness_lufs,peak_dbfs,clipped_share");
    const QList<QByteArray> toneRow = lines[1].split(',');
    // The plain split also cuts inside the quoted name, so this row has eight pieces for seven
    // columns and each later index is one higher than in the header.
    ASSERT_EQ(toneRow.size(), 8) << lines[1].constData(); // the name's comma is quoted
    EXPECT_EQ(toneRow[0] + ',' + toneRow[1], '"' + QFile::encodeName(tone) + '"');
    // Two seconds of tone and one of padding make 3 seconds.
    EXPECT_EQ(toneRow[2], "3.000");
    // Half of full scale is 20 * log10(0.5) = -6.02 dB, printed with one decimal.
    EXPECT_EQ(toneRow[6], "-6.0");
    EXPECT_EQ(toneRow[7], "0.000000");
    const QList<QByteArray> quietRow = lines[2].split(',');
    ASSERT_EQ(quietRow.size(), 7) << lines[2].constData();
    EXPECT_EQ(quietRow[0], QFile::encodeName(quiet));
    EXPECT_EQ(quietRow[1], "1.500");
    EXPECT_EQ(quietRow[2], "0.0000");
    // Digital silence has a peak of zero, whose logarithm is minus infinity; the program prints it
    // as text instead of failing.
    EXPECT_EQ(quietRow[5], "-inf");
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(err.contains(QFile::encodeName(junk))) << err.constData();
}

TEST(ReportAnalyse, NoFilesIsBadUse)
{
    QProcess p;
    p.start(QStringLiteral(ZOL_REPORT_PROGRAM), {"analyse"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("usage"));
    // The usage text goes to the error output only, so a script reading the table gets nothing it
    // could take for data.
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}
