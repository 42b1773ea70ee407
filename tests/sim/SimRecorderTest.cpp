// The simulator's recorder: WAV files, recording names, synthetic conversations, the archive
// it fills while workstations are recorded, and the configuration lines that drive it.

#include "SimRecorder.h"
#include "SimConfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace talvsim;

namespace {

const QDateTime kNoon(QDate(2026, 3, 14), QTime(12, 0, 0, 0));

QStringList wavFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SimOperator recorded(int32_t ws, int32_t number, bool recording = true)
{
    SimOperator o;
    o.workstation = ws;
    o.operatorNumber = number;
    o.recording = recording;
    return o;
}

TEST(SimWav, SixteenBitHeaderAndSamples)
{
    const QByteArray b = wavBytes({0, 32767, -32768}, 8000, 16);
    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "2a000000"
                                                    "57415645" // RIFF, 36 + 6, WAVE
                                                    "666d7420"
                                                    "10000000"
                                                    "0100"
                                                    "0100" // fmt, 16, PCM, mono
                                                    "401f0000"
                                                    "803e0000"
                                                    "0200"
                                                    "1000" // 8000 Hz, 16000 B/s, 2, 16
                                                    "64617461"
                                                    "06000000" // data, 6 bytes
                                                    "0000"
                                                    "ff7f"
                                                    "0080");
    EXPECT_EQ(b.toHex(' '), expected.toHex(' '));
}

TEST(SimWav, EightBitIsUnsignedAndHalfTheSize)
{
    const QByteArray b = wavBytes({0, 32767, -32768, 256}, 8000, 8);
    ASSERT_EQ(b.size(), 44 + 4);
    EXPECT_EQ(b.mid(4, 4).toHex(), QByteArray("28000000"));  // 36 + 4
    EXPECT_EQ(b.mid(28, 4).toHex(), QByteArray("401f0000")); // 8000 bytes a second
    EXPECT_EQ(b.mid(32, 4).toHex(), QByteArray("01000800")); // block 1, 8 bits
    EXPECT_EQ(b.mid(44).toHex(' '), QByteArray("80 ff 00 81"));
}

TEST(SimWav, FileIsWrittenWholeOrReportsWhyNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.wav"));
    ASSERT_TRUE(writeWavFile(path, {1, 2}, 8000, 16));
    EXPECT_EQ(readAll(path), wavBytes({1, 2}, 8000, 16));
    QString error;
    EXPECT_FALSE(writeWavFile(dir.filePath(QStringLiteral("missing/x.wav")), {1}, 8000, 16, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SimRecordingName, CarriesEveryFieldInTheArchivesOrder)
{
    struct Case
    {
        RecordingName name;
        const char* expected;
    };
    const Case cases[] = {
        {{12, QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15, 123)), 7, "321", "654", {"101", "102"}},
         "12_20260314093015123_7_a321_o654_b101_b102.wav"},
        {{5, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 1, {}, {}, {}}, "5_20260101000000000_1.wav"},
        {{101, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 9)), 3, {}, "09", {}},
         "101_20261231235959009_3_o09.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordingFileName(c.name), QString::fromLatin1(c.expected));
}

TEST(SimConversation, TwoVoicesOfTheLengthAskedForAndTheSameForTheSameSeed)
{
    const std::vector<int16_t> a = synthesizeConversation(6, 42);
    ASSERT_EQ(a.size(), size_t(6 * 8000));
    EXPECT_EQ(a, synthesizeConversation(6, 42));
    EXPECT_NE(a, synthesizeConversation(6, 43));
    // Speech and pauses: loud stretches and quiet ones, measured in 100 ms windows.
    int loud = 0, quiet = 0;
    for (size_t w = 0; w + 800 <= a.size(); w += 800) {
        double energy = 0;
        for (size_t i = w; i < w + 800; ++i)
            energy += double(a[i]) * a[i];
        const double rms = std::sqrt(energy / 800);
        loud += rms > 2000;
        quiet += rms < 500;
    }
    EXPECT_GT(loud, 10);
    EXPECT_GT(quiet, 3);
    EXPECT_TRUE(synthesizeConversation(0, 1).empty());
}

TEST(SimRecorder, ARecordedOperatorsConversationsBecomeFiles)
{
    QTemporaryDir dir;
    SimRecorder recorder(dir.path(), 2, 2, 7);
    std::vector<SimOperator> ops = {recorded(1, 101), recorded(2, 102, false)};
    QDateTime now = kNoon;
    for (int i = 0; i < 2; ++i) {
        recorder.tick(ops, now);
        now = now.addSecs(1);
    }
    EXPECT_TRUE(wavFiles(dir.path()).isEmpty()) << "the first conversation is still going on";
    recorder.tick(ops, now);
    const QStringList files = wavFiles(dir.path());
    ASSERT_EQ(files.size(), 1);
    // Operator 101, begun at the first tick, workstation 1 as the third field.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("101_20260314120000000_1"))) << files[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^101_\\d{17}_1(_a\\d+)?(_o\\d+)?(_b\\d+)*\\.wav$"))
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    const QByteArray bytes = readAll(dir.filePath(files[0]));
    EXPECT_EQ(bytes.size(), 44 + 2 * 8000); // two seconds of 8-bit samples
    EXPECT_EQ(recorder.written(), QStringList{dir.filePath(files[0])});
}

TEST(SimRecorder, StoppingInTheMiddleKeepsWhatWasRecorded)
{
    QTemporaryDir dir;
    SimRecorder recorder(dir.path(), 60, 60, 7);
    std::vector<SimOperator> ops = {recorded(1, 101)};
    for (int i = 0; i < 4; ++i)
        recorder.tick(ops, kNoon.addSecs(i));
    ops[0].recording = false;
    recorder.tick(ops, kNoon.addSecs(4));
    const QStringList files = wavFiles(dir.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(files[0])).size(), 44 + 3 * 8000);
    // Nothing more while it is not recorded, nor for an absent or supervisor workstation.
    SimOperator absent = recorded(2, 102);
    absent.present = false;
    SimOperator supervisor = recorded(40, 30);
    supervisor.supervisor = true;
    ops = {ops[0], absent, supervisor};
    for (int i = 0; i < 5; ++i)
        recorder.tick(ops, kNoon.addSecs(10 + i));
    EXPECT_EQ(wavFiles(dir.path()).size(), 1);
    EXPECT_TRUE(recorder.finishAll(kNoon).isEmpty());
}

TEST(SimRecorder, FinishAllWritesTheConversationsInProgress)
{
    QTemporaryDir dir;
    SimRecorder recorder(dir.path(), 100, 100, 7);
    recorder.tick({recorded(1, 101), recorded(2, 102)}, kNoon);
    const QStringList files = recorder.finishAll(kNoon);
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(wavFiles(dir.path()).size(), 2);
}

TEST(SimRecorder, SeedsAnEmptyArchiveOnlyOnce)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("Archive"));
    SimOperator supervisor = recorded(40, 30);
    supervisor.supervisor = true;
    const std::vector<SimOperator> ops = {recorded(1, 101), recorded(2, 102), recorded(3, 103), supervisor};
    EXPECT_EQ(SimRecorder::seedArchive(archive, ops, kNoon, 1), 8);
    const QStringList files = wavFiles(archive);
    ASSERT_EQ(files.size(), 8);
    std::set<QString> operators, days;
    bool caller = false, dialled = false, forms = false;
    for (const QString& f : files) {
        operators.insert(f.section(u'_', 0, 0));
        days.insert(f.section(u'_', 1, 1).left(8));
        EXPECT_LT(f.section(u'_', 1, 1), QStringLiteral("20260314")) << "only past days";
        caller |= f.contains(QStringLiteral("_a"));
        dialled |= f.contains(QStringLiteral("_o"));
        forms |= f.contains(QStringLiteral("_b"));
    }
    EXPECT_EQ(operators, (std::set<QString>{"101", "102", "103"}));
    EXPECT_GE(days.size(), 3u);
    EXPECT_TRUE(caller && dialled && forms);
    EXPECT_EQ(SimRecorder::seedArchive(archive, ops, kNoon, 2), 0);
    EXPECT_EQ(wavFiles(archive).size(), 8);
}

TEST(SimConfigRecording, ArchiveConversationCallsAndHowOperatorsAnswer)
{
    QString error;
    const auto c = SimConfig::parse(QStringLiteral("archive: \"/tmp/my archive\"\n"
                                                   "conversation: 2, 5\n"
                                                   "calls: 0\n"
                                                   "operator: 1, 101, A, answer=5\n"
                                                   "operator: 2, 102, B, ignore\n"
                                                   "operator: 3, 103, C, refuse\n"
                                                   "operator: 4, 104, D\n"),
                                    &error);
    ASSERT_TRUE(c) << error.toStdString();
    EXPECT_EQ(c->archiveDir, QStringLiteral("/tmp/my archive"));
    EXPECT_EQ(c->conversationMinSeconds, 2);
    EXPECT_EQ(c->conversationMaxSeconds, 5);
    EXPECT_EQ(c->callSeconds, 0);
    ASSERT_EQ(c->operators.size(), 4u);
    EXPECT_EQ(c->operators[0].answerSeconds, 5);
    EXPECT_EQ(c->operators[1].answerSeconds, -1);
    EXPECT_TRUE(c->operators[2].refuses);
    EXPECT_EQ(c->operators[3].answerSeconds, SimOperator::kAnswerAsConfigured);
    EXPECT_FALSE(c->operators[3].refuses);

    for (const char* bad : {"conversation: 5, 2", "conversation: 0, 2", "conversation: 3", "calls: -1",
                            "archive:", "operator: 1, 101, A, answer=x", "operator: 1, 101, A, answer=-2"}) {
        EXPECT_FALSE(SimConfig::parse(QString::fromUtf8(bad), &error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("line 1"))) << bad << ": " << error.toStdString();
    }
}

} // namespace
